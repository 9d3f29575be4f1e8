/*
 * Copies a remote file to a newly created local one, reporting the outcome in a fetch_result. The
 * address prefix is checked before anything is created; then libcurl runs one blocking transfer
 * and hands each block to write_cb, which writes it to the open descriptor. The sink carries that
 * descriptor in and a write failure out. The result is ok only if the transfer, the writes and the
 * close all succeed.
 */
#include "engine/files/remote_fetch.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace vk {
namespace {

constexpr long connect_timeout_seconds = 30;
constexpr long max_redirects = 5;
[[maybe_unused]] constexpr const char* allowed_protocols = "http,https,ftp,ftps";

// libcurl's global setup must come before its other calls and may not be thread-safe, so call_once
// runs it a single time.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct sink {
  int fd;
  bool failed = false;
};

// A write may take only part of the block, so the loop goes on from done until all of it is
// stored; an interrupted call is repeated.
size_t write_cb(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<sink*>(user);
  size_t total = size * n;
  size_t done = 0;
  while (done < total) {
    ssize_t w = ::write(s->fd, data + done, total - done);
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

}  // namespace

bool is_remote_name(const std::string& name) {
  return starts_with_ci(name, "ftp://") || starts_with_ci(name, "http://") ||
         starts_with_ci(name, "https://");
}

fetch_result fetch_remote(const std::string& url, const std::string& dest_path) {
  fetch_result result;
  if (!is_remote_name(url)) {
    result.message = "not an ftp, http or https address";
    return result;
  }
  global_init();
  // O_EXCL makes the open fail if the path exists, so the removals further down can only hit a
  // file created here.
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
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_cb);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &s);
  // Without this an HTTP error page would be stored as if it were the data.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirects);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowed_protocols);
  // Redirects are held to the same protocols, so a server cannot lead the transfer to a local file
  // address.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
#else
  long protos = CURLPROTO_HTTP | CURLPROTO_HTTPS | CURLPROTO_FTP | CURLPROTO_FTPS;
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, protos);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, protos);
#endif
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // Some file systems report a failed write only at close, so its result counts too.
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
