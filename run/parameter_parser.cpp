/*
 * Splits the command line into tokens, takes the first as the command word and stores each later
 * token that starts with "-" as a name whose value is the token after it. Parsing happens once, in
 * the constructor; the getters only read the store, so a value that is no number raises when it is
 * asked for, not before.
 */
#include "run/parameter_parser.h"

#include <vector>

#include "platform/rtl.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

bool IsSeparator(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // NUL and bytes above 127 do not separate, so accented letters stay inside a token.
  return u >= 1 && u <= 32;
}

// Reads a quoted token starting at the quote at text[*i]; a doubled quote
// inside stands for one, and a missing closing quote ends it at the end.
std::string QuotedToken(const std::string& text, size_t* i) {
  std::string token;
  ++*i;
  while (*i < text.size()) {
    char c = text[(*i)++];
    if (c != '"') {
      token += c;
    } else if (*i < text.size() && text[*i] == '"') {
      token += '"';
      ++*i;
    } else {
      break;
    }
  }
  return token;
}

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
    } else if (text[i] == '"') {
      // An empty pair of quotes still yields a token: in -x "" -y 1, x gets an empty value instead
      // of taking "-y".
      tokens.push_back(QuotedToken(text, &i));
    } else {
      // A quote counts only at the start of a token; inside a bare one it is an ordinary
      // character, so -a"b c" splits into -a"b and c".
      size_t start = i;
      while (i < text.size() && !IsSeparator(text[i])) ++i;
      tokens.push_back(text.substr(start, i - start));
    }
  }
  return tokens;
}

}  // namespace

ParameterParser::ParameterParser(const std::string& parametros) { Parse(parametros); }

void ParameterParser::Parse(const std::string& text) {
  std::vector<std::string> tokens = Tokens(text);
  if (Trim(text).empty()) throw Exception("Faltan parametros");
  comando_ = tokens.empty() ? std::string() : tokens[0];
  // Every position is visited, so a value that begins with "-" is also a
  // name in its own turn; the first token never is.
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token.empty() || token[0] != '-') continue;
    // The last token has nothing after it and gets an empty value. For "cmd -a -b 7", a becomes
    // "-b" and b becomes "7".
    std::string value = i + 1 < tokens.size() ? Trim(tokens[i + 1]) : "";
    parametros_.Set(token.substr(1), value);
  }
}

bool ParameterParser::Exists(const std::string& param_name) const {
  // A name given without a value, or with a blank one, counts as absent.
  return !Trim(parametros_.Get(param_name)).empty();
}

void ParameterParser::CheckParam(const std::string& param_name) const {
  if (!Exists(param_name)) throw Exception("Error: Parametro inexistente " + param_name);
}

std::string ParameterParser::GetAsString(const std::string& name) const {
  return parametros_.Get(name);
}

int32_t ParameterParser::GetAsInteger(const std::string& name) const {
  try {
    return StrToInt(parametros_.Get(name));
  } catch (const EConvertError& e) {
    // Rethrown as the same type, so a handler for EConvertError still catches it.
    throw EConvertError(
        WithParameterLine(e.what(), name, parametros_.Get(name), "un numero entero, como 15"));
  }
}

double ParameterParser::GetAsFloat(const std::string& name) const {
  try {
    return StrToFloat(parametros_.Get(name));
  } catch (const EConvertError& e) {
    throw EConvertError(
        WithParameterLine(e.what(), name, parametros_.Get(name),
                          "un numero con punto decimal y sin separador de miles, como 1210.50"));
  }
}

std::string WithParameterLine(const std::string& message, const std::string& name,
                              const std::string& value, const std::string& form) {
  // For name "n", the value "12a" gives "El parametro -n (12a) debe ser ...", a blank one "Falta
  // el parametro -n, que debe ser ...".
  const std::string which = Trim(value).empty()
                                ? "Falta el parametro -" + name + ", que"
                                : "El parametro -" + name + " (" + Trim(value) + ")";
  return message + "\r\n" + which + " debe ser " + form + ".";
}

}  // namespace vandrel::run
