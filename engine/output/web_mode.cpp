// HTMLF: the request side of the web (CGI) mode.
//
// Settings (key store, current user, default value of each key):
//   SOFTWARE\QUOR\VOSKET110\WEB\BASE   base folder of the clients' folders
//                                      (default <TMPDIR or /tmp>/vosket-web-<uid>)
//   SOFTWARE\QUOR\VOSKET110\WEB\ALLOW  addresses allowed besides the local ones
//   SOFTWARE\QUOR\VOSKET110\WEB\NOLOG  client names and addresses not logged
// Lists are names separated by blanks or commas.
//
// Access is decided on REMOTE_ADDR, which the server sets, never on the
// client's Host header. Every folder and file operation is done here with
// std::filesystem inside the base folder; nothing goes through a shell.
#include "engine/output/web_mode.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/engine_exit.hpp"
#include "engine/core/records.hpp"
#include "engine/core/run_record.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"
#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace vk {

namespace {

struct web_state {
  bool active = false;
  std::string client_folder;
};
run_record<web_state> web;

constexpr std::size_t body_limit = 262144;

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return std::string(s.substr(b, e - b));
}

std::string env(const char* name, int width) {
  std::string t(static_cast<std::size_t>(width), ' ');
  XGTENV(name, t.data(), width);
  return trim(t);
}

std::string setting(const char* name) {
  const std::string key = std::string("SOFTWARE\\QUOR\\VOSKET110\\WEB\\") + name;
  char buf[1024];
  std::int32_t status = 0;
  XREGQ(status, VOSK_ROOT_CURRENT_USER, key, buf, sizeof buf);
  return status == 0 ? trim(std::string_view(buf, sizeof buf)) : std::string();
}

std::vector<std::string> setting_list(const char* name) {
  std::vector<std::string> out;
  std::string word;
  for (char c : setting(name) + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!word.empty()) out.push_back(word.substr(0, 78));
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

bool listed(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& n : list)
    if (n == name) return true;
  return false;
}

// Letters, digits, ".", "-" and ":" only; "." and ".." are no names.
bool good_client_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':')
      return false;
  return true;
}

// The base folder: created with mode 0700 when missing; refused unless it
// is a real folder (not a link) owned by this user. Its mode is made 0700.
std::string base_folder() {
  std::string base = setting("BASE");
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    base = root + "/vosket-web-" + std::to_string(::geteuid());
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.empty() || base[0] != '/') return "";
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st {};
  if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return "";
  if ((st.st_mode & 077) != 0 && ::chmod(base.c_str(), 0700) != 0) return "";
  return base;
}

void quiet_stop() { throw engine_exit{0, true}; }

// Header and page-head lines: written as they stand, column 1 kept and an
// empty line empty.
void raw(std::string_view line) { print_raw_line(line); }

void page_head() {
  raw(" <HTML><TITLE>VOSKET OUTPUT</TITLE>");
  raw(" <BODY bgcolor=\"#FFFFFF\">");
  raw(" <h3>VOSKET OUTPUT</h3><PRE>");
  // From here on the engine's lines are text inside the page.
  outbuf_set_html_escape(true);
}

const char* const dump_names[] = {"API_VERSION",
                                  "CONTENT_TYPE",
                                  "AUTH_TYPE",
                                  "DEBUG_MODE",
                                  "FCGI_ROLE",
                                  "FCGI_SOFTWARE",
                                  "GATEWAY_INTERFACE",
                                  "GMT_OFFSET",
                                  "HTTP_ACCEPT",
                                  "HTTP_ACCEPT_CHARSET",
                                  "HTTP_ACCEPT_ENCODING",
                                  "HTTP_ACCEPT_LANGUAGE",
                                  "HTTP_CONNECTION",
                                  "HTTP_FORWARDED",
                                  "HTTP_FROM",
                                  "HTTP_HOST",
                                  "HTTP_KEEP_ALIVE",
                                  "HTTP_PRAGMA",
                                  "HTTP_PROXY_CONNECTION",
                                  "HTTP_REFERER",
                                  "HTTP_UA_COLOR",
                                  "HTTP_UA_PIXELS",
                                  "HTTP_UA_CPU",
                                  "HTTP_UA_OS",
                                  "HTTP_USER_AGENT",
                                  "HTTPS",
                                  "LOGICAL_PATH",
                                  "QUERY_STRING",
                                  "REMOTE_ADDR",
                                  "REMOTE_HOST",
                                  "REMOTE_IDENT",
                                  "REMOTE_USER",
                                  "REQUEST_METHOD",
                                  "REQUEST_URI",
                                  "SCRIPT_NAME",
                                  "SERVER_ADMIN",
                                  "SERVER_NAME",
                                  "SERVER_PORT",
                                  "SERVER_PROTOCOL",
                                  "SERVER_SOFTWARE",
                                  "SERVER_URL",
                                  "SERVER_VERSION",
                                  "THE_REQUEST",
                                  "TIME",
                                  "TIME_DAY",
                                  "TIME_HOUR",
                                  "TIME_MIN",
                                  "TIME_SEC",
                                  "TIME_WDAY",
                                  "TIME_YEAR"};

void dump_request(const std::string& path, long long length) {
  print_line(" PATH_INFO:" + path);
  print_line(" CONTENT_LENGTH:" + std::to_string(length));
  outbuf_writer out;
  for (const char* name : dump_names) out.add(std::string(" ") + name + ":" + env(name, 64));
}

// Removes everything inside folder (the folder stays).
void empty_folder(const fs::path& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
}

std::string day_of(std::time_t tt) {
  std::tm tm{};
  ::localtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Lists the base folder and removes the client folders not written today.
void cleanup(const fs::path& base) {
  const std::string today = day_of(std::time(nullptr));
  std::vector<fs::path> old;
  {
    outbuf_writer out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base, ec)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) != 0) continue;
      const bool folder = S_ISDIR(st.st_mode);  // a link is no folder here
      const std::string day = day_of(st.st_mtime);
      const std::string name = e.path().filename().string();
      out.add(" " + day + (folder ? "  <DIR>  " : "         ") + name);
      if (folder && day != today) old.push_back(e.path());
    }
  }
  for (const fs::path& p : old) {
    std::error_code ec;
    fs::remove_all(p, ec);
  }
}

// The file name of an upload's part header: after "filename", after the
// last "/", "\", "=" or ":", before the closing quote; at most 120 characters.
std::string upload_name(const std::string& header) {
  std::size_t k = header.find("filename");
  if (k == std::string::npos) return "";
  std::string rest = header.substr(k + 8);
  // filename="data.txt": the opening quote follows the "=" that is the last
  // separator, so it goes before the closing quote is looked for.
  std::size_t q = rest.find_last_of("/\\=:");
  if (q != std::string::npos) rest = rest.substr(q + 1);
  if (!rest.empty() && rest.front() == '"') rest.erase(0, 1);
  std::size_t e = rest.find('"');
  if (e != std::string::npos) rest = rest.substr(0, e);
  return rest.substr(0, 120);
}

std::vector<std::string> split_lines(const std::string& body) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t e = body.find('\n', start);
    std::string line = body.substr(start, e == std::string::npos ? std::string::npos : e - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return lines;
}

void upload(const std::string& path, const std::string& body, const fs::path& folder) {
  std::vector<std::string> lines = split_lines(body);
  for (std::size_t i = 0; i < 3 && i < lines.size(); ++i)
    print_line(std::string(" ").append(lines[i].substr(0, 120)));
  const std::string name = lines.size() > 1 ? upload_name(lines[1].substr(0, 120)) : "";
  print_line(" FILE UPLOAD (120 CHARS MAX) FOR:" + name);
  if (path != "/data") return;
  const fs::path target = folder / name;
  std::ofstream out;
  // The name holds no folder separator; "." and ".." would name folders.
  if (!name.empty() && name != "." && name != "..")
    out.open(target, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    print_line(" ...ERROR..OPEN FILE ERROR:" + name);
    quiet_stop();
  }
  long long written = 0;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].rfind("--------------------", 0) == 0) break;
    std::string l = lines[i].substr(0, 80);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out << l << '\n';
    ++written;
  }
  out.close();
  // The page shows the client its own file name, never the server's folder.
  print_line(std::string(" ").append(std::to_string(written)) + " LINES WRITTEN ON " + name);
  quiet_stop();
}

// The Location header of /plot: a host with other characters than those of
// a host name and port is not put into a header.
bool good_host(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' &&
        c != '[' && c != ']')
      return false;
  return true;
}

void plot_page(const std::string& client, const std::string& host) {
  raw("Pragma: no-cache");
  raw("Content-Type: text/html");
  const std::string base = base_folder();
  std::error_code ec;
  if (!base.empty() && good_client_name(client) &&
      fs::exists(fs::path(base) / client / "myplots.htm", ec)) {
    const std::string where = "/temp/" + client + "/myplots.htm";
    if (host == "localhost" || !good_host(host))
      raw("Location: " + where);
    else
      raw("Location: http://" + host + where);
    raw("");
  } else {
    raw("");
    print_line(" No Recent Plots Available");
  }
  quiet_stop();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Codes that a "%xx" escape turns back into their character.
bool decoded_code(int v) {
  return (v >= 0x21 && v <= 0x29) || v == 0x2B || v == 0x2C || v == 0x2F ||
         (v >= 0x3A && v <= 0x3F) || (v >= 0x5B && v <= 0x5E) || (v >= 0x7B && v <= 0x7E);
}

}  // namespace

std::string html_escape(std::string_view text, bool quotes) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '&')
      s += "&amp;";
    else if (c == '<')
      s += "&lt;";
    else if (c == '>')
      s += "&gt;";
    else if (c == '"' && quotes)
      s += "&quot;";
    else
      s += c;
  }
  return s;
}

std::vector<std::string> decode_form_commands(std::string_view body) {
  std::vector<std::string> lines;
  std::size_t k = body.find("IX=");
  if (k == std::string_view::npos) return lines;
  std::string line;
  std::size_t i = k + 3;
  // The value ends at the next field ("&"): a literal "&" never occurs
  // inside an encoded value.
  std::size_t end = body.find('&', i);
  if (end == std::string_view::npos) end = body.size();
  while (i < end) {
    char c = body[i];
    if (c == '+') {
      line += ' ';
      ++i;
      continue;
    }
    if (c == '%' && i + 2 < end && hex_digit(body[i + 1]) >= 0 && hex_digit(body[i + 2]) >= 0) {
      int v = hex_digit(body[i + 1]) * 16 + hex_digit(body[i + 2]);
      if (v == 0x0D) {
        lines.push_back(line);
        line.clear();
        i += 3;
        if (i + 2 < end && body[i] == '%' && body[i + 1] == '0' &&
            (body[i + 2] == 'A' || body[i + 2] == 'a')) {
          i += 3;
          if (i < end && body[i] == ' ') return lines;
          continue;
        }
        return lines;
      }
      if (decoded_code(v)) {
        line += static_cast<char>(v);
        i += 3;
        continue;
      }
      if (v == 0x60) {
        line += ' ';
        i += 3;
        continue;
      }
    }
    line += c;
    ++i;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool web_request_active() { return web.active; }

const std::string& web_client_folder() { return web.client_folder; }

bool refused_in_web_request(std::string_view what, std::int32_t err) {
  if (!web.active) return false;
  report_error(" ...ERROR.." + std::string(what) + " NOT AVAILABLE FROM WWW", err);
  return true;
}

void HTMLF(bool& banner, std::string& client) {
  if (on(OSCOM.OTRACE)) TRACIT("HTMLF");
  std::string path = env("PATH_INFO", 255);
  std::string host_name = env("REMOTE_HOST", 255);
  const std::string address = env("REMOTE_ADDR", 255);
  client = host_name.empty() ? address : host_name;
  client = client.substr(0, client.find(' '));
  const std::string server_host = env("HTTP_HOST", 64);

  if (path == "/plot") plot_page(client, server_host);

  const std::vector<std::string> allowed_list = setting_list("ALLOW");
  bool allowed = (address == "127.0.0.1" || address == "::1" || address == "localhost" ||
                  listed(allowed_list, address)) &&
                 good_client_name(client);

  if (on(OSCOM.ODB)) path = "/dump";
  static const char* const actions[] = {"/start", "/dump", "/html", "/resume", "/cleanup", "/data"};
  bool page_action = false;
  for (const char* a : actions)
    if (path == a) page_action = true;
  if (!page_action) return;

  // A page action.
  OSCOM.OCC = F_;
  if (path == "/resume") {
    OSCOM.ODB = T_;
    banner = false;
  }
  // The HTTP header.
  raw("Content-Type: text/html");
  raw("");
  if (!allowed) {
    print_line(" ...ERROR..WEBVOSKET AUTHORIZATION FAILURE");
    quiet_stop();
  }
  const std::string base = base_folder();
  if (base.empty()) {
    print_line(" ...ERROR..OPEN FILE ERROR:" + setting("BASE"));
    quiet_stop();
  }
  page_head();
  if (path == "/start") quiet_stop();
  long long length = std::atoll(env("CONTENT_LENGTH", 32).c_str());
  if (length < 0) length = 0;
  const bool multipart = env("CONTENT_TYPE", 255).substr(0, 3) == "mul";
  if (path == "/dump") dump_request(path, length);
  // The client's folder.
  const fs::path folder = fs::path(base) / client;
  {
    std::ofstream(fs::path(base) / "remote.vka", std::ios::trunc) << client << '\n';
    std::error_code ec;
    if (fs::create_directory(folder, ec))
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (path == "/html") empty_folder(folder);
  }
  web.client_folder = folder.string();
  // Relative file names of the request's commands resolve in its folder,
  // and no name of theirs reaches outside it (or the run's private folder).
  rt::change_work_folder(web.client_folder);
  rt::confine_names({web.client_folder, private_temp_dir()});
  if (path == "/cleanup") {
    cleanup(base);
    quiet_stop();
  }
  // Log of client names.
  if (!listed(setting_list("NOLOG"), client) && !listed(setting_list("NOLOG"), address))
    std::ofstream(fs::path(base) / "saveit.vka", std::ios::app) << client << '\n';
  // The request's commands run as a quiet batch with echo, as HTML.
  OSCOM.OCC = F_;
  OSCOM.OWIDE = F_;
  OSCOM.OTALK = F_;
  OSCOM.OHTM = T_;
  OSCOM.OECHO = T_;
  web.active = true;

  // The body, at most 262,144 characters.
  const std::size_t want =
      static_cast<std::size_t>(length) < body_limit ? static_cast<std::size_t>(length) : body_limit;
  std::string body;
  body.reserve(want);
  while (body.size() < want) {
    char buf[8192];
    std::size_t n = want - body.size() < sizeof buf ? want - body.size() : sizeof buf;
    ssize_t got = ::read(0, buf, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      print_line(" ...ERROR..READ ERROR ON INPUT");
      print_line(" " + std::to_string(errno));
      return;
    }
    if (got == 0) {
      print_line(" ...ERROR..END OF FILE ON INPUT");
      return;
    }
    body.append(buf, static_cast<std::size_t>(got));
  }
  // An upload.
  if (multipart) {
    upload(path, body, folder);
    return;
  }
  // A form: its commands, then STOP, become the engine's input.
  {
    std::ofstream orig(folder / "orig.vka", std::ios::binary | std::ios::trunc);
    std::ofstream cmds(folder / "myhtml.vka", std::ios::binary | std::ios::trunc);
    if (!body.empty()) {
      orig << body << ' ' << '\n';
      for (const std::string& l : decode_form_commands(body)) cmds << l << '\n';
    }
    cmds << "STOP\n";
  }
  rt::open_options o;
  o.status = rt::file_status::old_file;
  rt::open(5, (folder / "myhtml.vka").string(), o);
}

}  // namespace vk
