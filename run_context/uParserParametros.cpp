#include "run_context/uParserParametros.h"

#include <vector>

#include "platform/rtl.h"

namespace {

bool IsSeparator(char c) {
  unsigned char u = static_cast<unsigned char>(c);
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
      tokens.push_back(QuotedToken(text, &i));
    } else {
      size_t start = i;
      while (i < text.size() && !IsSeparator(text[i])) ++i;
      tokens.push_back(text.substr(start, i - start));
    }
  }
  return tokens;
}

}  // namespace

TParserParametros::TParserParametros(const std::string& aParametros) {
  Parse(aParametros);
}

void TParserParametros::Parse(const std::string& aText) {
  std::vector<std::string> tokens = Tokens(aText);
  if (Trim(aText).empty()) throw Exception("Faltan parametros");
  FComando = tokens.empty() ? std::string() : tokens[0];
  // Every position is visited, so a value that begins with "-" is also a
  // name in its own turn; the first token never is.
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token.empty() || token[0] != '-') continue;
    std::string value = i + 1 < tokens.size() ? Trim(tokens[i + 1]) : "";
    FParametros.Set(token.substr(1), value);
  }
}

bool TParserParametros::Exists(const std::string& aParamName) const {
  return !Trim(FParametros.Get(aParamName)).empty();
}

void TParserParametros::CheckParam(const std::string& aParamName) const {
  if (!Exists(aParamName))
    throw Exception("Error: Parametro inexistente " + aParamName);
}

std::string TParserParametros::GetAsString(const std::string& aIndex) const {
  return FParametros.Get(aIndex);
}

int32_t TParserParametros::GetAsInteger(const std::string& aIndex) const {
  return StrToInt(FParametros.Get(aIndex));
}

double TParserParametros::GetAsFloat(const std::string& aIndex) const {
  return StrToFloat(FParametros.Get(aIndex));
}
