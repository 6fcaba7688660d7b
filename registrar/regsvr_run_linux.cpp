// Running `regsvr` beside the program.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "registrar/registration.h"
#include "registrar/layer.h"

extern char** environ;  // the C library's, not the namespace's

namespace registrar {

namespace {

// Starts `regsvr /s <folder>libqorbix.so` in `folder`. The arguments go to
// the program as they are, never through a shell, so no folder name can
// change the command.
bool StartRegsvr(const std::string& folder, pid_t* pid) {
  std::string program = folder + kRegsvrFile;
  std::string library = folder + kComponentFile;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("/s"),
                  const_cast<char*>(library.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  int error = posix_spawn(pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0;
}

// Waits until the child ends or `ms` pass. A child still running is reaped
// in the background when it ends, so it never lingers as a zombie.
void WaitForChild(pid_t pid, int ms) {
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> done = ended->get_future();
  std::thread([pid, ended] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ended->set_value();
  }).detach();
  done.wait_for(std::chrono::milliseconds(ms));
}

}  // namespace

bool RunRegsvr(const std::string& own_folder, const std::function<void(bool)>& busy, Scope) {
  pid_t pid;
  if (!StartRegsvr(own_folder, &pid)) return false;
  busy(true);
  WaitForChild(pid, kRegistrationWaitMs);
  busy(false);
  return true;
}

}  // namespace registrar
