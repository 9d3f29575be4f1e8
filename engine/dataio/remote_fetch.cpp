/*
 * Splits a remote name into its parts and downloads what it names into a new local file through
 * libcurl. fetch_remote checks and parses the name, creates the destination, sets up the transfer
 * and runs it; libcurl hands each block to write_cb, which writes it to the descriptor held in a
 * sink. Once the destination has been created, every failure path closes and removes it, so a
 * caller finds the file only after success.
 */
#include "engine/dataio/remote_fetch.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "engine/output/macdep.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk {
namespace {

constexpr long connect_timeout_seconds = 30;
constexpr long max_redirects = 5;
// Used only where libcurl takes protocol lists as text; the other branch below builds the same
// four as bits, which leaves this constant unused.
[[maybe_unused]] constexpr const char* allowed_protocols = "http,https,ftp,ftps";

// The transfer library is set up once per process: not run state.
void global_init() {
  static std::once_flag once;
  // Threads that arrive during the first call wait until it has finished, so none starts a
  // transfer on a half-initialised library.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state write_cb shares with fetch_remote, which opens and closes fd itself.
struct sink {
  int fd;
  bool failed = false;
};

// Loops because write may take only part of a block. Returning any count other than total makes
// libcurl abort the transfer.
size_t write_cb(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<sink*>(user);
  size_t total = size * n;
  size_t done = 0;
  while (done < total) {
    ssize_t w = ::write(s->fd, data + done, total - done);
    // A signal that interrupts the write is no failure; the same bytes are tried again.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      s->failed = true;
      return 0;  // makes libcurl stop with a write error
    }
    done += static_cast<size_t>(w);
  }
  return total;
}

// Only s is folded to lower case, so prefix must be given in lower case.
bool starts_with_ci(const std::string& s, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::string trim_blanks(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A key-store value under the engine's START key; fallback when unset.
std::string start_setting(const char* value, const char* fallback) {
  std::string key = std::string("SOFTWARE\\QUOR\\VOSKET110\\START\\") + value;
  char buf[130];
  std::int32_t status = 0;
  XREGQ(status, VOSK_ROOT_CURRENT_USER, key, buf, sizeof buf);
  // buf is not initialised, so it is looked at only when the query reports status 0. A value of
  // nothing but blanks counts as unset.
  std::string v = status == 0 ? trim_blanks(std::string(buf, sizeof buf)) : std::string();
  return v.empty() ? fallback : v;
}

}  // namespace

std::string remote_address(const remote_name& r) {
  std::string url = r.scheme + "://" + r.host + "/";
  // Skipped when empty, or a name without directories would get a double slash before its file.
  if (!r.dirs.empty()) url += r.dirs + "/";
  return url + r.file;
}

// For "{user password}host/a/b/file" the scheme is ftp, the host "host", dirs "a/b" and file
// "file". Without a slash everything left is the host, and dirs and file stay empty.
remote_name parse_remote_name(const std::string& name) {
  remote_name r;
  std::string rest = trim_blanks(name);
  r.scheme = "ftp";
  // The order does not matter: "://" is part of the comparison, so "http" cannot match an https
  // name.
  for (const char* s : {"ftp", "http", "https"}) {
    if (starts_with_ci(rest, (std::string(s) + "://").c_str())) {
      r.scheme = s;
      rest.erase(0, r.scheme.size() + 3);
      break;
    }
  }
  std::size_t open = rest.find('{');
  if (open != std::string::npos) {
    std::size_t close = rest.find('}', open + 1);
    if (close == std::string::npos) {
      r.error_line = " ...ERROR..MISSING } FOR USER AND PASSWORD IN FTP";
      return r;
    }
    std::string login = trim_blanks(rest.substr(open + 1, close - open - 1));
    std::size_t blank = login.find(' ');
    r.has_login = true;
    // Without a blank the whole login is the user and the password stays empty. The split is at
    // the first blank, so a password may contain blanks itself.
    r.user = login.substr(0, blank);
    if (blank != std::string::npos) r.password = trim_blanks(login.substr(blank + 1));
    rest.erase(0, close + 1);
  }
  std::size_t first = rest.find('/');
  r.host = rest.substr(0, first);
  if (first == std::string::npos) return r;
  std::size_t last = rest.rfind('/');
  if (last > first) r.dirs = rest.substr(first + 1, last - first - 1);
  r.file = rest.substr(last + 1);
  return r;
}

bool is_remote_name(const std::string& name) {
  return starts_with_ci(name, "ftp://") || starts_with_ci(name, "http://") ||
         starts_with_ci(name, "https://");
}

fetch_result fetch_remote(const std::string& name, const std::string& dest_path, bool binary) {
  fetch_result result;
  // Addresses with a scheme other than these three are refused before they
  // reach libcurl; a name without a scheme is an ftp name.
  if (name.find("://") != std::string::npos && !is_remote_name(name)) {
    result.message = "not an ftp, http or https address";
    return result;
  }
  const remote_name r = parse_remote_name(name);
  if (!r.error_line.empty()) {
    // The search starts at index 4, behind the three leading dots, and finds the two dots after
    // ERROR; the message is what follows them, from "MISSING" on.
    result.message = r.error_line.substr(r.error_line.find("..", 4) + 2);
    result.error_line = r.error_line;
    return result;
  }
  if (r.host.empty()) {
    result.message = "no host in " + remote_address(r);
    return result;
  }
  const std::string url = remote_address(r);
  global_init();
  // O_EXCL makes the open fail if the path exists. The removals further down therefore concern a
  // file this call created, and a failed open returns without removing anything.
  int fd = ::open(dest_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    result.message = "cannot create " + dest_path;
    return result;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    ::close(fd);
    std::remove(dest_path.c_str());
    result.message = "cannot start the transfer";
    return result;
  }
  sink s{fd};
  // Has to outlive the transfer, as libcurl writes into it. It starts empty so that a missing
  // detail can be told from a given one.
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_cb);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &s);
  // Without this an HTTP error status would count as success, and the server's error page would be
  // stored as data.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirects);
  // The login goes to libcurl apart from the address, so it never shows in
  // a message that quotes the address.
  std::string user = r.user, password = r.password;
  // Only ftp falls back on the stored defaults. Empty braces count as a login, so they skip this
  // lookup and, with an empty user, set no credentials at all.
  if (!r.has_login && r.scheme == "ftp") {
    user = start_setting("VFTPUSER", "anonymous");
    password = start_setting("VFTPPASS", "guest");
  }
  if (!user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  if (r.scheme == "ftp") curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowed_protocols);
  // A redirect can change the scheme, so the list is applied to redirects as well as to the first
  // address.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
#else
  long protos = CURLPROTO_HTTP | CURLPROTO_HTTPS | CURLPROTO_FTP | CURLPROTO_FTPS;
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, protos);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, protos);
#endif
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // The result matters because some file systems report a failed write only at close.
  bool closed = ::close(fd) == 0;
  if (rc != CURLE_OK || s.failed || !closed) {
    std::remove(dest_path.c_str());
    result.message = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace vk
