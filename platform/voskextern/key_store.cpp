// The key store: registry-style keys and values kept in INI files under
// $XDG_CONFIG_HOME/vosket (default ~/.config/vosket).
//
// File layout: "[KEY\PATH]" starts a key; "name=value" lines are its values,
// "@=value" is the key's default value; lines starting with ";" are comments.
// Each call reads the file afresh (another process may have changed it) and
// each change rewrites it through a temporary file and rename, under an
// advisory lock so that two processes do not lose each other's changes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/voskextern/text_fields.hpp"
#include "platform/voskextern/voskextern.h"

namespace {

using voskextern::field;
using voskextern::put_field;

// Keys form a flat list in file order; the tree exists only in the backslashes of the paths.
struct key_entry {
  std::string path;                                         // as first written
  std::vector<std::pair<std::string, std::string>> values;  // name ("@" default), value
};
using store = std::vector<key_entry>;

// Folds ASCII letters only, whatever the locale; bytes of accented UTF-8 letters pass unchanged
// and so compare exactly.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool same_name(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// "a//b/c\" -> "a\b\c"
std::string normal_path(const std::string& raw) {
  // A separator is added only after other text, so leading ones vanish and runs collapse: "/a//b/
  // " becomes "a\b". Input of only separators and blanks gives an empty path.
  std::string out;
  for (char c : raw) {
    if (c == '/' || c == '\\') {
      if (!out.empty() && out.back() != '\\') out += '\\';
    } else {
      out += c;
    }
  }
  while (!out.empty() && (out.back() == '\\' || out.back() == ' ')) out.pop_back();
  std::size_t start = out.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : out.substr(start);
}

// A null, empty or blank name means the default value, stored as "@".
std::string value_key(const char* value_name) {
  std::string name = value_name == nullptr ? std::string() : std::string(value_name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? std::string("@") : name;
}

// Creates dir (mode 0700) and the missing folders above it.
bool make_dirs(const std::string& dir) {
  struct stat st {};
  // An existing path ends the recursion, as does a slash at position 0, so the root itself is
  // never created.
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash))) return false;
  // EEXIST is accepted because another process may create the folder between the stat and the
  // mkdir.
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string store_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored, otherwise the store would move with the current folder.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr && home[0] != '\0' ? home : "/tmp") + "/.config";
  }
  return base + "/vosket";
}

// Both files lie in the user's own folder; the machine root is a separate file, not a system-wide
// one.
std::string store_file(int32_t root) {
  return store_dir() + (root == VOSK_ROOT_CURRENT_USER ? "/user.ini" : "/machine.ini");
}

// A file that cannot be opened gives an empty store, which is how the first use starts. Comments
// are not kept, so the next save drops them, and value lines before the first key are skipped.
store load(const std::string& file) {
  store s;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Searching from the end lets a key path contain "]" itself.
      std::size_t close = line.rfind(']');
      if (close == std::string::npos) continue;
      s.push_back(key_entry{normal_path(line.substr(1, close - 1)), {}});
      continue;
    }
    // The first "=" splits the line, so "a=b=c" is the value "b=c" under the name "a".
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || s.empty()) continue;
    std::string name = line.substr(0, eq);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    s.back().values.emplace_back(name, line.substr(eq + 1));
  }
  return s;
}

// Writes the whole store to a temporary file and swaps it in, so a reader sees either the old file
// or the new one, and a failure leaves the old one in place.
bool save(const std::string& file, const store& s) {
  std::string text = "; VOSKET key store\n";
  for (const key_entry& k : s) {
    text += '[' + k.path + "]\n";
    for (const auto& [name, value] : k.values) text += name + '=' + value + '\n';
  }
  // The temporary file stands beside the target because rename replaces a file atomically only
  // within one file system. mkstemp fills in the six X characters in place.
  std::string tmp = file + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  fchmod(fd, 0600);
  bool ok = true;
  std::size_t done = 0;
  // write may take only part of the text or be interrupted by a signal, so the loop goes on from
  // the count already written.
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// The pointer leads into the vector and is invalid once a key is added or erased.
key_entry* find_key(store& s, const std::string& path) {
  for (key_entry& k : s)
    if (same_name(k.path, path)) return &k;
  return nullptr;
}

// Adds path and its parents when missing.
key_entry& ensure_key(store& s, const std::string& path) {
  // For "A\B\C" this looks up "A", then "A\B", and finally the full path, so a parent newly added
  // here precedes its child in the file. The returned reference holds only until the list changes
  // again.
  std::size_t pos = 0;
  while ((pos = path.find('\\', pos)) != std::string::npos) {
    std::string parent = path.substr(0, pos);
    if (find_key(s, parent) == nullptr) s.push_back(key_entry{parent, {}});
    ++pos;
  }
  if (key_entry* k = find_key(s, path)) return *k;
  s.push_back(key_entry{path, {}});
  return s.back();
}

// Serialises the users of the store within this process and, through an
// advisory lock on a lock file, between processes.
class store_lock {
 public:
  // The mutex is taken first and stays held even when the folder or lock file fails; usable() then
  // tells that the lock between processes is missing.
  store_lock() : guard_(process_mutex()) {
    std::string dir = store_dir();
    if (!make_dirs(dir)) return;
    // The lock sits on a file of its own because save replaces the INI file by rename, and a lock
    // on the replaced file would no longer exclude those who open the new one.
    fd_ = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  // The file lock goes first; guard_ is released after this body, when the members are destroyed.
  ~store_lock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  store_lock(const store_lock&) = delete;
  store_lock& operator=(const store_lock&) = delete;
  bool usable() const { return fd_ >= 0; }

 private:
  static std::mutex& process_mutex() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

// Key handles: one per (root, key path), kept for the life of the process.
struct handle_table {
  // Holds the path as given when the handle was issued, while by_key is indexed by the upper-case
  // path, so spellings that differ in case share one handle.
  std::map<int32_t, std::pair<int32_t, std::string>> by_handle;
  std::map<std::pair<int32_t, std::string>, int32_t> by_key;
  // Counting starts at 1 because RegCreateKeyX hands out 0 when it fails.
  int32_t next = 1;
};
// The table has no lock of its own: use it only while a store_lock is held.
handle_table& handles() {
  static handle_table t;
  return t;
}

// Any root other than the current user's counts as the machine root, so handles and file choice
// agree.
int32_t root_of(int32_t root) {
  return root == VOSK_ROOT_CURRENT_USER ? VOSK_ROOT_CURRENT_USER : VOSK_ROOT_LOCAL_MACHINE;
}

}  // namespace

extern "C" void RegQueryX(int32_t* status, int32_t root, const char* key, int32_t key_len,
                          const char* value_name, char* result, int32_t result_len) {
  put_field(result, result_len, "");
  std::string path = normal_path(field(key, key_len));
  // The lock is not tested for usable() here: a read can do without it, since save swaps in
  // complete files.
  store_lock lock;
  store s = load(store_file(root_of(root)));
  int32_t st = VOSK_STATUS_NOT_FOUND;
  if (key_entry* k = find_key(s, path)) {
    std::string name = value_key(value_name);
    // The loop does not stop at a match, so if the file holds a name twice the last one wins.
    for (const auto& [n, v] : k->values) {
      if (same_name(n, name)) {
        put_field(result, result_len, v);
        st = 0;
      }
    }
  }
  if (status != nullptr) *status = st;
}

extern "C" int32_t RegCreateKeyX(int32_t root, const char* key, int32_t key_len, int32_t* hkey) {
  std::string path = normal_path(field(key, key_len));
  if (hkey != nullptr) *hkey = 0;
  if (path.empty()) return VOSK_STATUS_NOT_FOUND;
  root = root_of(root);
  store_lock lock;
  if (!lock.usable()) return VOSK_STATUS_IO_ERROR;
  std::string file = store_file(root);
  store s = load(file);
  // An existing key is not rewritten, so opening one leaves the file untouched. A new key must be
  // saved before it gets a handle.
  if (find_key(s, path) == nullptr) {
    ensure_key(s, path);
    if (!save(file, s)) return VOSK_STATUS_IO_ERROR;
  }
  handle_table& t = handles();
  auto id = std::make_pair(root, upper(path));
  auto it = t.by_key.find(id);
  int32_t h;
  if (it != t.by_key.end()) {
    h = it->second;
  } else {
    h = t.next++;
    t.by_key[id] = h;
    t.by_handle[h] = {root, path};
  }
  if (hkey != nullptr) *hkey = h;
  return 0;
}

extern "C" void RegSetValueX(int32_t* status, int32_t hkey, const char* value_name,
                             const char* value, int32_t value_len) {
  std::string text = field(value, value_len);
  // A value is one line of the file.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  store_lock lock;
  int32_t st = 0;
  // The handle is looked up after the lock is taken, because the lock also guards the handle
  // table.
  auto it = handles().by_handle.find(hkey);
  if (it == handles().by_handle.end()) {
    st = VOSK_STATUS_BAD_HANDLE;
  } else if (!lock.usable()) {
    st = VOSK_STATUS_IO_ERROR;
  } else {
    std::string file = store_file(it->second.first);
    store s = load(file);
    // The key may have been deleted since the handle was issued; it is then created again along
    // with its parents.
    key_entry& k = ensure_key(s, it->second.second);
    std::string name = value_key(value_name);
    bool replaced = false;
    for (auto& [n, v] : k.values) {
      if (same_name(n, name)) {
        v = text;
        replaced = true;
      }
    }
    if (!replaced) k.values.emplace_back(name, text);
    if (!save(file, s)) st = VOSK_STATUS_IO_ERROR;
  }
  if (status != nullptr) *status = st;
}

// Removes one key together with its values and refuses while it has subkeys. Handles already
// issued for it stay in the table.
extern "C" int32_t RegDeleteKeyX(int32_t root, const char* key, int32_t key_len) {
  std::string path = normal_path(field(key, key_len));
  if (path.empty()) return VOSK_STATUS_NOT_FOUND;
  store_lock lock;
  if (!lock.usable()) return VOSK_STATUS_IO_ERROR;
  std::string file = store_file(root_of(root));
  store s = load(file);
  // The trailing backslash keeps siblings apart: deleting "A\B" is stopped by "A\B\C" but not by
  // "A\BC".
  std::string prefix = upper(path) + '\\';
  std::size_t index = s.size();
  // The whole list is scanned because a subkey may stand before or after its parent in the file;
  // erasing waits until none is found.
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::string name = upper(s[i].path);
    if (name.compare(0, prefix.size(), prefix) == 0) return VOSK_STATUS_HAS_SUBKEYS;
    if (name == upper(path)) index = i;
  }
  if (index == s.size()) return VOSK_STATUS_NOT_FOUND;
  s.erase(s.begin() + static_cast<std::ptrdiff_t>(index));
  return save(file, s) ? 0 : VOSK_STATUS_IO_ERROR;
}
