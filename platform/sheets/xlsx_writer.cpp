/*
 * Streams a workbook into a zip archive while the caller is still producing cells, so that no
 * sheet is held in memory as a whole. Cell XML gathers in buffer_, passes through deflate in
 * chunks and goes to the file; each part's header is written first with blanks and patched once
 * the part ends. The caller adds a sheet, writes its cells in ascending row and column order,
 * repeats this for further sheets, then calls Close(), which writes the remaining parts and the
 * zip directory. Shared texts stay in memory until then. The first failure is kept in error_ and
 * turns later writes into no-ops.
 */
#include "platform/sheets/xlsx_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/sheets/workbook.hpp"

namespace vk::sheets {
namespace {

// Uncompressed bytes gathered before they go through deflate.
constexpr std::size_t kChunk = 1u << 18;
// The plain zip format counts sizes and places in 32 bits.
constexpr std::uint64_t kZipLimit = 0xffffffffu;
// Fast compression: the sheets are long runs of digits, on which the higher
// levels gain little for several times the time.
constexpr int kLevel = 1;
// 1980-01-01 00:00, the earliest zip time: the parts carry no time of their own.
constexpr std::uint16_t kDosTime = 0, kDosDate = (1 << 5) | 1;

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Also the stem of the relationship types: Close() appends "/worksheet", "/styles" and the like to
// it.
constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// Low byte first, as zip wants, whatever the machine's own order; bits above the sixteenth are
// dropped, so callers check ranges beforehand.
void le16(std::string& out, std::uint32_t v) {
  out += char(v & 0xff);
  out += char((v >> 8) & 0xff);
}
// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04, which begin with "PK".
void le32(std::string& out, std::uint32_t v) {
  le16(out, v & 0xffff);
  le16(out, v >> 16);
}

// Text as XML character data (or an attribute value): the markup characters
// escaped, and the control characters XML 1.0 cannot hold left out.
void append_escaped(std::string& out, std::string_view s) {
  for (const char ch : s) {
    // Unsigned, so that the bytes of multi-byte UTF-8 characters count as 0x80 and up and pass the
    // test against 0x20 below; as signed chars they would be negative and get dropped.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += ch;
    }
  }
}

// <t> of a text: spaces at its ends or line breaks are kept as written.
void append_text_element(std::string& out, std::string_view s) {
  // The test for empty comes first because front() and back() need at least one character. Without
  // the attribute, a reader may trim or fold the white space.
  const bool keep = !s.empty() && (s.front() == ' ' || s.back() == ' ' ||
                                   s.find_first_of("\t\n\r") != std::string_view::npos);
  out += keep ? "<t xml:space=\"preserve\">" : "<t>";
  append_escaped(out, s);
  out += "</t>";
}

// "AB" for column 27 (from 0), then the row's digits.
void append_reference(std::string& out, std::uint32_t column, std::string_view row_digits) {
  // Letters come out last first, in a base 26 that has no zero digit, hence the c - 1. Column 27
  // starts as c = 28: 27 % 26 = 1 gives 'B', then c = 27 / 26 = 1 gives 'A', then c = 0 ends the
  // loop; the second loop reverses them to "AB".
  char letters[4];
  int n = 0;
  for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26)
    letters[n++] = char('A' + (c - 1) % 26);
  while (n > 0) out += letters[--n];
  out += row_digits;
}

// The number of characters (not bytes) of a UTF-8 text.
std::size_t utf8_length(std::string_view s) {
  // Counts the bytes that do not have the form 10xxxxxx, since each character has exactly one such
  // leading byte: "é" is two bytes but counts once.
  return std::size_t(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// Ignores case for ASCII letters only, so "Data" equals "DATA"; other bytes must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

XlsxWriter::XlsxWriter(const std::string& path) : path_(path) {
  // Opening with "wb" empties an existing file at once, before a single cell is known. On failure
  // file_ stays null, and the error set below keeps the writing methods away from it.
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    fail("Can't create file " + path + ": " + std::strerror(errno));
    return;
  }
  // Must come before the first write to the file.
  std::setvbuf(file_, nullptr, _IOFBF, 1u << 20);
  // The size is tested only after a cell has been appended, so the buffer runs somewhat past
  // kChunk; the extra room spares a reallocation for ordinary cells.
  buffer_.reserve(kChunk + 4096);
}

// Releases what an unfinished or failed run left open. It does not complete the archive: without
// Close() the file has no central directory.
XlsxWriter::~XlsxWriter() {
  if (stream_) {
    deflateEnd(static_cast<z_stream*>(stream_));
    delete static_cast<z_stream*>(stream_);
  }
  if (file_) std::fclose(file_);
}

void XlsxWriter::fail(std::string why) {
  // Later failures are often just consequences of the first, so the first message wins.
  if (error_.empty()) error_ = std::move(why);
}

void XlsxWriter::write_raw(const void* p, std::size_t n) {
  if (!error_.empty()) return;
  if (std::fwrite(p, 1, n, file_) != n) {
    fail("Unable to write " + path_ + ": " + std::strerror(errno));
    return;
  }
  // at_ is the archive's length so far, and entry offsets and the directory's place are taken from
  // it. Everything appended must therefore go through here; the patching in end_entry() overwrites
  // old bytes and rightly leaves it alone.
  at_ += n;
}

bool XlsxWriter::begin_entry(const std::string& name) {
  if (!error_.empty()) return false;
  Entry e;
  e.name = name;
  // Taken before the header is written, since both the later patch and the central directory need
  // the place where the header starts.
  e.offset = at_;
  std::string head;
  le32(head, 0x04034b50);
  le16(head, 20);  // version needed: deflate
  le16(head, 0);   // flags
  le16(head, 8);   // deflate
  le16(head, kDosTime);
  le16(head, kDosDate);
  le32(head, 0);  // crc and sizes, filled in when the part is complete
  le32(head, 0);
  le32(head, 0);
  le16(head, std::uint32_t(name.size()));
  le16(head, 0);
  head += name;
  write_raw(head.data(), head.size());
  entries_.push_back(std::move(e));
  // Zeroed, which makes zlib use its default allocator. The stream belongs to stream_ until
  // end_entry() or the destructor frees it.
  auto* z = new z_stream{};
  stream_ = z;
  // The negative window size asks for raw deflate data without zlib's own header and checksum,
  // which is what a zip entry holds.
  if (deflateInit2(z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete z;
    stream_ = nullptr;
    fail("Unable to write " + path_ + ": the compressor could not start");
    return false;
  }
  in_entry_ = true;
  buffer_.clear();
  return error_.empty();
}

void XlsxWriter::put(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kChunk) deflate_buffer(false);
}

// Compresses all of buffer_ into the current entry and empties it. With `last` set it also ends
// the deflate stream, which is needed even when the buffer is empty.
void XlsxWriter::deflate_buffer(bool last) {
  if (!error_.empty() || !stream_) return;
  auto* z = static_cast<z_stream*>(stream_);
  Entry& e = entries_.back();
  // The checksum and the size are those of the uncompressed bytes, carried on from chunk to chunk.
  e.crc = std::uint32_t(
      crc32(e.crc, reinterpret_cast<const Bytef*>(buffer_.data()), uInt(buffer_.size())));
  e.size += buffer_.size();
  z->next_in = reinterpret_cast<Bytef*>(buffer_.data());
  z->avail_in = uInt(buffer_.size());
  if (packed_.size() < kChunk) packed_.resize(kChunk);
  int rc;
  do {
    z->next_out = packed_.data();
    z->avail_out = uInt(packed_.size());
    // Only Z_STREAM_ERROR is a failure. Z_BUF_ERROR can turn up harmlessly when the previous round
    // filled the output exactly and nothing was left to do.
    rc = deflate(z, last ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) {
      fail("Unable to write " + path_ + ": the compressor failed");
      return;
    }
    // A full output buffer means that more may be waiting, so the loop goes round again; the last
    // call goes on until deflate reports the end of the stream.
    const std::size_t n = packed_.size() - z->avail_out;
    write_raw(packed_.data(), n);
    e.packed += n;
  } while (z->avail_out == 0 || (last && rc != Z_STREAM_END));
  buffer_.clear();
}

// Ends the current part: flushes and frees the compressor, then fills in the header. With no part
// open it just reports whether an error has occurred.
bool XlsxWriter::end_entry() {
  if (!in_entry_) return error_.empty();
  in_entry_ = false;
  deflate_buffer(true);
  if (stream_) {
    deflateEnd(static_cast<z_stream*>(stream_));
    delete static_cast<z_stream*>(stream_);
    stream_ = nullptr;
  }
  if (!error_.empty()) return false;
  const Entry& e = entries_.back();
  // Checked before the sizes are cut to 32 bits below. The packed size needs no test of its own,
  // as it can't exceed at_.
  if (e.size > kZipLimit || at_ > kZipLimit) {
    fail("Unable to save the workbook " + path_ + ": it would be larger than 4 GB");
    return false;
  }
  std::string sizes;
  le32(sizes, e.crc);
  le32(sizes, std::uint32_t(e.packed));
  le32(sizes, std::uint32_t(e.size));
  // The checksum lies 14 bytes into the header, after the signature (4) and five 2-byte fields,
  // with the packed and full sizes right behind it. The seek back to the end is essential: the
  // next part would otherwise overwrite this one.
  if (fseeko(file_, off_t(e.offset + 14), SEEK_SET) != 0 ||
      std::fwrite(sizes.data(), 1, sizes.size(), file_) != sizes.size() ||
      fseeko(file_, 0, SEEK_END) != 0) {
    fail("Unable to write " + path_ + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool XlsxWriter::whole_entry(const std::string& name, std::string_view bytes) {
  if (!begin_entry(name)) return false;
  put(bytes);
  return end_entry();
}

bool XlsxWriter::AddSheet(std::string_view name) {
  if (!error_.empty() || closed_) return false;
  // A refused name returns false without setting error_, and the sheet in progress stays open, so
  // the caller can try another name.
  const bool allowed = !name.empty() && utf8_length(name) <= 31 &&
                       name.find_first_of("[]:*?/\\") == std::string_view::npos &&
                       name.front() != '\'' && name.back() != '\'' &&
                       std::none_of(sheets_.begin(), sheets_.end(),
                                    [&](const std::string& s) { return same_name(s, name); });
  if (!allowed) return false;
  // Only one entry can be open at a time, so the previous sheet has to end before the next begins.
  finish_sheet();
  sheets_.emplace_back(name);
  // Numbered from 1 in the order added; Close() builds the same names again for the content types
  // and relationships.
  if (!begin_entry("xl/worksheets/sheet" + std::to_string(sheets_.size()) + ".xml")) return false;
  in_sheet_ = true;
  // -1 stands before the first row and column, so that row 0 counts as a new row.
  row_ = column_ = -1;
  put(kXmlHead);
  put(std::string("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheetData>");
  return error_.empty();
}

void XlsxWriter::finish_sheet() {
  // Lets AddSheet() call this before the first sheet, when there is nothing to end.
  if (!in_sheet_) return;
  if (in_row_) put("</row>");
  put("</sheetData></worksheet>");
  in_sheet_ = in_row_ = false;
  end_entry();
}

// Opens the cell's row when it is a new one, and writes "<c" with the cell's
// reference. False on a cell out of order.
bool XlsxWriter::place(std::uint32_t row, std::uint32_t column) {
  if (!error_.empty()) return false;
  if (!in_sheet_) {
    fail("Unable to save the workbook " + path_ + ": a cell comes before its sheet");
    return false;
  }
  // Rows may repeat or skip ahead, but columns must strictly rise within a row. After row 2,
  // column 5, the cell (2, 6) or (4, 0) is accepted, while (2, 5) again or (1, 9) is an error that
  // ends the whole save.
  if (row >= kMaxSheetRows || column >= kMaxSheetColumns || std::int64_t(row) < row_ ||
      (std::int64_t(row) == row_ && std::int64_t(column) <= column_)) {
    fail("Unable to save the workbook " + path_ + ": cells out of order or beyond the sheet");
    return false;
  }
  if (std::int64_t(row) != row_) {
    if (in_row_) buffer_ += "</row>";
    // Kept for all cells of the row, so that the number is converted once; row 0 becomes "1".
    row_digits_ = std::to_string(row + 1);
    buffer_ += "<row r=\"";
    buffer_ += row_digits_;
    buffer_ += "\">";
    in_row_ = true;
    row_ = row;
    column_ = -1;
  }
  // Every cell names its place: the standard lets a reader count on from
  // the cell before, but not every reader does.
  buffer_ += "<c r=\"";
  append_reference(buffer_, column, row_digits_);
  buffer_ += '"';
  column_ = column;
  // The <c tag is still open here: the caller adds a type attribute if it needs one, then the ">".
  return true;
}

void XlsxWriter::Number(std::uint32_t row, std::uint32_t column, double value) {
  if (!place(row, column)) return;
  if (std::isfinite(value)) {
    char digits[32];
    // Gives the shortest digits that read back as the same double, with a point whatever the
    // locale: 0.1 becomes "0.1". The longest such form has 24 characters, so the array suffices.
    // With no t attribute the cell is a number.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_ += "><v>";
    buffer_.append(digits, end);
    buffer_ += "</v></c>";
  } else {
    // A sheet holds no infinity or NaN: the error value a spreadsheet shows for them.
    buffer_ += " t=\"e\"><v>#NUM!</v></c>";
  }
  if (buffer_.size() >= kChunk) deflate_buffer(false);
}

void XlsxWriter::Boolean(std::uint32_t row, std::uint32_t column, bool value) {
  if (!place(row, column)) return;
  buffer_ += value ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
  if (buffer_.size() >= kChunk) deflate_buffer(false);
}

void XlsxWriter::Text(std::uint32_t row, std::uint32_t column, std::string_view utf8, bool shared) {
  if (!place(row, column)) return;
  if (shared) {
    // A text's index is its place in shared_, by first use: "a", "b", "a" give 0, 1, 0. Inline
    // texts skip the table and leave memory with their chunk.
    auto [it, added] = shared_index_.try_emplace(std::string(utf8), std::uint32_t(shared_.size()));
    if (added) shared_.emplace_back(utf8);
    ++shared_uses_;
    buffer_ += " t=\"s\"><v>";
    buffer_ += std::to_string(it->second);
    buffer_ += "</v></c>";
  } else {
    buffer_ += " t=\"inlineStr\"><is>";
    append_text_element(buffer_, utf8);
    buffer_ += "</is></c>";
  }
  if (buffer_.size() >= kChunk) deflate_buffer(false);
}

bool XlsxWriter::Close() {
  if (closed_) return error_.empty();
  // Set before the work starts, so that a failed Close() is not run again and AddSheet() refuses
  // from here on.
  closed_ = true;
  if (!error_.empty()) return false;
  if (sheets_.empty()) {
    fail("Unable to save the workbook " + path_ + ": it has no sheet");
    return false;
  }
  finish_sheet();
  const std::size_t n = sheets_.size();

  std::string types = kXmlHead;
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/"
      ">";
  // Each part whose type differs from the default for its extension must be named here, under the
  // exact name it has in the archive.
  for (std::size_t i = 1; i <= n; ++i)
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  types +=
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";

  std::string rels = kXmlHead;
  rels += std::string("<Relationships xmlns=\"") + kPackageRelNs +
          "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

  std::string book = kXmlHead;
  book += std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>";
  // The r:id values must agree with the ids in book_rels below, which tie each sheet name to its
  // part.
  for (std::size_t i = 0; i < n; ++i) {
    book += "<sheet name=\"";
    append_escaped(book, sheets_[i]);
    book +=
        "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
  }
  book += "</sheets></workbook>";

  std::string book_rels = kXmlHead;
  book_rels += std::string("<Relationships xmlns=\"") + kPackageRelNs + "\">";
  for (std::size_t i = 1; i <= n; ++i)
    book_rels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kRelNs +
                 "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
  // Styles and shared strings take the ids after the sheets: with three sheets, rId4 and rId5.
  // Targets are relative to xl/, the workbook's folder.
  book_rels += "<Relationship Id=\"rId" + std::to_string(n + 1) + "\" Type=\"" + kRelNs +
               "/styles\" Target=\"styles.xml\"/>";
  book_rels += "<Relationship Id=\"rId" + std::to_string(n + 2) + "\" Type=\"" + kRelNs +
               "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";

  // The least a spreadsheet program expects. Cells name no style and so use the single format at
  // index 0.
  std::string styles = kXmlHead;
  styles += std::string("<styleSheet xmlns=\"") + kMainNs +
            "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
            "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" "
            "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles "
            "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "</styleSheet>";

  std::string strings = kXmlHead;
  // count includes repeats, uniqueCount does not: "a", "b", "a" give 3 and 2. The part is written
  // even with no shared texts, because the content types and relationships name it.
  strings += std::string("<sst xmlns=\"") + kMainNs + "\" count=\"" + std::to_string(shared_uses_) +
             "\" uniqueCount=\"" + std::to_string(shared_.size()) + "\">";
  for (const std::string& s : shared_) {
    strings += "<si>";
    append_text_element(strings, s);
    strings += "</si>";
  }
  strings += "</sst>";

  // The results can be ignored: after a failure the remaining calls do nothing, and error_ is
  // tested once at the end.
  whole_entry("[Content_Types].xml", types);
  whole_entry("_rels/.rels", rels);
  whole_entry("xl/workbook.xml", book);
  whole_entry("xl/_rels/workbook.xml.rels", book_rels);
  whole_entry("xl/styles.xml", styles);
  whole_entry("xl/sharedStrings.xml", strings);
  if (!error_.empty()) return false;

  // The central directory.
  const std::uint64_t directory = at_;
  std::string dir;
  // Repeats each local header with its final checksum and sizes and adds where it starts; zip
  // readers find the parts through this list.
  for (const Entry& e : entries_) {
    le32(dir, 0x02014b50);
    le16(dir, 20);  // made by
    le16(dir, 20);  // needed
    le16(dir, 0);
    le16(dir, 8);
    le16(dir, kDosTime);
    le16(dir, kDosDate);
    le32(dir, e.crc);
    le32(dir, std::uint32_t(e.packed));
    le32(dir, std::uint32_t(e.size));
    le16(dir, std::uint32_t(e.name.size()));
    le16(dir, 0);  // extra
    le16(dir, 0);  // comment
    le16(dir, 0);  // disk
    le16(dir, 0);  // internal attributes
    le32(dir, 0);  // external attributes
    le32(dir, std::uint32_t(e.offset));
    dir += e.name;
  }
  // Tested before the narrowing below: the end record holds the directory's place in 32 bits and
  // the number of entries in 16.
  if (directory + dir.size() > kZipLimit || entries_.size() > 0xffff) {
    fail("Unable to save the workbook " + path_ + ": it would be larger than 4 GB");
    return false;
  }
  // Taken now, because the end record is appended to the same string and must not count towards
  // the directory's size.
  const auto directory_size = std::uint32_t(dir.size());
  le32(dir, 0x06054b50);
  le16(dir, 0);
  le16(dir, 0);
  // Written twice: the entries on this disk and the entries in total, which agree in a single-file
  // archive.
  le16(dir, std::uint32_t(entries_.size()));
  le16(dir, std::uint32_t(entries_.size()));
  le32(dir, directory_size);
  le32(dir, std::uint32_t(directory));
  le16(dir, 0);
  write_raw(dir.data(), dir.size());
  // Buffered bytes may reach the disk only now, so a full disk can first show up here or in
  // fclose() below.
  if (error_.empty() && std::fflush(file_) != 0)
    fail("Unable to write " + path_ + ": " + std::strerror(errno));
  if (std::fclose(file_) != 0) fail("Unable to write " + path_ + ": " + std::strerror(errno));
  // fclose() releases the file even when it fails, so the destructor must not close it again.
  file_ = nullptr;
  return error_.empty();
}

}  // namespace vk::sheets
