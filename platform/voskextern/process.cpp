// CreateProcessX: programs started with posix_spawnp and an argument vector
// (no command interpreter unless the caller names one).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/voskextern/voskextern.h"

// Starts a child program and either waits for its exit status or leaves it running and remembers
// its pid. Both entry points end in CreateProcessInX, which sets up file actions and signal
// attributes, spawns, and in mode 2 passes any captured output to the sink before it collects the
// status. Pids of children not waited for go into a process-wide list under a mutex. Each later
// call first sweeps that list, so ended children do not stay zombies until the host exits.
extern char** environ;

namespace {

std::mutex& detached_mutex() {
  static std::mutex m;
  return m;
}
// Hold detached_mutex() while using the returned list.
std::vector<pid_t>& detached() {
  static std::vector<pid_t> pids;
  return pids;
}

// Collects programs started without waiting that have ended since.
void reap_detached() {
  std::lock_guard<std::mutex> lock(detached_mutex());
  auto& pids = detached();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int st = 0;
                              pid_t r = waitpid(pid, &st, WNOHANG);
                              // A running child gives 0 and stays listed; ECHILD means there is no
                              // such child left to wait for, so its pid is dropped too.
                              return r == pid || (r < 0 && errno == ECHILD);
                            }),
             pids.end());
}

int32_t wait_status(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

}  // namespace

extern "C" void CreateProcessX(const char* const* argv, int32_t* status, int32_t mode,
                               VoskOutputSink sink, void* context) {
  CreateProcessInX(argv, status, mode, sink, context, nullptr);
}

extern "C" void CreateProcessInX(const char* const* argv, int32_t* status, int32_t mode,
                                 VoskOutputSink sink, void* context, const char* folder) {
  int32_t result = -1;
  reap_detached();
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
    if (status != nullptr) *status = result;
    return;
  }
  // In any other mode the sink is ignored and the child keeps the caller's streams.
  bool capture = sink != nullptr && mode == 2;
  int pipe_fd[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the started program; the dup2 copies on
  // 1 and 2 stay open there.
  if (capture && pipe2(pipe_fd, O_CLOEXEC) != 0) {
    if (status != nullptr) *status = result;
    return;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child enters the folder itself, so the caller's directory (shared
  // with every other thread of the process) stays as it is.
  if (folder != nullptr && folder[0] != '\0')
    posix_spawn_file_actions_addchdir_np(&actions, folder);
  if (capture) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 2);
  }
  // The child starts with default signal handling whatever the host set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGCHLD);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent's write end must be closed before reading, or read would never report end of file.
  if (capture) close(pipe_fd[1]);

  if (rc == 0) {
    if (capture) {
      char chunk[4096];
      for (;;) {
        ssize_t n = read(pipe_fd[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sink(context, chunk, static_cast<int32_t>(n));
      }
    }
    if (mode == 2) {
      result = wait_status(pid);
    } else {
      std::lock_guard<std::mutex> lock(detached_mutex());
      detached().push_back(pid);
      // Here 0 only means started; the program's own exit status is never reported.
      result = 0;
    }
  }
  if (capture) close(pipe_fd[0]);
  if (status != nullptr) *status = result;
}
