/*
 * Implements the driver-independent part of the data layer: connection strings, error texts, the
 * choice of driver and the scanning of SQL text. connect() works on a parsed ConnectionString,
 * adds a password if one is needed and obtainable, and hands the string to the driver that
 * provider() names. Failures travel as DriverError, whose messages wants_password() examines to
 * decide whether a second attempt with a password makes sense. The statement helpers share one
 * skipper for blanks and comments.
 */
#include "frontend/sql/data_source.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace vk::sql {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool same_key(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A value is written in braces when it holds a separator or a brace or
// begins with a blank; a closing brace inside is doubled.
std::string quote_value(const std::string& v) {
  // A trailing blank needs braces too, since parse() trims unbraced values. The value a;b} is
  // written as {a;b}}}.
  if (v.find_first_of(";{}") == std::string::npos && (v.empty() || v.front() != ' ') &&
      (v.empty() || v.back() != ' '))
    return v;
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

}  // namespace

// The base class is built before the member, so the joined text is made while messages still holds
// its content; what() returns that text.
DriverError::DriverError(std::vector<DriverMessage> messages)
    : std::runtime_error(GetConnectionErrors(messages)), messages_(std::move(messages)) {}

std::string GetConnectionErrors(const std::vector<DriverMessage>& messages) {
  std::string text;
  for (const auto& m : messages) {
    text += m.description + "\nState: " + m.sql_state + ", Native: " + std::to_string(m.native) +
            ", Source: " + m.source + "\r\n";
  }
  // Drops the CR LF after the last block, so it stands only between blocks.
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

std::string connect_failure_text(const std::string& display_name, const std::string& errors) {
  return "It has not been possible to connect to " + display_name +
         ". The driver responded with the following message: " + errors + "\r\n\r\n";
}

ConnectionString ConnectionString::parse(std::string_view text) {
  ConnectionString cs;
  const std::string t = trim(text);
  if (t.empty()) return cs;
  if (t.find('=') == std::string::npos) {  // a bare path: an SQLite file
    cs.pairs_.emplace_back("Provider", "SQLite");
    cs.pairs_.emplace_back("Data Source", t);
    return cs;
  }
  size_t i = 0;
  // Each round reads one pair and leaves i behind its semicolon. From "DSN={a;b};UID=x" it takes
  // DSN as a;b, because the brace branch does not treat the inner semicolon as a separator, and
  // then UID as x. A rest without an equals sign ends the loop and is ignored.
  while (i < t.size()) {
    const size_t eq = t.find('=', i);
    if (eq == std::string::npos) break;
    std::string key = trim(std::string_view(t).substr(i, eq - i));
    i = eq + 1;
    while (i < t.size() && t[i] == ' ') ++i;
    std::string value;
    if (i < t.size() && t[i] == '{') {  // braced value: "}}" stands for "}"
      ++i;
      while (i < t.size()) {
        if (t[i] == '}') {
          if (i + 1 < t.size() && t[i + 1] == '}') {
            value += '}';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += t[i++];
      }
      // Anything between the closing brace and the next semicolon is skipped.
      const size_t semi = t.find(';', i);
      i = semi == std::string::npos ? t.size() : semi + 1;
    } else {
      const size_t semi = t.find(';', i);
      value = trim(
          std::string_view(t).substr(i, semi == std::string::npos ? std::string::npos : semi - i));
      i = semi == std::string::npos ? t.size() : semi + 1;
    }
    // Going through set() makes the last of several equal keys win, while the pair keeps its first
    // position and spelling.
    if (!key.empty()) cs.set(key, value);
  }
  return cs;
}

std::string ConnectionString::provider() const {
  // Prefixes are compared without case, so "postgres" and "PostgreSQL" give the same name. An
  // unknown provider comes back as written, which lets connect() name it in its error.
  const std::string p = upper(get("Provider"));
  if (p.empty() || p.rfind("SQLITE", 0) == 0) return "SQLite";
  if (p.rfind("POSTGRES", 0) == 0 || p == "PGSQL" || p == "LIBPQ") return "PostgreSQL";
  if (p.rfind("ODBC", 0) == 0) return "ODBC";
  return get("Provider");
}

std::string ConnectionString::get(std::string_view key) const {
  for (const auto& [k, v] : pairs_)
    if (same_key(k, key)) return v;
  return {};
}

bool ConnectionString::has(std::string_view key) const {
  return std::any_of(pairs_.begin(), pairs_.end(),
                     [&](const auto& p) { return same_key(p.first, key); });
}

void ConnectionString::set(std::string_view key, std::string value) {
  // Replacing in place keeps the keys unique without regard to case, which get() relies on when it
  // returns the first match.
  for (auto& [k, v] : pairs_)
    if (same_key(k, key)) {
      v = std::move(value);
      return;
    }
  pairs_.emplace_back(std::string(key), std::move(value));
}

void ConnectionString::remove(std::string_view key) {
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                              [&](const auto& p) { return same_key(p.first, key); }),
               pairs_.end());
}

// has_password(), password(), stored() and masked() all decide by this test, so a new spelling of
// a password key has to be added here. The substring search also catches longer names, such as
// "Proxy Password", while PWD and PASS must match whole.
bool ConnectionString::is_secret_key(std::string_view key) {
  const std::string k = upper(trim(key));
  return k == "PASSWORD" || k == "PWD" || k == "PASS" || k == "PASSWD" ||
         k.find("PASSWORD") != std::string::npos || k == "SSLPASSWORD";
}

// The key alone counts: "Password=" with an empty value is true, and connect() then does not ask.
bool ConnectionString::has_password() const {
  return std::any_of(pairs_.begin(), pairs_.end(),
                     [](const auto& p) { return is_secret_key(p.first); });
}

std::string ConnectionString::password() const {
  for (const auto& [k, v] : pairs_)
    if (is_secret_key(k)) return v;
  return {};
}

std::string ConnectionString::text() const {
  std::string out;
  for (const auto& [k, v] : pairs_) out += k + "=" + quote_value(v) + ";";
  // Removes the last semicolon; the guard is needed because pop_back on an empty string is
  // undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

std::string ConnectionString::stored() const {
  std::string out;
  // Secret pairs are left out whole, key included, so has_password() is false once the result is
  // parsed again.
  for (const auto& [k, v] : pairs_)
    if (!is_secret_key(k)) out += k + "=" + quote_value(v) + ";";
  if (!out.empty()) out.pop_back();
  return out;
}

std::string ConnectionString::masked() const {
  std::string out;
  // The mask has a fixed length and so does not show how long the password is.
  for (const auto& [k, v] : pairs_)
    out += k + "=" + (is_secret_key(k) ? "********" : quote_value(v)) + ";";
  if (!out.empty()) out.pop_back();
  return out;
}

bool is_binary_type(int type) {
  return type == kBinary || type == kVarBinary || type == kLongVarBinary;
}

ResultStream::~ResultStream() = default;
Connection::~Connection() = default;

bool Connection::needs_quoting(std::string_view name) const {
  if (name.empty()) return true;
  // The first character may not be a digit: "total_1" passes unquoted, while "1st" and "my table"
  // need quotes.
  if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return true;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return true;
  return false;
}

std::vector<Property> Connection::connection_properties() const {
  const ProviderInfo& p = info();
  // Current Catalog carries the write flag beside the read flag, unlike the others, which take the
  // default. Extended Properties shows connection_text_, which drivers must fill with the masked
  // string.
  std::vector<Property> props = {
      {"Provider Name", kVarWChar, Variant::text(p.provider_name)},
      {"DBMS Name", kVarWChar, Variant::text(p.dbms_name)},
      {"DBMS Version", kVarWChar, Variant::text(p.dbms_version)},
      {"Data Source", kVarWChar, Variant::text(p.data_source)},
      {"Current Catalog", kVarWChar, Variant::text(p.current_catalog), 0x200 | 0x400},
      {"Multiple Results", kBoolean, Variant::boolean(p.multiple_results)},
      {"Extended Properties", kVarWChar, Variant::text(connection_text_)},
  };
  if (!p.driver_name.empty())
    props.push_back({"Driver Name", kVarWChar, Variant::text(p.driver_name)});
  return props;
}

std::unique_ptr<Connection> connect(const ConnectionString& given, int timeout_s,
                                    const PasswordSource& password_source) {
  // Works on a copy, so a password obtained here does not get into the caller's string.
  ConnectionString cs = given;
  const std::string provider = cs.provider();
  // A stored string lost its password: ask for it when the string names a user.
  if (!cs.has_password() && password_source && provider != "SQLite" &&
      (cs.has("User ID") || cs.has("User") || cs.has("UID"))) {
    std::string pw;
    // A refused or empty answer is no error here: the connect goes on without a password and the
    // driver decides.
    if (password_source(cs, pw) && !pw.empty()) cs.set("Password", pw);
  }
  if (provider == "SQLite") return connect_sqlite(cs, timeout_s);
  if (provider == "PostgreSQL") return connect_postgresql(cs, timeout_s);
  if (provider == "ODBC") return connect_odbc(cs, timeout_s);
  throw DriverError(
      {{"Provider cannot be found. It may not be properly installed.", "IM002", 0, provider}});
}

namespace {

// Skips blanks and comments from i; returns the new position.
size_t skip_space_and_comments(std::string_view s, size_t i) {
  for (;;) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (s.substr(i, 2) == "--") {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.substr(i, 2) == "/*") {
      const size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? s.size() : e + 2;
    } else {
      return i;
    }
  }
}

}  // namespace

std::string first_keyword(std::string_view statement) {
  size_t i = skip_space_and_comments(statement, 0);
  size_t e = i;
  // A statement that starts with another character, such as "(", gives an empty keyword.
  while (e < statement.size() &&
         (std::isalnum(static_cast<unsigned char>(statement[e])) || statement[e] == '_'))
    ++e;
  return upper(statement.substr(i, e - i));
}

std::vector<std::string> split_statements(std::string_view batch) {
  std::vector<std::string> out;
  std::string cur;
  size_t i = 0;
  auto flush = [&] {
    // A piece of nothing but blanks and comments is dropped, so ";;" yields no statements.
    if (skip_space_and_comments(cur, 0) < cur.size()) out.push_back(trim(cur));
    cur.clear();
  };
  while (i < batch.size()) {
    const char c = batch[i];
    // Quoted text is copied whole, so semicolons and comment marks inside it have no effect. In
    // 'it''s' the quote at 3 is followed by another, so the search resumes at 5 and ends after the
    // one at 6. Brackets have no doubling here, and an unclosed quote takes the rest of the batch.
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t e = i + 1;
      for (;;) {
        e = batch.find(close, e);
        if (e == std::string_view::npos) {
          e = batch.size();
          break;
        }
        if (close != ']' && e + 1 < batch.size() && batch[e + 1] == close) {
          e += 2;  // doubled quote
          continue;
        }
        ++e;
        break;
      }
      cur.append(batch.substr(i, e - i));
      i = e;
    } else if (batch.substr(i, 2) == "--") {
      // The line break itself is left for the next round, so the comment still ends before the SQL
      // that follows it.
      const size_t e = std::min(batch.find('\n', i), batch.size());
      cur.append(batch.substr(i, e - i));
      i = e;
    } else if (batch.substr(i, 2) == "/*") {
      const size_t f = batch.find("*/", i + 2);
      const size_t e = f == std::string_view::npos ? batch.size() : f + 2;
      cur.append(batch.substr(i, e - i));
      i = e;
    } else if (c == ';') {
      flush();
      ++i;
    } else {
      cur += c;
      ++i;
    }
  }
  // The last statement needs no semicolon.
  flush();
  return out;
}

// The default for drivers that cannot switch; one whose can_switch_database() returns true has to
// override it.
void Connection::use_database(const std::string& name) {
  throw DriverError({{"This data source cannot switch to the database " + name + ".", "HY000", 0,
                      info().provider_name}});
}

bool wants_password(const DriverError& e) {
  for (const DriverMessage& m : e.messages()) {
    // One matching message is enough. State 28P01 matches by its class; with another state, the
    // word "password" in the description decides.
    if (m.sql_state.rfind("28", 0) == 0) return true;  // invalid authorization
    std::string d = m.description;
    for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (d.find("password") != std::string::npos) return true;
  }
  return false;
}

}  // namespace vk::sql
