// Files, folders, environment and volume of the operating-system helpers.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/voskextern/text_fields.hpp"
#include "platform/voskextern/voskextern.h"

using voskextern::field;
using voskextern::put_field;

// Reports 0 or an errno-style code through status. An existing target file is overwritten, and an
// empty name on either side gives ENOENT before the disk is touched.
extern "C" void CopyFileX(const char* from, int32_t from_len, const char* to, int32_t to_len,
                          int32_t* status) {
  std::error_code ec;
  std::string source = field(from, from_len);
  std::string target = field(to, to_len);
  int32_t st = 0;
  if (source.empty() || target.empty()) {
    st = ENOENT;
  } else {
    std::filesystem::path dest(target);
    // Copying onto a folder puts the file inside it.
    if (std::filesystem::is_directory(dest, ec)) dest /= std::filesystem::path(source).filename();
    // copy_file resets ec on success, so an error left by the folder test for a target that does
    // not exist yet is not reported. Copying "a/x.txt" to an existing folder "b" writes "b/x.txt".
    std::filesystem::copy_file(source, dest, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) st = ec.value() != 0 ? ec.value() : EIO;
  }
  if (status != nullptr) *status = st;
}

// Unlike CopyFileX, the target is taken literally: a folder given as target does not receive the
// file inside it. An existing target file is replaced, and a move to another file system fails
// instead of falling back to a copy.
extern "C" void RenameFileX(const char* from, int32_t from_len, const char* to, int32_t to_len,
                            int32_t* status) {
  std::error_code ec;
  std::string source = field(from, from_len);
  std::string target = field(to, to_len);
  int32_t st = 0;
  if (source.empty() || target.empty()) {
    st = ENOENT;
  } else {
    std::filesystem::rename(source, target, ec);
    if (ec) st = ec.value() != 0 ? ec.value() : EIO;
  }
  if (status != nullptr) *status = st;
}

// The caller supplies four elements: usable for reading, readable, writable, folder. stat follows
// symbolic links, so a dangling link counts as absent, and access tests with the real user of the
// process.
extern "C" void GetFileAccess(int32_t info[4], const char* path, int32_t path_len) {
  if (info == nullptr) return;
  std::string name = field(path, path_len);
  struct stat st {};
  bool exists = !name.empty() && stat(name.c_str(), &st) == 0;
  info[1] = exists && access(name.c_str(), R_OK) == 0 ? 1 : 0;
  info[2] = exists && access(name.c_str(), W_OK) == 0 ? 1 : 0;
  info[3] = exists && S_ISDIR(st.st_mode) ? 1 : 0;
  info[0] = exists && info[1] == 1 ? 1 : 0;
}

// Paths have no separate short form here, so the given path goes back unchanged. Both lengths come
// after both pointers, unlike in CopyFileX.
extern "C" void GetShortPath(const char* path, char* out, int32_t path_len, int32_t out_len) {
  put_field(out, out_len, field(path, path_len));
}

// The drive argument is not consulted, since there is one current folder for the whole process.
extern "C" void GetCurrentDirectoryX(const char* drive, char* out, int32_t drive_len,
                                     int32_t out_len) {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  put_field(out, out_len, ec ? std::string() : dir);
}

// Status is 1 for success and 0 for failure, the reverse of the zero-for-success codes of
// CopyFileX. The change applies to the whole process, so relative paths used by other threads move
// with it.
extern "C" void SetDirectory(const char* path, int32_t* status, int32_t path_len) {
  std::string dir = field(path, path_len);
  int32_t st = (!dir.empty() && chdir(dir.c_str()) == 0) ? 1 : 0;
  if (status != nullptr) *status = st;
}

extern "C" void GetCurrentDrive(char* buf, int32_t len) { put_field(buf, len, ""); }

// A variable that is unset and one set to nothing look the same to the caller: both give empty
// text.
extern "C" void GetEnvironVariable(const char* name, char* out, int32_t name_len, int32_t out_len) {
  std::string var = field(name, name_len);
  const char* value = var.empty() ? nullptr : std::getenv(var.c_str());
  put_field(out, out_len, value != nullptr ? value : "");
}

// The volume name is the mount point, and the serial is taken from the file system id. Both are
// cleared first, so a failing call leaves no stale values behind.
extern "C" void GetVolInfo(const char* path, int32_t path_len, char* name, int32_t name_len,
                           int32_t* serial, int32_t* status) {
  put_field(name, name_len, "");
  if (serial != nullptr) *serial = 0;
  std::error_code ec;
  std::string given = field(path, path_len);
  // The path is made canonical so that the later walk follows real parents and not symbolic links.
  // Missing trailing parts pass this step, but the stat after it rejects them.
  std::filesystem::path p = std::filesystem::weakly_canonical(given.empty() ? "." : given, ec);
  struct stat st {};
  struct statvfs vfs {};
  if (ec || stat(p.c_str(), &st) != 0 || statvfs(p.c_str(), &vfs) != 0) {
    if (status != nullptr) *status = errno != 0 ? errno : ENOENT;
    return;
  }
  // The mount point: walk up while the device stays the same.
  std::filesystem::path mount = p;
  // The root folder is its own parent, which ends the walk. With /home mounted separately,
  // /home/u/docs climbs to /home/u and /home, then stops because / is on another device.
  while (mount.has_parent_path() && mount.parent_path() != mount) {
    struct stat up {};
    if (stat(mount.parent_path().c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    mount = mount.parent_path();
  }
  put_field(name, name_len, mount.string());
  // Only the low 32 bits of the id fit the caller's field.
  if (serial != nullptr) *serial = static_cast<int32_t>(vfs.f_fsid & 0xffffffffu);
  if (status != nullptr) *status = 0;
}
