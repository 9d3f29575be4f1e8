// Fetching a remote data file into a local file, through libcurl (no shell,
// no script file, no password written anywhere).
//
// A remote name is an address with its scheme (ftp://, http://, https://)
// or a bare ftp name; after the scheme it may begin with a login in braces,
// the user name, a blank and the password: {user password}host/dir/file.
// A name without a login logs in with the default ftp user and password
// (key-store values VFTPUSER and VFTPPASS under the engine's START key;
// "anonymous" and "guest" when unset).
#pragma once

#include <string>

namespace vk {

struct fetch_result {
  bool ok = false;
  std::string message;     // why the fetch failed
  std::string error_line;  // a message line of its own, printed as it is
};

// True when the name is an address with a scheme this fetcher handles.
bool is_remote_name(const std::string& name);

// A remote name taken apart.
struct remote_name {
  std::string scheme;  // "ftp", "http" or "https"; "ftp" for a bare name
  bool has_login = false;
  std::string user, password;
  std::string host;        // with its port, if any
  std::string dirs;        // between the first and the last "/"; empty for host/file
  std::string file;        // after the last "/"
  std::string error_line;  // set when the name cannot be used
};
remote_name parse_remote_name(const std::string& name);
// The address without its login: what messages may show.
std::string remote_address(const remote_name& r);

// Fetches the remote name into dest_path, which must not exist yet (it is
// created with mode 0600). binary: ftp image transfer (ftp text transfer
// otherwise; no effect on http). A failed fetch (no connection, an HTTP
// error status, a short transfer) removes dest_path, so no old or partial
// file can be read as if it were the new one.
fetch_result fetch_remote(const std::string& name, const std::string& dest_path,
                          bool binary = true);

}  // namespace vk
