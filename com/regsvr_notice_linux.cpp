/*
 * Decides from a process's arguments whether the user of regsvr should be told something, words
 * the Spanish notice and writes it to standard error. TellRegsvrUser reads this process's
 * arguments on each call and hands them to RegsvrShowsMessages, which depends on nothing but the
 * list it is given.
 */
#include "com/regsvr_notice.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include "com/layer.h"

namespace com {

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Each argument ends in a NUL: "regsvr\0/u\0" gives "regsvr" and "/u". An empty argument is
  // kept, and a last one without its NUL ends with the data.
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

bool RegsvrShowsMessages(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  size_t slash = args[0].rfind('/');
  // The whole file name must match: "./regsvr" passes, "./myregsvr" does not.
  std::string program = slash == std::string::npos ? args[0] : args[0].substr(slash + 1);
  if (program != "regsvr") return false;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "/s" || args[i] == "/S" || args[i] == "-s") return false;
  return true;
}

std::string KeptRegistrationText(const std::string& class_name, const std::string& library,
                                 const std::string& registered) {
  return "No se quitó el registro: " + class_name + " sigue registrado en la carpeta " +
         FolderOf(registered) + ". Este archivo (" + library +
         ") es otra copia. Para quitar el registro, ejecute: regsvr /u \"" + registered + "\"";
}

void TellRegsvrUser(const std::string& text) {
  if (RegsvrShowsMessages(OwnArguments())) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace com
