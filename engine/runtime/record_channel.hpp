// Where the records of one data transfer statement come from or go to: a
// unit, a std::string or a fixed character array.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/format_io.hpp"
#include "engine/runtime/unit_io.hpp"

namespace vk::rt::detail {

class record_source {
 public:
  virtual ~record_source() = default;
  // 0 and the next record, or -1 at the end, or an error.
  virtual int next(std::string& record) = 0;
};

class record_sink {
 public:
  virtual ~record_sink() = default;
  virtual int put(std::string_view record) = 0;
};

class unit_source final : public record_source {
 public:
  explicit unit_source(unit_state& u) : u_(u) {}
  int next(std::string& record) override { return read_record(u_, record); }

 private:
  unit_state& u_;
};

class unit_sink final : public record_sink {
 public:
  explicit unit_sink(unit_state& u) : u_(u) {}
  int put(std::string_view record) override { return write_record(u_, record); }

 private:
  unit_state& u_;
};

class string_source final : public record_source {
 public:
  explicit string_source(std::string_view s) : s_(s) {}
  int next(std::string& record) override {
    if (done_) return io_end;
    done_ = true;
    record.assign(s_);
    return io_ok;
  }

 private:
  std::string_view s_;
  bool done_ = false;
};

class records_source final : public record_source {
 public:
  explicit records_source(const_char_records r) : r_(r) {}
  int next(std::string& record) override {
    if (next_ >= r_.count) return io_end;
    record.assign(r_.base + static_cast<std::size_t>(next_) * static_cast<std::size_t>(r_.width),
                  static_cast<std::size_t>(r_.width));
    ++next_;
    return io_ok;
  }

 private:
  const_char_records r_;
  int next_ = 0;
};

// A std::string holds one record.
class string_sink final : public record_sink {
 public:
  explicit string_sink(std::string& out) : out_(out) {}
  int put(std::string_view record) override {
    if (used_) return err_record_overflow;
    used_ = true;
    out_.assign(record);
    return io_ok;
  }

 private:
  std::string& out_;
  bool used_ = false;
};

class vector_sink final : public record_sink {
 public:
  explicit vector_sink(std::vector<std::string>& out) : out_(out) { out_.clear(); }
  int put(std::string_view record) override {
    out_.emplace_back(record);
    return io_ok;
  }

 private:
  std::vector<std::string>& out_;
};

class records_sink final : public record_sink {
 public:
  explicit records_sink(char_records r) : r_(r) {}
  int put(std::string_view record) override {
    if (used_ >= r_.count || static_cast<int>(record.size()) > r_.width) return err_record_overflow;
    char* dst = r_.base + static_cast<std::size_t>(used_) * static_cast<std::size_t>(r_.width);
    std::memcpy(dst, record.data(), record.size());
    std::memset(dst + record.size(), ' ', static_cast<std::size_t>(r_.width) - record.size());
    ++used_;
    return io_ok;
  }
  int used() const { return used_; }

 private:
  char_records r_;
  int used_ = 0;
};

// Statement bodies shared by units and internal files.
int formatted_output(std::string_view format, record_sink& sink, item_span items);
int formatted_input(std::string_view format, record_source& source, item_span items);
int list_output(record_sink& sink, item_span items);
int list_input(record_source& source, item_span items);
// The real items filled from one record that holds only plain numbers
// (signs, digits, a point, an E or D exponent) between blanks or single
// commas, and at least as many of them as the items; false, with nothing
// stored, for any other record. list_input takes this path when it can.
bool plain_list_values(const std::string& record, item_span items);

}  // namespace vk::rt::detail
