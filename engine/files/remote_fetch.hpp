// Fetching a remote data file named by an ftp://, http:// or https://
// address into a local file, through libcurl (no shell, no script file, no
// password written anywhere).
#pragma once

#include <string>

namespace vk {

struct fetch_result {
  bool ok = false;
  std::string message;  // why the fetch failed
};

// True when the name is an address this fetcher handles.
bool is_remote_name(const std::string& name);

// Fetches url into dest_path, which must not exist yet (it is created with
// mode 0600). A failed fetch (no connection, an HTTP error status, a short
// transfer) removes dest_path, so no old or partial file can be read as if
// it were the new one.
fetch_result fetch_remote(const std::string& url, const std::string& dest_path);

}  // namespace vk
