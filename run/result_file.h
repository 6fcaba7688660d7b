// The result file named by salida: the one outcome the calling application
// reads when it asks for a file. Each write replaces the whole file, in the
// ANSI code page with CR LF after every line; a value left empty leaves its
// line out.
#ifndef VANDREL_RUN_RESULT_FILE_H_
#define VANDREL_RUN_RESULT_FILE_H_

#include <string>
#include "run/layer.h"

namespace vandrel::run {

class ResultFile {
 public:
  // `path` is read at every write, since salida is read only after the
  // reporter exists; empty: the run writes no result file.
  ResultFile(const std::string& path, const std::string& ansi_code_page)
      : path_(path), ansi_code_page_(ansi_code_page) {}

  bool Wanted() const { return !path_.empty(); }

  // codigo=, descripcion=. Raises EInOutError when it cannot be written.
  void WriteError(const std::string& code, const std::string& description) const;
  // cae=, vencimiento=, qr= (`qr_url` empty: no qr= line), and error=
  // for a CAE that could not be stored.
  void WriteCae(const std::string& cae, const std::string& due, const std::string& qr_url,
                const std::string& error = "") const;

 private:
  const std::string& path_;
  const std::string& ansi_code_page_;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_RESULT_FILE_H_
