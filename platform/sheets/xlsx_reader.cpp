// .xlsx and .xlsm workbooks: a zip archive of XML parts. The package
// relationships name the workbook part, the workbook's relationships name its
// worksheets and shared strings. Macros in an .xlsm are never looked at.
#include <tinyxml2.h>
#include <zip.h>

#include <charconv>
#include <map>
#include <optional>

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

  // Parses a part into `doc`; false with `error` set when it is missing (and
  // required), encrypted, too large or not well-formed.
  bool load(const std::string& part, tinyxml2::XMLDocument& doc) {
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
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limits_.max_part_bytes) {
      error = too_large(part);
      return false;
    }
    zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!f) {
      error = name_ + " is damaged: its part " + part + " cannot be unpacked";
      return false;
    }
    // The size in the directory may lie: read no more than the limit either way.
    std::string bytes;
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) {
      if (bytes.size() + std::size_t(n) > limits_.max_part_bytes) {
        zip_fclose(f);
        error = too_large(part);
        return false;
      }
      bytes.append(buffer, std::size_t(n));
    }
    zip_fclose(f);
    if (n < 0) {
      error = name_ + " is damaged: its part " + part + " cannot be unpacked";
      return false;
    }
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
      error = name_ + " is damaged: its part " + part + " is not well-formed XML (" +
              (doc.ErrorStr() ? doc.ErrorStr() : "empty") + ")";
      return false;
    }
    return true;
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
  std::string too_large(const std::string& part) const {
    return name_ + " is too large to read: its part " + part + " unpacks to more than " +
           std::to_string(limits_.max_part_bytes >> 20) + " MB";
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

}  // namespace

Workbook ReadXlsx(const std::string& path, const Limits& limits) {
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
  std::string first_sheet;
  each_child(child(workbook.RootElement(), "sheets"), "sheet", [&](const XMLElement* s) {
    const char* id = attribute(s, "id");
    const auto r = id ? wb_rels.find(id) : wb_rels.end();
    if (r == wb_rels.end() || !ends_with(r->second.type, "/worksheet")) return;  // chart sheets
    book.sheet_names.emplace_back(s->Attribute("name") ? s->Attribute("name") : "");
    if (first_sheet.empty()) first_sheet = r->second.target;
  });
  if (first_sheet.empty()) return fail(name + " holds no worksheet");

  std::vector<std::string> shared;
  for (const auto& [id, r] : wb_rels) {
    if (!ends_with(r.type, "/sharedStrings")) continue;
    tinyxml2::XMLDocument strings;
    if (!pkg.load(r.target, strings)) return fail(pkg.error);
    each_child(strings.RootElement(), "si",
               [&](const XMLElement* si) { shared.push_back(item_text(si)); });
  }

  tinyxml2::XMLDocument sheet;
  if (!pkg.load(first_sheet, sheet)) return fail(pkg.error);
  SheetBuilder builder(limits);
  std::string error;
  const std::string damaged = name + " is damaged: the worksheet ";
  // Rows and cells without a reference follow the one before them.
  std::int64_t row = -1;
  for (const XMLElement* re = child(child(sheet.RootElement(), "sheetData"), "row"); re;
       re = re->NextSiblingElement()) {
    if (local(re->Name()) != "row") continue;
    // A row without a number takes it from its first cell's reference.
    bool row_known = true;
    if (const char* r = re->Attribute("r")) {
      const auto n = number_of(r);
      if (!n || *n < 1 || *n > kMaxSheetRows || *n != std::int64_t(*n))
        return fail(damaged + "has a row numbered \"" + r + "\"");
      row = std::int64_t(*n) - 1;
    } else {
      ++row;
      row_known = false;
    }
    std::int64_t column = -1;
    for (const XMLElement* c = re->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (local(c->Name()) != "c") continue;
      if (const char* ref = c->Attribute("r")) {
        std::uint32_t rr = 0, cc = 0;
        if (!ParseCellReference(ref, rr, cc))
          return fail(damaged + "has a cell at \"" + ref + "\"");
        column = cc;
        if (!row_known) row = rr;
        row_known = true;
        if (rr != row)
          return fail(damaged + "has cell " + ref + " in row " + std::to_string(row + 1));
      } else {
        ++column;
        row_known = true;
      }
      const std::string_view type = c->Attribute("t") ? c->Attribute("t") : "n";
      const XMLElement* v = child(c, "v");
      const char* value = v ? v->GetText() : nullptr;
      Cell cell;
      if (type == "s") {
        const auto index = number_of(value);
        if (!index || *index < 0 || *index >= double(shared.size()) ||
            *index != std::size_t(*index))
          return fail(damaged + "refers to a shared string that does not exist");
        cell.kind = CellKind::Text;
        cell.text = shared[std::size_t(*index)];
      } else if (type == "inlineStr") {
        if (const XMLElement* is = child(c, "is")) {
          cell.kind = CellKind::Text;
          cell.text = item_text(is);
        }
      } else if (type == "b") {
        if (value) {
          cell.kind = CellKind::Boolean;
          cell.number = std::string_view(value) == "1" || std::string_view(value) == "true";
        }
      } else if (type == "str" || type == "e" || type == "d") {
        // Formula text, error values (#N/A …) and ISO dates are shown as written.
        if (value) {
          cell.kind = CellKind::Text;
          cell.text = value;
        }
      } else if (value) {
        if (const auto n = number_of(value)) {
          cell.kind = CellKind::Number;
          cell.number = *n;
        } else {
          cell.kind = CellKind::Text;
          cell.text = value;
        }
      }
      if (!builder.Put(std::uint32_t(row), std::uint32_t(column), std::move(cell), error))
        return fail(error);
    }
  }
  if (!builder.Finish(book)) {
    book.sheet_names.clear();
  }
  return book;
}

}  // namespace vk::sheets::detail
