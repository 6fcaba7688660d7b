// Files of lines that only ever grow, such as a record that must survive
// any crash: each line is appended in one write and is on the disk before
// the call returns, and a reader takes the lines as they are.
#ifndef VANDREL_PLATFORM_APPEND_FILE_H_
#define VANDREL_PLATFORM_APPEND_FILE_H_

#include <functional>
#include <string>

namespace platform {

// Appends `line` (its own line end included) to `path`, creating the file
// when missing, and returns once it is on the disk (fsync, and the folder's
// entry too when the file is new; FlushFileBuffers on Windows). When the
// file does not end in LF (a line cut short by a crash), CR LF goes first,
// so that the new line never runs on from the unfinished one. Raises
// EInOutError naming `path`.
void AppendLineDurably(const std::string& path, const std::string& line);

// Calls `line` for every line of `path`, without its CR LF or LF; the last
// line is passed too when it lacks its line end. A missing file has no
// lines. Raises EInOutError naming `path` when it cannot be read.
void ForEachLine(const std::string& path, const std::function<void(const std::string&)>& line);

}  // namespace platform

#endif  // VANDREL_PLATFORM_APPEND_FILE_H_
