// The answers a test gives the scripted component, per operation and in
// order (the format is described in testcomponent.cpp).
#ifndef VANDREL_TESTS_TESTCOMPONENT_SCRIPT_H_
#define VANDREL_TESTS_TESTCOMPONENT_SCRIPT_H_

#include <deque>
#include <map>
#include <string>

struct ScriptAnswer {
  bool fail = false;
  std::string text;  // the value, or the error text of a failure
};

class Script {
 public:
  // Reads the file named by TESTCOMP_SCRIPT (none: every answer is the
  // default). Returns an error text, empty when the script is good.
  std::string Load();

  // The next answer for `operation`: the next scripted one, else the last
  // scripted value again, else the operation's default.
  ScriptAnswer Next(const std::string& operation);
  // True when the script holds answers for `operation`.
  bool Scripted(const std::string& operation) const {
    auto queue = pending_.find(operation);
    return (queue != pending_.end() && !queue->second.empty()) || last_.count(operation) != 0;
  }
  // The fields of AFIP's record that "Record NAME VALUE" lines set (an
  // empty VALUE: AFIP gives none), over the voucher last added.
  const std::map<std::string, std::string>& RecordFields() const { return record_; }

 private:
  void AddRecordField(const std::string& rest);

  std::map<std::string, std::string> record_;
  std::map<std::string, std::deque<ScriptAnswer>> pending_;
  std::map<std::string, ScriptAnswer> last_;
};

// Appends one line to the file named by TESTCOMP_LOG, when set.
void LogCall(const std::string& line);

#endif  // VANDREL_TESTS_TESTCOMPONENT_SCRIPT_H_
