// The mail and web-form reader (entered from INPUT on a marker line).
#include "engine/interp/mail_form_reader.hpp"

#include <cstdint>

#include "engine/core/engine_exit.hpp"
#include "engine/core/records.hpp"
#include "engine/files/file_command.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

// Reads the rest of the input as an e-mail or a posted form, prints each field and ends the run
// instead of returning. Encoded mail lines go to reader::pairs, which splits them at '&' and
// decodes each pair. The survey file is opened after the pair that names it has been handled, so
// only later pairs reach the file. From the first form-data header on, fields are found by record
// position instead. Both ways leave through finish.
constexpr std::size_t short_len = 79;
constexpr std::size_t record_limit = 262144;

bool has(std::string_view s, std::string_view what) {
  return s.find(what) != std::string_view::npos;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\0')) s.pop_back();
  return s;
}

// The escape table, in the order it is applied (ISO 8859-1 characters).
struct escape {
  const char* code;
  char c;
};
// The order matters: "%25" becomes '%' in an early row, so "%253D" turns into "%3D" and then, by a
// later row, into "=". Codes match in upper case only.
const escape escapes[] = {
    {"%21", '!'},       {"%22", '"'},    {"%23", '#'},    {"%24", '$'},    {"%25", '%'},
    {"%26", '&'},       {"%27", '\''},   {"%28", '('},    {"%29", ')'},    {"%2A", '*'},
    {"%2B", '+'},       {"%2C", ','},    {"%2D", '-'},    {"%2E", '.'},    {"%2F", '/'},
    {"%3A", ':'},       {"%3B", ';'},    {"%3C", '<'},    {"%3D", '='},    {"%3E", '>'},
    {"%3F", '?'},       {"%40", '@'},    {"%5B", '['},    {"%5C", '\\'},   {"%5D", ']'},
    {"%5E", '^'},       {"%60", '`'},    {"%7B", '{'},    {"%7C", '|'},    {"%7D", '}'},
    {"%7E", '~'},       {"%E1", '\xE1'}, {"%E9", '\xE9'}, {"%F1", '\xF1'}, {"%F3", '\xF3'},
    {"%C3%AA", '\xEA'}, {"%C9", '\xC9'}, {"%E6", '\xE6'}};

// Removes a quoted-printable "3D" after the '=' at eq (and a further '='
// directly after it).
void drop_3d(std::string& s, std::size_t eq) {
  // "a=3D5" becomes "a=5", and "a=3D=5" does too.
  if (s.compare(eq + 1, 2, "3D") != 0) return;
  s.erase(eq + 1, 2);
  if (eq + 1 < s.size() && s[eq + 1] == '=') s.erase(eq + 1, 1);
}

// The answer codes of a survey: the word at the start of the value becomes
// its number, blank-padded to the word's length.
std::string coded_answer(std::string value) {
  static const std::pair<const char*, const char*> codes[] = {
      {"YES", "1"}, {"NO", "0"}, {"UNDECIDED", "-1"}, {"MALE", "1"}, {"FEMALE", "0"}};
  for (const auto& [word, number] : codes) {
    const std::string w = word;
    // Only the start of the value is compared, so "FEMALE" does not match MALE. "MALE, 34" becomes
    // "1   , 34".
    if (value.compare(0, w.size(), w) == 0) {
      std::string n = number;
      n.resize(w.size(), ' ');
      return n + value.substr(w.size());
    }
  }
  return value;
}

// Accepts a plain file name only; with any other name no survey is opened.
bool good_survey_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

// Keeps survey_open from line to line, since a survey named on one line collects the pairs of the
// lines after it.
struct reader {
  bool survey_open = false;

  void pairs(std::string line) {
    line = rtrim(line);
    std::size_t start = 0;
    for (;;) {
      std::size_t eq = line.find('=', start);
      if (eq == std::string::npos) return;
      drop_3d(line, eq);
      // The '&' is looked for after drop_3d, because the removal shifts everything behind the '='.
      std::size_t amp = line.find('&', start);
      const bool last = amp == std::string::npos;
      std::size_t end = last ? line.size() : amp;
      std::string pair = line.substr(start, std::min(end - start, short_len));
      std::string name, value;
      decode_mail_pair(pair, name, value);
      print_line(mail_field_line(name, value));
      std::string trimmed_value = rtrim(value);
      if (survey_open)
        rt::write_record(IOCOM.L88, mail_field_line(name, rtrim(coded_answer(trimmed_value))));
      if (name == "surveyname" && good_survey_name(trimmed_value)) {
        std::int32_t iostat = 0;
        if (AFILO(IOCOM.L88, trimmed_value, rt::file_status::unknown, rt::file_form::formatted,
                  afilo_append, iostat) == 0)
          survey_open = true;
      }
      if (last) return;
      start = end + 1;
    }
  }
};

// End of input and a read error both give false, which ends the form.
bool read_line(std::string& record) {
  if (rt::read_record(IOCOM.IN, record) != rt::io_ok) return false;
  if (record.size() > record_limit) record.resize(record_limit);
  return true;
}

// Outside window mode the run ends by a quiet engine_exit with code 0, for which engine_entry
// leaves the code word unchanged.
[[noreturn]] void finish(reader& r, bool encoded) {
  if (encoded && r.survey_open) rt::close(IOCOM.L88, rt::close_status::keep);
  if (window_mode(MACOM.MOS)) XXIT(0);
  throw engine_exit{0, true};
}

}  // namespace

bool mail_form_marker(std::string_view line) {
  return has(line, "This is a multi-part message") || has(line, "Content-Type") ||
         has(line, "---- Original") || has(line, "Content-Disposition: form-data");
}

// A longer name is cut to 20 characters, so the value starts in column 27.
std::string mail_field_line(std::string_view name, std::string_view value) {
  std::string n(name.substr(0, 20));
  return std::string(" ").append(20 - n.size(), ' ') + n + "     " + std::string(value);
}

void decode_mail_pair(std::string pair, std::string& name, std::string& value) {
  std::size_t eq = pair.find('=');
  if (eq == std::string::npos)
    eq = pair.size();
  else
    drop_3d(pair, eq);
  const std::size_t len = pair.size();
  // Done before the escapes, so that a plus sign written as "%2B" stays a plus.
  for (char& c : pair)
    if (c == '+') c = ' ';
  for (const escape& e : escapes) {
    const std::string code = e.code;
    for (std::size_t k = pair.find(code); k != std::string::npos; k = pair.find(code, k + 1))
      pair.replace(k, code.size(), 1, e.c);
  }
  // Decoding shortens the pair; padding it back keeps the old position eq inside the string for
  // the cuts below.
  pair.resize(len, ' ');
  name = pair.substr(0, eq);
  value = eq < pair.size() ? rtrim(pair.substr(eq + 1, short_len)) : std::string();
}

void read_mail_form(std::string_view trigger) {
  reader r;
  std::string header(trigger.substr(0, short_len));
  if (!has(trigger, "Content-Disposition: form-data")) {
    std::string mail;
    for (;;) {
      if (!read_line(mail)) finish(r, true);
      const std::string line = rtrim(mail);
      // The marker tests see the first 79 columns, while pairs gets the whole line.
      const std::string s = line.substr(0, short_len);
      if (has(s, "Date:")) {
        for (int i = 0; i < 3; ++i) print_line("");
        print_line(" FORM SENT BY EMAIL");
        for (int i = 0; i < 2; ++i) print_line("");
        print_line(" " + s);
      }
      if (has(s, "From:") && !has(s, "Nobody") && !has(s, "Apache")) print_line(" " + s);
      // These lines can hold an '=' and would otherwise be printed as pairs.
      if (has(s, "charset=us-ascii") || has(s, "Received: from") ||
          has(s, "Content-Disposition: inline"))
        continue;
      if (has(s, "Content-Disposition: form-data")) {
        header = s;
        break;
      }
      r.pairs(line);
    }
  }
  // Form-data fields: header, one record skipped, the value, one record
  // skipped, the next header.
  std::string rec;
  for (;;) {
    // With form-data; name="age" the '=' is at index 15 and the length is 21, so 3 characters from
    // index 17 give age.
    std::size_t eq = header.find('=');
    std::string h = rtrim(header);
    // The name starts after '=' and its opening quote and ends before the
    // closing quote.
    std::string name = eq == std::string::npos || eq + 2 >= h.size()
                           ? std::string()
                           : h.substr(eq + 2, h.size() - 1 - (eq + 2));
    // The first read skips a record and the second overwrites it with the value.
    if (!read_line(rec) || !read_line(rec)) finish(r, false);
    print_line(mail_field_line(name, rtrim(rec.substr(0, short_len))));
    if (!read_line(rec) || !read_line(rec)) finish(r, false);
    header = rtrim(rec.substr(0, short_len));
    if (header.empty() || header == "STOP") finish(r, false);
  }
}

}  // namespace vk
