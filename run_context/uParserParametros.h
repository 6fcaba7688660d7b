// The parsed command line: the command word and the named parameters.
// It knows no parameter names of its own; callers ask for what they need.
#ifndef VANDREL_RUN_CONTEXT_UPARSERPARAMETROS_H_
#define VANDREL_RUN_CONTEXT_UPARSERPARAMETROS_H_

#include <cstdint>
#include <string>

#include "platform/param_store.h"

class TParserParametros {
 public:
  // Raises "Faltan parametros" when the trimmed text is empty.
  explicit TParserParametros(const std::string& aParametros);

  const std::string& Comando() const { return FComando; }
  bool Exists(const std::string& aParamName) const;
  // Raises "Error: Parametro inexistente %s" unless Exists.
  void CheckParam(const std::string& aParamName) const;

  std::string AsString(const std::string& aIndex) const {
    return GetAsString(aIndex);
  }
  int32_t AsInteger(const std::string& aIndex) const {
    return GetAsInteger(aIndex);
  }
  double AsFloat(const std::string& aIndex) const { return GetAsFloat(aIndex); }

 private:
  void Parse(const std::string& aText);
  std::string GetAsString(const std::string& aIndex) const;
  int32_t GetAsInteger(const std::string& aIndex) const;
  double GetAsFloat(const std::string& aIndex) const;

  TParamStore FParametros;
  std::string FComando;
};

#endif  // VANDREL_RUN_CONTEXT_UPARSERPARAMETROS_H_
