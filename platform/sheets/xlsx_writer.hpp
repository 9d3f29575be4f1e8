// Writing .xlsx workbooks as a stream: the cells of each worksheet go, row by
// row, through deflate into the zip file as they come, so that a large sheet
// never stands whole in memory. Numbers are written locale-free with the
// shortest digits that read back as the same double; texts are inline, except
// those asked to be shared (headings), which go to the shared-string table.
// No Qt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vk::sheets {

class XlsxWriter {
 public:
  // Creates (or truncates) the file; error() tells when it could not.
  explicit XlsxWriter(const std::string& path);
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Starts the next worksheet (the one before is finished). False when the
  // name is not one a workbook allows (empty, longer than 31 characters, one
  // of []:*?/\ in it, a quote at either end, or the name of an earlier sheet)
  // or the writer has failed.
  bool AddSheet(std::string_view name);

  // Cells of the current sheet, row by row and left to right in each row
  // (places from 0). A cell out of that order, or past the largest sheet,
  // fails the writer.
  void Number(std::uint32_t row, std::uint32_t column, double value);
  void Boolean(std::uint32_t row, std::uint32_t column, bool value);
  void Text(std::uint32_t row, std::uint32_t column, std::string_view utf8, bool shared = false);

  // Finishes the workbook. False (with error() set) when anything failed; the
  // file is then incomplete and the caller removes it.
  bool Close();

  const std::string& error() const { return error_; }

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0, size = 0, offset = 0;
  };

  bool place(std::uint32_t row, std::uint32_t column);
  void finish_sheet();
  bool begin_entry(const std::string& name);
  void put(std::string_view bytes);
  void deflate_buffer(bool last);
  bool end_entry();
  bool whole_entry(const std::string& name, std::string_view bytes);
  void write_raw(const void* p, std::size_t n);
  void fail(std::string why);

  std::FILE* file_ = nullptr;
  std::string path_, error_;
  std::uint64_t at_ = 0;  // bytes written to the file so far
  std::vector<Entry> entries_;
  bool in_entry_ = false;
  void* stream_ = nullptr;  // the deflate state of the entry being written
  std::string buffer_;      // uncompressed bytes not yet deflated
  std::vector<unsigned char> packed_;
  std::vector<std::string> sheets_;
  std::vector<std::string> shared_;
  std::unordered_map<std::string, std::uint32_t> shared_index_;
  std::uint64_t shared_uses_ = 0;
  bool in_sheet_ = false, in_row_ = false;
  std::int64_t row_ = -1, column_ = -1;
  std::string row_digits_;  // the current row's number as written
  bool closed_ = false;
};

}  // namespace vk::sheets
