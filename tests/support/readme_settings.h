// The variables a README's "## Settings" table documents, so that tests
// can hold the table to the list the code reads.
#ifndef VANDREL_TESTS_SUPPORT_README_SETTINGS_H_
#define VANDREL_TESTS_SUPPORT_README_SETTINGS_H_

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace testing_support {

// The names starting with `prefix` in the first column of the table.
inline std::set<std::string> DocumentedSettings(const std::string& readme,
                                                const std::string& prefix) {
  std::ifstream in(readme);
  std::set<std::string> names;
  bool in_section = false;
  const std::regex name("`(" + prefix + "[A-Z_]+)`");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## Settings";
    if (!in_section || line.rfind("| `", 0) != 0) continue;
    const std::string first_cell = line.substr(0, line.find(" |", 2));
    for (std::sregex_iterator m(first_cell.begin(), first_cell.end(), name), end; m != end; ++m)
      names.insert((*m)[1]);
  }
  return names;
}

}  // namespace testing_support

#endif  // VANDREL_TESTS_SUPPORT_README_SETTINGS_H_
