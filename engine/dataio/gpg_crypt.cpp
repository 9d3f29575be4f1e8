/*
 * Runs gpg as a child process to encrypt or decrypt one file per call. Both public functions check
 * the pass phrase, open input before output and pass an argument list to run_gpg, which connects
 * the descriptors, starts the child, feeds it the pass phrase and turns its wait status into a
 * gpg_result. A private_home lives for the length of each run and supplies the child's
 * environment. When the run fails, the caller removes the output file.
 */
#include "engine/dataio/gpg_crypt.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

extern char** environ;

namespace vk {
namespace {

// Descriptor numbers inside the child.
constexpr int child_pass_fd = 3;

// A result without a slash makes run_gpg use posix_spawnp, which searches PATH.
std::string gpg_program() {
  if (::access("/usr/bin/gpg", X_OK) == 0) return "/usr/bin/gpg";
  return "gpg";
}

// Owns one descriptor, with -1 meaning none. Code that closes fd early must set it to -1, or the
// destructor closes the number again when it may already belong to another file.
struct fd_guard {
  int fd = -1;
  ~fd_guard() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to the first line of the diagnostics file.
std::string first_line_of(int fd) {
  std::string text;
  // The child wrote through a duplicate that shares this file offset, so without the rewind the
  // read would start at the end of its output.
  if (::lseek(fd, 0, SEEK_SET) != 0) return text;
  char buf[512];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) text.assign(buf, static_cast<std::size_t>(n));
  std::size_t nl = text.find('\n');
  if (nl != std::string::npos) text.resize(nl);
  return text;
}

// gpg runs with a home folder of its own (mode 0700), made for the call and
// removed after it, so no key ring or agent of the user's is touched and no
// agent outlives the call.
class private_home {
 public:
  private_home() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vk_gpg_XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
    for (char** e = environ; e && *e; ++e)
      if (std::strncmp(*e, "GNUPGHOME=", 10) != 0) env_.emplace_back(*e);
    if (!path_.empty()) env_.push_back("GNUPGHOME=" + path_);
    // Pointers are taken only once env_ is complete, since a later push_back could move the
    // strings and leave envp_ dangling.
    for (auto& v : env_) envp_.push_back(v.data());
    envp_.push_back(nullptr);
  }
  // The order matters: gpgconf is run and waited for first, with the same environment so that it
  // addresses this home's agent, and only then is the folder deleted.
  ~private_home() {
    if (path_.empty()) return;
    // Stop the agent that gpg may have started for this home.
    std::string prog = ::access("/usr/bin/gpgconf", X_OK) == 0 ? "/usr/bin/gpgconf" : "gpgconf";
    std::vector<std::string> args = {prog, "--kill", "gpg-agent"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = prog.find('/') != std::string::npos
                 ? posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp_.data())
                 : posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp_.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc == 0) {
      int st = 0;
      while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }
    std::error_code ec;
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::filesystem::remove_all(path_, ec);
      if (!ec) break;
    }
  }
  // A copy would delete the folder a second time, and its envp_ would point into the source's
  // strings.
  private_home(const private_home&) = delete;
  private_home& operator=(const private_home&) = delete;
  char* const* envp() const { return const_cast<char* const*>(envp_.data()); }

 private:
  std::string path_;
  std::vector<std::string> env_;
  std::vector<char*> envp_;
};

// Runs gpg with args, stdin from in_fd, stdout to out_fd, the pass phrase on
// descriptor 3 and stderr to an unnamed temporary file.
gpg_result run_gpg(std::vector<std::string> args, int in_fd, int out_fd,
                   const std::string& pass_phrase) {
  gpg_result result;
  fd_guard err;
  // If this open fails, stderr goes to /dev/null and a failed run returns an empty message.
  err.fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  int pipefd[2];
  // Close-on-exec keeps the original pipe ends out of the child; the dup2 copy on descriptor 3
  // stays open across exec.
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    result.message = "cannot create a pipe";
    return result;
  }
  fd_guard pr{pipefd[0]}, pw{pipefd[1]};

  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
  posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  if (err.fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, err.fd, 2);
  else
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, pr.fd, child_pass_fd);
  private_home home;
  pid_t pid = 0;
  int rc = args[0].find('/') != std::string::npos
               ? posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), home.envp())
               : posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), home.envp());
  posix_spawn_file_actions_destroy(&fa);
  ::close(pr.fd);
  pr.fd = -1;
  // posix_spawn returns its error number directly. status keeps its initial -1 here, so ok() is
  // false.
  if (rc != 0) {
    result.message = "gpg cannot be started";
    return result;
  }
  // The pass phrase is short: the pipe buffer takes it whole.
  std::string line = pass_phrase + "\n";
  const char* p = line.data();
  std::size_t left = line.size();
  // A short write continues from where it stopped, and an interrupted one is retried.
  while (left > 0) {
    ssize_t n = ::write(pw.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  std::fill(line.begin(), line.end(), '\0');
  ::close(pw.fd);
  // The write end is closed before the wait, so a child reading up to end of file is not left
  // blocked while this process waits for it.
  pw.fd = -1;
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // An exit code of 2 gives 2, while death by signal 9 gives 128 + 9 = 137, so a killed gpg also
  // counts as failed.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (result.status != 0 && err.fd >= 0) result.message = first_line_of(err.fd);
  return result;
}

// The program comes first because run_gpg uses args[0] as argv[0]. Loopback mode makes gpg take
// the pass phrase from the given descriptor instead of a pinentry prompt.
std::vector<std::string> base_args() {
  return {gpg_program(), "--batch",         "--yes",
          "--no-tty",    "--quiet",         "--pinentry-mode",
          "loopback",    "--passphrase-fd", std::to_string(child_pass_fd)};
}

}  // namespace

// The suffix is added, not exchanged: "x.dat" becomes "x.dat.asc" or "x.dat.gpg".
std::string gpg_encrypted_name(const std::string& plain_name, bool armour) {
  return plain_name + (armour ? ".asc" : ".gpg");
}

gpg_result gpg_encrypt(const std::string& plain_path, const std::string& encrypted_path,
                       const std::string& pass_phrase, bool armour) {
  gpg_result result;
  if (pass_phrase.empty()) {
    result.message = "no pass phrase set";
    return result;
  }
  fd_guard in{::open(plain_path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    result.message = "cannot open " + plain_path;
    return result;
  }
  // Truncation happens before gpg runs, so after a failed run an earlier encrypted file of this
  // name is gone too.
  fd_guard out{::open(encrypted_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (out.fd < 0) {
    result.message = "cannot create " + encrypted_path;
    return result;
  }
  std::vector<std::string> args = base_args();
  if (armour) args.push_back("--armor");
  // "-" sends the result to stdout, which run_gpg has connected to out.fd.
  args.insert(args.end(), {"--no-emit-version", "--symmetric", "--output", "-"});
  result = run_gpg(std::move(args), in.fd, out.fd, pass_phrase);
  if (!result.ok()) std::remove(encrypted_path.c_str());
  return result;
}

gpg_result gpg_decrypt(const std::string& encrypted_path, const std::string& plain_path,
                       const std::string& pass_phrase) {
  gpg_result result;
  if (pass_phrase.empty()) {
    result.message = "no pass phrase set";
    return result;
  }
  fd_guard in{::open(encrypted_path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    result.message = "cannot open " + encrypted_path;
    return result;
  }
  // O_EXCL makes the open fail if the name exists, and the early return then leaves that existing
  // file alone.
  fd_guard out{::open(plain_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  if (out.fd < 0) {
    result.message = "cannot create " + plain_path;
    return result;
  }
  std::vector<std::string> args = base_args();
  // Decryption with the pass phrase on a descriptor needs no agent.
  args.insert(args.end(), {"--no-autostart", "--decrypt", "--output", "-"});
  result = run_gpg(std::move(args), in.fd, out.fd, pass_phrase);
  // gpg can write part of the plain text before it detects an error, so the partial output is
  // deleted.
  if (!result.ok()) std::remove(plain_path.c_str());
  return result;
}

}  // namespace vk
