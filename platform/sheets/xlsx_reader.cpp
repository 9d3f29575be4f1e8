// .xlsx and .xlsm workbooks: a zip archive of XML parts. The package
// relationships name the workbook part, the workbook's relationships name its
// worksheets and shared strings. Macros in an .xlsm are never looked at.
#include <tinyxml2.h>
#include <zip.h>

#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sheets/readers.hpp"

namespace vk::sheets::detail {

namespace {

using tinyxml2::XMLElement;

// Element and attribute names without their namespace prefix: writers differ
// in the prefixes they choose.
std::string_view local(const char* name) {
  std::string_view n = name ? name : "";
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

const XMLElement* child(const XMLElement* e, std::string_view name) {
  for (const XMLElement* c = e ? e->FirstChildElement() : nullptr; c; c = c->NextSiblingElement())
    if (local(c->Name()) == name) return c;
  return nullptr;
}

template <class F>
void each_child(const XMLElement* e, std::string_view name, F&& f) {
  for (const XMLElement* c = e ? e->FirstChildElement() : nullptr; c; c = c->NextSiblingElement())
    if (local(c->Name()) == name) f(c);
}

const char* attribute(const XMLElement* e, std::string_view name) {
  for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
    if (local(a->Name()) == name) return a->Value();
  return nullptr;
}

// The folder of a part name ("xl/workbook.xml" -> "xl/").
std::string folder_of(const std::string& part) {
  const auto slash = part.find_last_of('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target as a part name: relative to the source's folder, or
// from the package root when it starts with "/"; "." and ".." resolved. Only
// names inside the archive are ever looked up, never files.
std::string resolve(const std::string& base_folder, std::string_view target) {
  std::string joined = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                           : base_folder + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const auto end = std::min(joined.find('/', start), joined.size());
    const std::string piece = joined.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

class Package {
 public:
  Package(const std::string& path, const Limits& limits, std::string name)
      : limits_(limits), name_(std::move(name)) {
    int err = 0;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!zip_) {
      error = err == ZIP_ER_NOZIP ? name_ + " is not an .xlsx workbook (not a zip archive)"
              : err == ZIP_ER_NOENT || err == ZIP_ER_OPEN || err == ZIP_ER_READ
                  ? "Can't open file " + path
                  : name_ + " is a damaged zip archive";
    }
  }
  ~Package() {
    if (zip_) zip_discard(zip_);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  bool open() const { return zip_ != nullptr; }
  bool has(const std::string& part) const {
    return zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE) >= 0;
  }

  // Unpacks a part into `bytes`; false with `error` set when it is missing,
  // encrypted or larger than `most` bytes.
  bool read(const std::string& part, std::string& bytes, std::size_t most) {
    const zip_int64_t index = zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
      error = name_ + " is damaged: its part " + part + " is missing";
      return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0) {
      error = name_ + " is a damaged zip archive";
      return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      error = name_ + " is encrypted (password protected); it cannot be read";
      return false;
    }
    if ((st.valid & ZIP_STAT_SIZE) && st.size > most) {
      error = too_large(part, most);
      return false;
    }
    zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!f) {
      error = name_ + " is damaged: its part " + part + " cannot be unpacked";
      return false;
    }
    // The size in the directory may lie: read no more than the limit either way.
    bytes.clear();
    if (st.valid & ZIP_STAT_SIZE) bytes.reserve(std::size_t(st.size));
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) {
      if (bytes.size() + std::size_t(n) > most) {
        zip_fclose(f);
        error = too_large(part, most);
        return false;
      }
      bytes.append(buffer, std::size_t(n));
    }
    zip_fclose(f);
    if (n < 0) {
      error = name_ + " is damaged: its part " + part + " cannot be unpacked";
      return false;
    }
    return true;
  }

  // Parses a part into `doc`; false with `error` set when it is missing (and
  // required), encrypted, too large or not well-formed.
  bool load(const std::string& part, tinyxml2::XMLDocument& doc) {
    std::string bytes;
    if (!read(part, bytes, limits_.max_part_bytes)) return false;
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
      error = not_well_formed(part, doc.ErrorStr() ? doc.ErrorStr() : "empty");
      return false;
    }
    return true;
  }

  std::string not_well_formed(const std::string& part, const std::string& why) const {
    return name_ + " is damaged: its part " + part + " is not well-formed XML (" + why + ")";
  }

  struct Relation {
    std::string type, target;
  };
  // The relationships of a part, by id; none when the part has no
  // relationships part. False only when that part exists and is unreadable.
  bool relations(const std::string& part, std::map<std::string, Relation>& out) {
    const std::string rels =
        folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
    if (!has(rels)) return true;
    tinyxml2::XMLDocument doc;
    if (!load(rels, doc)) return false;
    each_child(doc.RootElement(), "Relationship", [&](const XMLElement* r) {
      const char* id = r->Attribute("Id");
      const char* type = r->Attribute("Type");
      const char* target = r->Attribute("Target");
      const char* mode = r->Attribute("TargetMode");
      if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
      out[id] = {type, resolve(folder_of(part), target)};
    });
    return true;
  }

  std::string error;

 private:
  std::string too_large(const std::string& part, std::size_t most) const {
    return name_ + " is too large to read: its part " + part + " unpacks to more than " +
           std::to_string(most >> 20) + " MB";
  }
  const Limits& limits_;
  std::string name_;
  zip_t* zip_ = nullptr;
};

// The text of a string item: its <t>, or the <t> of each rich-text run;
// phonetic guides (<rPh>) are not part of the text.
std::string item_text(const XMLElement* si) {
  std::string out;
  for (const XMLElement* c = si->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string_view n = local(c->Name());
    if (n == "t") {
      if (c->GetText()) out += c->GetText();
    } else if (n == "r") {
      if (const XMLElement* t = child(c, "t"); t && t->GetText()) out += t->GetText();
    }
  }
  return out;
}

std::optional<double> number_of(const char* text) {
  if (!text) return std::nullopt;
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Text with the five named entities and character references replaced; an
// unknown entity stays as written.
void append_decoded(std::string& out, std::string_view raw) {
  std::size_t at = 0;
  while (at < raw.size()) {
    const std::size_t amp = raw.find('&', at);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(at));
      return;
    }
    out.append(raw.substr(at, amp - at));
    const std::size_t semi = raw.find(';', amp);
    const std::string_view name =
        semi == std::string_view::npos ? std::string_view() : raw.substr(amp + 1, semi - amp - 1);
    static const std::pair<std::string_view, char> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [n, c] : named)
      if (name == n) {
        out += c;
        done = true;
      }
    if (!done && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      const auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size() &&
          code <= 0x10FFFF) {
        append_utf8(out, code);
        done = true;
      }
    }
    if (!done) {
      out += '&';
      at = amp + 1;
      continue;
    }
    at = semi + 1;
  }
}

// A pull scanner for a worksheet part. The sheet can be far larger than a
// parsed tree could hold, so it is read tag by tag in place; it checks what
// makes a document well-formed for this purpose (tags closed in order, quoted
// attributes, nothing cut off) and decodes entities only where a value is used.
class XmlScanner {
 public:
  enum class Kind { Start, End, Empty, Text, Done, Error };
  explicit XmlScanner(std::string_view doc) : s_(doc) {}

  Kind next() {
    if (at_ >= s_.size()) {
      if (!open_.empty())
        return fail("the document ends inside <" + std::string(open_.back()) + ">");
      if (!seen_root_) return fail("empty");
      return Kind::Done;
    }
    if (s_[at_] != '<') {
      const std::size_t lt = std::min(s_.find('<', at_), s_.size());
      text_ = s_.substr(at_, lt - at_);
      cdata_ = false;
      at_ = lt;
      return Kind::Text;
    }
    const std::string_view rest = s_.substr(at_);
    if (rest.starts_with("<?")) return skip_to("?>") ? next() : fail("an unclosed declaration");
    if (rest.starts_with("<!--")) return skip_to("-->") ? next() : fail("an unclosed comment");
    if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = s_.find("]]>", at_ + 9);
      if (end == std::string_view::npos) return fail("an unclosed CDATA section");
      text_ = s_.substr(at_ + 9, end - at_ - 9);
      cdata_ = true;
      at_ = end + 3;
      return Kind::Text;
    }
    if (rest.starts_with("<!")) return skip_to(">") ? next() : fail("an unclosed declaration");
    // A tag: find its end outside quoted attribute values.
    std::size_t i = at_ + 1;
    char quote = 0;
    for (; i < s_.size(); ++i) {
      const char c = s_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (c == '<') {
        return fail("a tag that is not closed");
      }
    }
    if (i >= s_.size()) return fail("the document ends inside a tag");
    std::string_view tag = s_.substr(at_ + 1, i - at_ - 1);
    at_ = i + 1;
    if (!tag.empty() && tag[0] == '/') {
      std::string_view n = tag.substr(1);
      while (!n.empty() && is_space(n.back())) n.remove_suffix(1);
      if (open_.empty() || open_.back() != n)
        return fail("the end tag </" + std::string(n) + "> matches no open tag");
      open_.pop_back();
      name_ = local(n);
      return Kind::End;
    }
    const bool empty = !tag.empty() && tag.back() == '/';
    if (empty) tag.remove_suffix(1);
    std::size_t n = 0;
    while (n < tag.size() && !is_space(tag[n])) ++n;
    if (n == 0) return fail("a tag without a name");
    if (open_.empty() && seen_root_) return fail("a second root element");
    seen_root_ = true;
    const std::string_view full = tag.substr(0, n);
    name_ = local(full);
    attrs_ = tag.substr(n);
    if (empty) return Kind::Empty;
    open_.push_back(full);
    return Kind::Start;
  }

  // Local name of the last start, empty or end tag.
  std::string_view name() const { return name_; }
  // The value of the last start or empty tag's attribute of that local name,
  // entities decoded; false when it has none.
  bool attribute(std::string_view want, std::string& out) const {
    std::string_view a = attrs_;
    for (;;) {
      while (!a.empty() && is_space(a.front())) a.remove_prefix(1);
      const std::size_t eq = a.find('=');
      if (a.empty() || eq == std::string_view::npos) return false;
      std::string_view n = a.substr(0, eq);
      while (!n.empty() && is_space(n.back())) n.remove_suffix(1);
      a.remove_prefix(eq + 1);
      while (!a.empty() && is_space(a.front())) a.remove_prefix(1);
      if (a.empty() || (a.front() != '"' && a.front() != '\'')) return false;
      const std::size_t close = a.find(a.front(), 1);
      if (close == std::string_view::npos) return false;
      if (local(n) == want) {
        out.clear();
        append_decoded(out, a.substr(1, close - 1));
        return true;
      }
      a.remove_prefix(close + 1);
    }
  }
  // The last text: raw, and whether it came from a CDATA section (taken as it stands).
  void append_text(std::string& out) const {
    if (cdata_)
      out.append(text_);
    else
      append_decoded(out, text_);
  }
  const std::string& error() const { return error_; }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static std::string_view local(std::string_view n) {
    const auto colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
  }
  bool skip_to(std::string_view end) {
    const std::size_t e = s_.find(end, at_);
    if (e == std::string_view::npos) return false;
    at_ = e + end.size();
    return true;
  }
  Kind fail(std::string why) {
    error_ = std::move(why);
    return Kind::Error;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  std::vector<std::string_view> open_;
  std::string_view name_, attrs_, text_;
  bool cdata_ = false, seen_root_ = false;
  std::string error_;
};

// The cells of a worksheet part, handed to `builder`. Rows and cells without
// a reference follow the one before them. False with `error` set.
bool scan_sheet(std::string_view xml, const std::vector<std::string>& shared,
                const std::string& damaged, CellSink& builder, std::string& error,
                std::string& xml_error) {
  XmlScanner x(xml);
  int sheet_data = 0;  // depth inside <sheetData>, 0 outside
  std::int64_t row = -1, column = -1;
  bool row_known = true, in_cell = false;
  // Inside a cell: its type, and where its value and inline string texts go.
  std::string type, ref, value, inline_text, attr;
  bool has_value = false, has_inline = false;
  int in_v = 0, in_is = 0, in_t = 0, in_phonetic = 0;
  auto start_row = [&]() -> bool {
    if (x.attribute("r", attr)) {
      const auto n = number_of(attr.c_str());
      if (!n || *n < 1 || *n > kMaxSheetRows || *n != std::int64_t(*n)) {
        error = damaged + "has a row numbered \"" + attr + "\"";
        return false;
      }
      row = std::int64_t(*n) - 1;
      row_known = true;
    } else {
      ++row;
      row_known = false;
    }
    column = -1;
    return true;
  };
  auto start_cell = [&]() -> bool {
    if (x.attribute("r", ref)) {
      std::uint32_t rr = 0, cc = 0;
      if (!ParseCellReference(ref, rr, cc)) {
        error = damaged + "has a cell at \"" + ref + "\"";
        return false;
      }
      column = cc;
      if (!row_known) row = rr;
      row_known = true;
      if (rr != row) {
        error = damaged + "has cell " + ref + " in row " + std::to_string(row + 1);
        return false;
      }
    } else {
      ++column;
      row_known = true;
    }
    if (!x.attribute("t", type)) type = "n";
    value.clear();
    inline_text.clear();
    has_value = has_inline = false;
    return true;
  };
  auto end_cell = [&]() -> bool {
    Cell cell;
    if (type == "s") {
      const auto index = has_value ? number_of(value.c_str()) : std::nullopt;
      if (!index || *index < 0 || *index >= double(shared.size()) ||
          *index != std::size_t(*index)) {
        error = damaged + "refers to a shared string that does not exist";
        return false;
      }
      cell.kind = CellKind::Text;
      cell.text = shared[std::size_t(*index)];
    } else if (type == "inlineStr") {
      if (has_inline) {
        cell.kind = CellKind::Text;
        cell.text = std::move(inline_text);
      }
    } else if (type == "b") {
      if (has_value) {
        cell.kind = CellKind::Boolean;
        cell.number = value == "1" || value == "true";
      }
    } else if (type == "str" || type == "e" || type == "d") {
      // Formula text, error values (#N/A …) and ISO dates are shown as written.
      if (has_value) {
        cell.kind = CellKind::Text;
        cell.text = std::move(value);
      }
    } else if (has_value) {
      if (const auto n = number_of(value.c_str())) {
        cell.kind = CellKind::Number;
        cell.number = *n;
      } else {
        cell.kind = CellKind::Text;
        cell.text = std::move(value);
      }
    }
    return builder.Put(std::uint32_t(row), std::uint32_t(column), std::move(cell), error);
  };
  for (;;) {
    switch (x.next()) {
      case XmlScanner::Kind::Error:
        xml_error = x.error();
        return false;
      case XmlScanner::Kind::Done:
        return true;
      case XmlScanner::Kind::Text:
        if (in_v == 1 && in_is == 0) {
          x.append_text(value);
        } else if (in_is && in_t && !in_phonetic) {
          x.append_text(inline_text);
        }
        break;
      case XmlScanner::Kind::Empty:
        if (sheet_data == 1 && x.name() == "row") {
          if (!start_row()) return false;
        } else if (sheet_data == 2 && x.name() == "c") {
          if (!start_cell()) return false;
        } else if (in_cell && x.name() == "v" && in_is == 0) {
          has_value = true;
        } else if (in_cell && x.name() == "is") {
          has_inline = true;
        }
        break;
      case XmlScanner::Kind::Start:
        if (sheet_data > 0) {
          ++sheet_data;
          if (sheet_data == 2 && x.name() == "row") {
            if (!start_row()) return false;
          } else if (sheet_data == 3 && x.name() == "c") {
            if (!start_cell()) return false;
            in_cell = true;
          } else if (in_cell && sheet_data == 4) {
            if (x.name() == "v") {
              in_v = 1;
              has_value = true;
            } else if (x.name() == "is") {
              in_is = 1;
              has_inline = true;
            }
          } else if (in_is) {
            if (x.name() == "t") ++in_t;
            if (x.name() == "rPh") ++in_phonetic;
          }
        } else if (x.name() == "sheetData") {
          sheet_data = 1;
        }
        break;
      case XmlScanner::Kind::End:
        if (sheet_data == 0) break;
        if (in_cell && sheet_data == 4) {
          if (x.name() == "v") in_v = 0;
          if (x.name() == "is") in_is = 0;
        } else if (in_is && sheet_data > 4) {
          if (x.name() == "t") --in_t;
          if (x.name() == "rPh") --in_phonetic;
        } else if (in_cell && sheet_data == 3) {
          in_cell = false;
          if (!end_cell()) return false;
        }
        --sheet_data;
        break;
    }
  }
}

}  // namespace

Workbook ReadXlsxCells(const std::string& path, const Limits& limits, std::size_t sheet,
                       CellSink& sink) {
  Workbook book;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  Package pkg(path, limits, name);
  auto fail = [&](std::string message) {
    book = Workbook{};
    book.error = std::move(message);
    return book;
  };
  if (!pkg.open()) return fail(pkg.error);

  // The workbook part: named by the package relationships, else the usual place.
  std::map<std::string, Package::Relation> rels;
  if (!pkg.relations("", rels)) return fail(pkg.error);
  std::string workbook_part;
  for (const auto& [id, r] : rels)
    if (ends_with(r.type, "/officeDocument")) workbook_part = r.target;
  if (workbook_part.empty()) workbook_part = "xl/workbook.xml";
  if (!pkg.has(workbook_part))
    return fail(name + " holds no workbook (a zip archive, but not a spreadsheet)");

  tinyxml2::XMLDocument workbook;
  std::map<std::string, Package::Relation> wb_rels;
  if (!pkg.load(workbook_part, workbook) || !pkg.relations(workbook_part, wb_rels))
    return fail(pkg.error);
  std::string chosen_sheet;
  each_child(child(workbook.RootElement(), "sheets"), "sheet", [&](const XMLElement* s) {
    const char* id = attribute(s, "id");
    const auto r = id ? wb_rels.find(id) : wb_rels.end();
    if (r == wb_rels.end() || !ends_with(r->second.type, "/worksheet")) return;  // chart sheets
    if (book.sheet_names.size() == sheet) chosen_sheet = r->second.target;
    book.sheet_names.emplace_back(s->Attribute("name") ? s->Attribute("name") : "");
  });
  if (book.sheet_names.empty()) return fail(name + " holds no worksheet");
  if (chosen_sheet.empty())
    return fail(name + " has no worksheet number " + std::to_string(sheet + 1));

  std::vector<std::string> shared;
  for (const auto& [id, r] : wb_rels) {
    if (!ends_with(r.type, "/sharedStrings")) continue;
    tinyxml2::XMLDocument strings;
    if (!pkg.load(r.target, strings)) return fail(pkg.error);
    each_child(strings.RootElement(), "si",
               [&](const XMLElement* si) { shared.push_back(item_text(si)); });
  }

  // The worksheet's part can be large: it is scanned in place, not parsed
  // into a tree.
  std::string bytes;
  if (!pkg.read(chosen_sheet, bytes, limits.max_sheet_part_bytes)) return fail(pkg.error);
  std::string error, xml_error;
  if (!scan_sheet(bytes, shared, name + " is damaged: the worksheet ", sink, error, xml_error))
    return fail(xml_error.empty() ? error : pkg.not_well_formed(chosen_sheet, xml_error));
  return book;
}

Workbook ReadXlsx(const std::string& path, const Limits& limits, std::size_t sheet) {
  SheetBuilder builder(limits);
  Workbook book = ReadXlsxCells(path, limits, sheet, builder);
  if (book.error.empty() && !builder.Finish(book)) book.sheet_names.clear();
  return book;
}

}  // namespace vk::sheets::detail
