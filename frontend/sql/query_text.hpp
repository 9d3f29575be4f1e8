// Texts of the query window that need no widget: the tokens its views colour,
// the statement around the caret, and the statements its pickers build from
// catalog names (names quoted by the connection's rule, values bound).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/sql/data_source.hpp"

namespace vk::sql {

// --- Colouring tokens ----------------------------------------------------
enum class TokenKind { String, Number, Keyword };
struct Token {
  std::size_t start;
  std::size_t end;  // exclusive
  TokenKind kind;
};
// The SQL keywords the views colour, each with a blank before and after.
extern const char* const kSqlKeywords;
// The tokens of text: strings opened by '"' and closed by the same character
// or ended before line_end (or at the end), numbers as strtod reads them,
// keywords (whole words compared without case). Everything else is plain.
std::vector<Token> sql_tokens(std::string_view text, char line_end);
bool is_sql_keyword(std::string_view word);

// --- The statement at the caret ------------------------------------------
// The range start..end that Execute runs when nothing is selected: from the
// nearest line at or above the caret's that holds "SELECT " or "SP_HELPTEXT "
// (without case) to the next such keyword below it, or to the end.
struct TextRange {
  std::size_t start;
  std::size_t end;
};
TextRange statement_at_caret(std::string_view text, std::size_t caret);

// --- Statements built from catalog names ---------------------------------
// A statement with the values its placeholders take.
struct BoundStatement {
  std::string sql;
  std::vector<std::string> params;
};

// A name as a statement writes it: as it is when the connection reads it back
// unquoted and it is no keyword, else quoted by the connection's rule.
std::string statement_name(const Connection& c, std::string_view name);
// "a, b, [c d]"-style column list of a table, each name by statement_name.
std::string column_list(Connection& c, const std::string& table);
// "select <columns> from <table>" (Hive, Hadoop, Impala: "select * from
// <schema>.<table>"; Visual FoxPro: ";" appended).
std::string select_statement(Connection& c, const TableEntry& table);
// The request for a view's text: Oracle's ALL_SOURCE and the catalogs of
// SQLite and PostgreSQL with the name bound; a server of the SQL Server
// family gets "SP_HELPTEXT " and the quoted name; otherwise the name followed
// by " // View text not supported" (sql empty: nothing to run).
BoundStatement view_text_request(const Connection& c, const std::string& name);
// The same for a procedure: Oracle's ALL_SOURCE with the name bound,
// "SP_HELPTEXT " and the quoted name for the SQL Server family, else the name
// followed by " // Procedure text not supported".
BoundStatement procedure_text_request(const Connection& c, const std::string& name);
// The name of a picker row: cut before a ";" version suffix (procedures).
std::string procedure_display_name(std::string_view name);
bool is_sql_server_family(std::string_view dbms_name);

}  // namespace vk::sql
