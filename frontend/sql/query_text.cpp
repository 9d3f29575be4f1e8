/*
 * Cuts query text into coloured tokens, finds the statement around a caret, and builds statements
 * from catalog names. The scanners work on bytes and return byte offsets with an exclusive end, so
 * a caller must pass a text whose offsets it can map back to its own positions. The builders
 * choose their wording by the DBMS or provider name of the connection. A name that goes into the
 * SQL itself is quoted by the connection's rule, while other catalog requests carry it as a bound
 * parameter.
 */
#include "frontend/sql/query_text.hpp"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace vk::sql {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Numbers are read as strtod reads them in the C locale, whatever the
// program's locale.
std::size_t number_length(std::string_view text, std::size_t i) {
  // strtod_l needs a terminated string, which a string_view does not promise, hence the copy. Its
  // 64 characters also bound the work for each number; a longer run of digits continues as a
  // further Number token. Exponents count as part of the number, so "1e5" has length 3.
  std::string piece(text.substr(i, 64));
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  char* end = nullptr;
  strtod_l(piece.c_str(), &end, c_locale);
  const std::size_t n = static_cast<std::size_t>(end - piece.c_str());
  // A length of at least 1 guarantees that the loop in sql_tokens moves on.
  return n == 0 ? 1 : n;
}

}  // namespace

const char* const kSqlKeywords =
    " ABSOLUTE ACTION ADD ALL ALLOCATE ALTER AND ANY ARE AS ASC ASSERTION AT AUTHORIZATION AVG "
    "BEGIN BETWEEN BIT BIT_LENGTH BOTH BY CASCADE CASCADED CASE CAST CATALOG CHAR CHARACTER "
    "CHAR_LENGTH CHARACTER_LENGTH CHECK CLOSE COALESCE COLLATE COLLATION COLUMN COLUMNS COMMENT "
    "COMMIT CONNECT CONNECTION CONSTRAINT CONSTRAINTS CONTINUE CONVERT CORRESPONDING COUNT CREATE "
    "CROSS CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATA DATABASE "
    "DATE DAY DEALLOCATE DEC DECIMAL DECLARE DEFAULT DROP DELETE DEFERRABLE DEFFERED DELETE DESC "
    "DESCRIBE DESCRIPTOR DIAGNOSTICS DISCONNECT DISTINCT DOMAIN DOUBLE DROP ELSE END END-EXEC "
    "ESCAPE EXCEPT EXCEPTION EXEC EXECUTE EXISTS EXTERNAL EXTRACT FALSE FETCH FIRST FLOAT FOR "
    "FOREIGN FOUND FROM FULL GET GLOBAL GO GOTO GRANT GROUP HAVING HOUR IDENTITY IMMEDIATE IN "
    "INDICATOR INTO INITIALLY INNER INPATH INPUT INSENSITIVE INSERT INT INTEGER INTERSECT INTERVAL "
    "INTO IS ISOLATION JOIN KEY LANGUAGE LAST LEADING LEFT LEVEL LIKE LOAD LOCAL LOWER MATCH MAX "
    "MIN MINUTE MODULE NAMES NATIONAL NATURAL NCHAR NEXT NO NOT NULL NULLIF NUMERIC OCTET_LENGTH "
    "OF ON ONLY OPEN OPTION OR ORDER OUTER OVERWRITE OUTPUT OVERLAPS PARTIAL PARTITION POSITION "
    "PRECISION PREPARE PRESERVE PRIMARY PRIOR PRIVILEGES PROCEDURE PUBLIC READ REAL REFERENCES "
    "RELATIVE RENAME RESTRICT REVOKE RIGHT ROLLBACK ROWS SCHEMA SCROLL SECOND SECTION SELECT "
    "SESSION SESSION_USER SET SHOW SIZE SMALLINT SOME SQL SQLCODE SQLERROR SQLSTATE SUBSTRING SUM "
    "SYSTEM_USER TABLE TABLES TEMPORARY THEN TIME TIMESTAMP TIMEZONE_HOUR TIMEZONE_MINUTE TO TOP "
    "TRAILING TRANSACTION TRANSLATE TRANSLATION TRIM TRUE UNION UNIQUE UNKNOWN UPDATE UPPER USAGE "
    "USER USING VALUE VALUES VARCHAR VARYING VIEW WHEN WHENEVER WHERE WITH WORK WRITE ZONE ";

bool is_sql_keyword(std::string_view word) {
  // The blanks around the word make this a whole-word search: " act " is not found although the
  // list holds " action ". The lowered list is built once, at the first call.
  static const std::string list = lower(kSqlKeywords);
  return list.find(" " + lower(word) + " ") != std::string::npos;
}

std::vector<Token> sql_tokens(std::string_view text, char line_end) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      // The token includes both quotes: a quoted ab at the start of the text gives 0..4. If
      // line_end or the end of the text comes first, the token stops there and line_end stays
      // outside it.
      std::size_t e = i + 1;
      while (e < text.size() && text[e] != '"' && text[e] != line_end) ++e;
      if (e < text.size() && text[e] == '"') ++e;
      out.push_back({i, e, TokenKind::String});
      i = e;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      const std::size_t n = number_length(text, i);
      out.push_back({i, i + n, TokenKind::Number});
      i += n;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      // The whole word is consumed even when it is no keyword. That keeps the 1 in "t1" from
      // becoming a number and the front of "selected" from being coloured.
      std::size_t e = i;
      while (e < text.size() && word_char(text[e])) ++e;
      if (is_sql_keyword(text.substr(i, e - i))) out.push_back({i, e, TokenKind::Keyword});
      i = e;
    } else {
      ++i;
    }
  }
  return out;
}

TextRange statement_at_caret(std::string_view text, std::size_t caret) {
  // Lines: starts of each line (a line ends at CR LF, CR or LF).
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For CR LF the index moves on to the LF, so the pair starts one new line, not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n') starts.push_back(i + 1);
  }
  auto line_of = [&](std::size_t pos) {
    std::size_t l = 0;
    while (l + 1 < starts.size() && starts[l + 1] <= pos) ++l;
    return l;
  };
  auto line_text = [&](std::size_t l) {
    std::size_t b = starts[l], e = l + 1 < starts.size() ? starts[l + 1] : text.size();
    while (e > b && (text[e - 1] == '\n' || text[e - 1] == '\r')) --e;
    // The line end is stripped and only the first 2000 characters are searched, so a keyword
    // beyond them is not seen.
    return std::string(text.substr(b, std::min<std::size_t>(e - b, 2000)));
  };
  auto find_keyword = [&](const std::string& line, std::size_t from) -> long {
    const std::string u = upper(line);
    std::size_t p = u.find("SELECT ", from);
    if (p == std::string::npos) p = u.find("SP_HELPTEXT ", from);
    return p == std::string::npos ? -1 : static_cast<long>(p);
  };
  caret = std::min(caret, text.size());
  const std::size_t caret_line = line_of(caret);
  std::size_t start = 0;
  std::size_t start_line = 0;
  // The caret's line is searched from its beginning to its end, so a keyword to the right of the
  // caret counts too. If no line up to the first holds one, the range starts at 0.
  for (long l = static_cast<long>(caret_line); l >= 0; --l) {
    const long p = find_keyword(line_text(static_cast<std::size_t>(l)), 0);
    if (p >= 0) {
      start = starts[l] + static_cast<std::size_t>(p);
      start_line = static_cast<std::size_t>(l);
      break;
    }
  }
  std::size_t end = text.size();
  for (std::size_t l = start_line; l < starts.size(); ++l) {
    // Searching starts 6 characters after the start, the length of "SELECT", so that the
    // statement's own keyword does not end it. For "select a", a line feed and "select b" with the
    // caret at 3, the second keyword is found at 9 and the range is 0..9.
    const std::size_t from = l == start_line ? start - starts[l] + 6 : 0;
    const std::string lt = line_text(l);
    if (from > lt.size()) continue;
    const long p = find_keyword(lt, from);
    if (p >= 0) {
      end = starts[l] + static_cast<std::size_t>(p);
      break;
    }
  }
  // An empty text ends up here, and the range becomes 0..0.
  if (end <= start) {
    start = starts[caret_line];
    end = start + line_text(caret_line).size();
  }
  return {start, end};
}

bool is_sql_server_family(std::string_view dbms_name) {
  const std::string d = lower(dbms_name);
  return d == "sybase sql anywhere" || d == "adaptive server anywhere" || d == "sql server" ||
         d == "microsoft sql server" || d == "ms sql server";
}

std::string statement_name(const Connection& c, std::string_view name) {
  if (!c.needs_quoting(name) && !is_sql_keyword(name)) return std::string(name);
  return c.quote_identifier(name);
}

std::string column_list(Connection& c, const std::string& table) {
  std::string out;
  for (const auto& col : c.column_names(table)) out += statement_name(c, col) + ", ";
  // Drops the last ", ". The test for an empty list matters, since subtracting 2 from a size of 0
  // would wrap around.
  if (!out.empty()) out.resize(out.size() - 2);
  return out;
}

std::string select_statement(Connection& c, const TableEntry& table) {
  const std::string d = lower(c.info().dbms_name);
  std::string sql;
  if (d == "hive" || d == "hadoop" || d == "impala")
    sql = "select * from " + statement_name(c, table.schema) + "." + statement_name(c, table.name);
  else
    sql = "select " + column_list(c, table.name) + " from " + statement_name(c, table.name);
  if (d == "visual foxpro") sql += ";";
  return sql;
}

BoundStatement view_text_request(const Connection& c, const std::string& name) {
  const ProviderInfo& info = c.info();
  const std::string d = lower(info.dbms_name);
  if (d == "oracle")
    return {"select TEXT from ALL_SOURCE where type = 'VIEW' and NAME = ?", {name}};
  if (is_sql_server_family(info.dbms_name)) return {"SP_HELPTEXT " + c.quote_identifier(name), {}};
  if (info.provider_name == "SQLite")
    return {"SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?", {name}};
  if (info.provider_name == "PostgreSQL")
    return {
        "SELECT pg_get_viewdef(c.oid, true) FROM pg_class c WHERE c.relkind = 'v' AND "
        "c.relname = $1 AND pg_table_is_visible(c.oid)",
        {name}};
  // An empty sql tells the caller that there is nothing to run; the text to show then stands in
  // the first parameter, so params must not be left empty here.
  return {"", {name + " // View text not supported"}};
}

BoundStatement procedure_text_request(const Connection& c, const std::string& name) {
  const ProviderInfo& info = c.info();
  const std::string d = lower(info.dbms_name);
  if (is_sql_server_family(info.dbms_name)) return {"SP_HELPTEXT " + c.quote_identifier(name), {}};
  if (d == "oracle")
    return {"SELECT TEXT FROM ALL_SOURCE WHERE type = 'PROCEDURE' AND NAME = ?", {name}};
  // PostgreSQL numbers its placeholders, hence $1 where the others take a question mark.
  // Overloaded functions share one proname, so the request can return several rows.
  if (info.provider_name == "PostgreSQL")
    return {
        "SELECT pg_get_functiondef(p.oid) FROM pg_proc p WHERE p.proname = $1 AND "
        "pg_function_is_visible(p.oid)",
        {name}};
  return {"", {name + " // Procedure text not supported"}};
}

std::string procedure_display_name(std::string_view name) {
  // "report;1" becomes "report". Without a semicolon find returns npos and substr keeps the whole
  // name.
  return std::string(name.substr(0, name.find(';')));
}

}  // namespace vk::sql
