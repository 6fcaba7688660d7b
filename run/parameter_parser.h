// The parsed command line: the command word and the named parameters.
// It knows no parameter names of its own; callers ask for what they need.
#ifndef VANDREL_RUN_CONTEXT_UPARSERPARAMETROS_H_
#define VANDREL_RUN_CONTEXT_UPARSERPARAMETROS_H_

#include <cstdint>
#include <string>

#include "platform/param_store.h"
#include "run/layer.h"

namespace vandrel::run {

// The conversion's own text, as the calling application has always seen
// it, and after it a line that names the parameter and the form it takes:
// "'' is not a valid integer value" alone does not say which one.
std::string WithParameterLine(const std::string& message, const std::string& name,
                              const std::string& value, const std::string& form);

class ParameterParser {
 public:
  // Raises "Faltan parametros" when the trimmed text is empty.
  explicit ParameterParser(const std::string& parametros);

  const std::string& Comando() const { return comando_; }
  bool Exists(const std::string& param_name) const;
  // Raises "Error: Parametro inexistente %s" unless Exists.
  void CheckParam(const std::string& param_name) const;

  std::string AsString(const std::string& name) const { return GetAsString(name); }
  int32_t AsInteger(const std::string& name) const { return GetAsInteger(name); }
  double AsFloat(const std::string& name) const { return GetAsFloat(name); }

 private:
  void Parse(const std::string& text);
  std::string GetAsString(const std::string& name) const;
  int32_t GetAsInteger(const std::string& name) const;
  double GetAsFloat(const std::string& name) const;

  ParamStore parametros_;
  std::string comando_;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_CONTEXT_UPARSERPARAMETROS_H_
