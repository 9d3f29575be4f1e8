// One entry of an I/O list: a variable to read into or write from, or a
// value to write. Built implicitly from the engine's own types:
//
//   int n; vk::real x; std::string name; char field[8];
//   {item(n), item(x), item(name), item(field), item("TEXT"), item(2 * x)}
//
// Non-const lvalues (int, long, long long, vk::real, bool, std::string,
// char arrays) are variables: a read stores into them. Everything else is a
// value that can only be written. Arrays are spans of these types; each
// element is one list item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::rt {

enum class item_type : unsigned char {
  int32,         // std::int32_t
  int64,         // std::int64_t
  real,          // vk::real
  logical,       // bool
  logical_word,  // 32-bit word: -1 true, 0 false, tested on its lowest bit
  chars,         // fixed-length character field(s), blank-padded
  string,        // std::string, length set by what is read
};

template <class T>
concept io_scalar_value = (std::is_arithmetic_v<T> ||
                           std::is_same_v<T, vk::real>)&&!std::is_same_v<T, char> &&
                          !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char>;

class item {
 public:
  // Variables (read or write).
  item(std::int32_t& v) : type_(item_type::int32), writable_(true), ptr_(&v) {}
  item(long& v) : item(static_cast<void*>(&v), sizeof(long)) {}
  item(long long& v) : item(static_cast<void*>(&v), sizeof(long long)) {}
  item(vk::real& v) : type_(item_type::real), writable_(true), ptr_(&v) {}
  item(bool& v) : type_(item_type::logical), writable_(true), ptr_(&v) {}
  item(std::string& s) : type_(item_type::string), writable_(true), ptr_(&s) {}
  item(char* field, std::size_t len)
      : type_(item_type::chars), writable_(true), ptr_(field), len_(len) {}
  template <std::size_t N>
  item(char (&field)[N]) : item(field, N) {}
  // N character fields of width len, one after the other.
  item(char* fields, std::size_t len, std::size_t count)
      : type_(item_type::chars), writable_(true), ptr_(fields), count_(count), len_(len) {}

  // Arrays.
  item(std::span<std::int32_t> a)
      : type_(item_type::int32), writable_(true), ptr_(a.data()), count_(a.size()) {}
  item(std::span<const std::int32_t> a)
      : type_(item_type::int32), cptr_(a.data()), count_(a.size()) {}
  item(std::span<std::int64_t> a)
      : type_(item_type::int64), writable_(true), ptr_(a.data()), count_(a.size()) {}
  item(std::span<const std::int64_t> a)
      : type_(item_type::int64), cptr_(a.data()), count_(a.size()) {}
  item(std::span<vk::real> a)
      : type_(item_type::real), writable_(true), ptr_(a.data()), count_(a.size()) {}
  item(std::span<const vk::real> a) : type_(item_type::real), cptr_(a.data()), count_(a.size()) {}
  item(std::vector<std::string>& a)
      : type_(item_type::string), writable_(true), ptr_(a.data()), count_(a.size()) {}
  item(const std::vector<std::string>& a)
      : type_(item_type::string), cptr_(a.data()), count_(a.size()) {}
  item(std::vector<std::int32_t>& a) : item(std::span<std::int32_t>(a)) {}
  item(const std::vector<std::int32_t>& a) : item(std::span<const std::int32_t>(a)) {}
  item(std::vector<vk::real>& a) : item(std::span<vk::real>(a)) {}
  item(const std::vector<vk::real>& a) : item(std::span<const vk::real>(a)) {}

  // Values (write only).
  template <io_scalar_value T>
  item(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      type_ = item_type::logical;
      value_.b = v;
    } else if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, vk::real>) {
      type_ = item_type::real;
      value_.r = static_cast<vk::real>(v);
    } else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      type_ = item_type::int32;
      value_.i32 = static_cast<std::int32_t>(v);
    } else {
      type_ = item_type::int64;
      value_.i64 = static_cast<std::int64_t>(v);
    }
    by_value_ = true;
  }
  // NUL-terminated text. A template, so that arrays go to the overload below.
  template <class P>
  requires std::is_same_v<P, const char*> || std::is_same_v<P, char*> item(P text)
      : type_(item_type::chars), cptr_(text), len_(std::char_traits<char>::length(text)) {}
  // A literal or a constant character array: up to its first NUL, or all N
  // characters when it has none (a fixed field is not NUL-terminated).
  template <std::size_t N>
  item(const char (&text)[N]) : type_(item_type::chars), cptr_(text), len_(N) {
    for (std::size_t i = 0; i < N; ++i) {
      if (text[i] == '\0') {
        len_ = i;
        break;
      }
    }
  }
  item(const char* text, std::size_t len) : type_(item_type::chars), cptr_(text), len_(len) {}
  item(std::string_view text) : type_(item_type::chars), cptr_(text.data()), len_(text.size()) {}
  item(const std::string& s) : item(std::string_view(s)) {}

  // A 32-bit logical word of the engine (-1 true, 0 false) or an array of them.
  static item logical_word(std::int32_t& w) { return item(item_type::logical_word, &w, 1); }
  static item logical_words(std::span<std::int32_t> w) {
    return item(item_type::logical_word, w.data(), w.size());
  }

  // ---- access for the I/O layer ----
  item_type type() const { return type_; }
  bool writable() const { return writable_; }
  std::size_t count() const { return count_; }
  std::size_t char_len() const { return len_; }
  std::int64_t get_int(std::size_t i) const;
  vk::real get_real(std::size_t i) const;
  bool get_logical(std::size_t i) const;
  std::string_view get_chars(std::size_t i) const;
  void set_int(std::size_t i, std::int64_t v) const;
  void set_real(std::size_t i, vk::real v) const;
  void set_logical(std::size_t i, bool v) const;
  // Stores text into element i: a field takes it blank-padded or cut, a
  // string takes it as it is.
  void set_chars(std::size_t i, std::string_view v) const;
  bool is_integer() const { return type_ == item_type::int32 || type_ == item_type::int64; }
  bool is_logical() const {
    return type_ == item_type::logical || type_ == item_type::logical_word;
  }
  bool is_text() const { return type_ == item_type::chars || type_ == item_type::string; }

 private:
  item(void* p, std::size_t size)
      : type_(size == 4 ? item_type::int32 : item_type::int64), writable_(true), ptr_(p) {}
  item(item_type t, void* p, std::size_t n) : type_(t), writable_(true), ptr_(p), count_(n) {}
  const void* data() const {
    return by_value_ ? static_cast<const void*>(&value_) : (writable_ ? ptr_ : cptr_);
  }

  item_type type_ = item_type::int32;
  bool writable_ = false;
  bool by_value_ = false;
  void* ptr_ = nullptr;
  const void* cptr_ = nullptr;
  std::size_t count_ = 1;
  std::size_t len_ = 0;
  union value {
    std::int32_t i32;
    std::int64_t i64;
    vk::real r;
    bool b;
    value() : i64(0) {}
  } value_;
};

// An I/O list: written inline as {item(a), item(b)} or passed as a span.
using item_span = std::span<const item>;

}  // namespace vk::rt
