#include "frontend/graphs/gnuplot_sandbox.hpp"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstddef>

// Rights of later kernels than the headers may know (the kernel tells which
// it has: they are asked for only when it does).
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace vk::fe {

namespace {

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

// The filter: on this machine's call convention, fork, vfork and clone3 fail
// (clone3 with ENOSYS, so that the C library makes its threads with clone),
// and clone fails unless it makes a thread of the same process. Everything
// else is allowed. A call through another convention is refused.
// Jumps count the instructions they skip.
#define VK_STMT(code, k) BPF_STMT(static_cast<unsigned short>(code), k)
#define VK_JUMP(code, k, t, f)                                                  \
  BPF_JUMP(static_cast<unsigned short>(code), k, static_cast<unsigned char>(t), \
           static_cast<unsigned char>(f))

sock_filter kFilter[] = {
    VK_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    VK_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
    VK_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    VK_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    // The x32 numbers of x86-64 (bit 30 set) are refused.
    VK_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 9, 0),
#ifdef __NR_fork
    VK_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 8, 0),
#else
    VK_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xfffffff0u, 8, 0),
#endif
#ifdef __NR_vfork
    VK_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 7, 0),
#else
    VK_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xfffffff1u, 7, 0),
#endif
    VK_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 5, 0),
    VK_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
    VK_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    // clone: its flags are the first argument.
    VK_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
    VK_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 2),
    VK_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    VK_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    VK_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
};
#undef VK_STMT
#undef VK_JUMP

const sock_fprog kProgram = {static_cast<unsigned short>(sizeof kFilter / sizeof kFilter[0]),
                             kFilter};

// The rights that create, change or remove files.
std::uint64_t write_rights(int abi) {
  std::uint64_t r = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                    LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  if (abi >= 2) r |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) r |= LANDLOCK_ACCESS_FS_TRUNCATE;
  return r;
}

bool allow_beneath(int ruleset, const QString& path, std::uint64_t rights) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = fd;
  const long rc = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  ::close(fd);
  return rc == 0;
}

}  // namespace

GnuplotSandbox::GnuplotSandbox(const QString& writable_folder) {
  processes_ = kAuditArch != 0;
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return;
  const std::uint64_t rights = write_rights(static_cast<int>(abi));
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = rights;
  const long fd = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
  if (fd < 0) return;
  ruleset_ = static_cast<int>(fd);
  // /dev/null is a file, so only the rights of a file apply to it.
  const std::uint64_t file_rights =
      LANDLOCK_ACCESS_FS_WRITE_FILE | (abi >= 3 ? LANDLOCK_ACCESS_FS_TRUNCATE : 0);
  if (!allow_beneath(ruleset_, writable_folder, rights) ||
      !allow_beneath(ruleset_, "/dev/null", file_rights)) {
    ::close(ruleset_);
    ruleset_ = -1;
  }
}

GnuplotSandbox::~GnuplotSandbox() {
  if (ruleset_ >= 0) ::close(ruleset_);
}

void GnuplotSandbox::Apply(QProcess& process) const {
  const int ruleset = ruleset_;
  const bool processes = processes_;
  // Runs in the child between fork and exec: system calls only.
  process.setChildProcessModifier([ruleset, processes] {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(126);
    if (ruleset >= 0 && syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) _exit(126);
    if (processes && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &kProgram) != 0) _exit(126);
  });
}

}  // namespace vk::fe
