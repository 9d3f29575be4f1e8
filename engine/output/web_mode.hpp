// Web (CGI) mode: the engine started by a web server once per request. HTMLF
// checks the client, gives it a folder of its own under the base folder,
// writes the HTTP header and the page head, serves the maintenance actions
// and turns a posted form into the command file the engine then runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Handles the request named by PATH_INFO. A path that is not one of the
// actions returns at once without output. A maintenance action, /start, an
// upload to /data, /plot and a refusal end the run (quiet stop). banner may
// be cleared (/resume); client receives the client name.
void HTMLF(bool& banner, std::string& client);

// True while the engine runs the commands of a web request: commands that
// reach the machine are refused.
bool web_request_active();

// $ERR code part of a refusal (command number times 1000 plus this).
inline constexpr std::int32_t web_refusal_code = 99;

// In a web request: prints " ...ERROR..<what> NOT AVAILABLE FROM WWW", sets
// the error flag and $ERR, and returns true. Outside web requests: false.
bool refused_in_web_request(std::string_view what, std::int32_t err);

// The folder of the current web client ("" outside web mode).
const std::string& web_client_folder();

// Markup characters & < > (and " when quotes is true) as entities.
std::string html_escape(std::string_view text, bool quotes = false);

// Decodes the form value after the first "IX=" of a request body into
// command lines.
std::vector<std::string> decode_form_commands(std::string_view body);

}  // namespace vk
