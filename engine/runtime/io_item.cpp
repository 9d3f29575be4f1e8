/*
 * Reads and stores single elements of an I/O list entry, choosing the C++ type by the entry's type
 * tag. The getters go through data(), which picks the entry's own value, the variable or the
 * constant. The setters write through ptr_ alone, which is null for values and constants, so
 * writable() must hold first. A type that does not fit yields zero, false or empty text, or stores
 * nothing. Indexes are not checked against count().
 */
#include "engine/runtime/io_item.hpp"

#include <algorithm>
#include <cstring>

namespace vk::rt {

std::int64_t item::get_int(std::size_t i) const {
  const void* p = data();
  switch (type_) {
    case item_type::int32:
      return static_cast<const std::int32_t*>(p)[i];
    case item_type::int64:
      return static_cast<const std::int64_t*>(p)[i];
    default:
      return 0;
  }
}

vk::real item::get_real(std::size_t i) const {
  return type_ == item_type::real ? static_cast<const vk::real*>(data())[i] : vk::real(0);
}

bool item::get_logical(std::size_t i) const {
  const void* p = data();
  if (type_ == item_type::logical) return static_cast<const bool*>(p)[i];
  // The lowest bit decides: -1 and 1 are true, 2 is false.
  if (type_ == item_type::logical_word) return (static_cast<const std::int32_t*>(p)[i] & 1) != 0;
  return false;
}

std::string_view item::get_chars(std::size_t i) const {
  if (type_ == item_type::chars) return {static_cast<const char*>(data()) + i * len_, len_};
  if (type_ == item_type::string) return static_cast<const std::string*>(data())[i];
  return {};
}

void item::set_int(std::size_t i, std::int64_t v) const {
  if (type_ == item_type::int32)
    static_cast<std::int32_t*>(ptr_)[i] = static_cast<std::int32_t>(v);
  else if (type_ == item_type::int64)
    static_cast<std::int64_t*>(ptr_)[i] = v;
}

void item::set_real(std::size_t i, vk::real v) const {
  if (type_ == item_type::real) static_cast<vk::real*>(ptr_)[i] = v;
}

void item::set_logical(std::size_t i, bool v) const {
  if (type_ == item_type::logical)
    static_cast<bool*>(ptr_)[i] = v;
  else if (type_ == item_type::logical_word)
    static_cast<std::int32_t*>(ptr_)[i] = v ? -1 : 0;
}

void item::set_chars(std::size_t i, std::string_view v) const {
  if (type_ == item_type::string) {
    static_cast<std::string*>(ptr_)[i].assign(v);
  } else if (type_ == item_type::chars) {
    char* dst = static_cast<char*>(ptr_) + i * len_;
    std::size_t n = std::min(v.size(), len_);
    // An empty view may have a null data pointer, which memcpy must not be given even for length
    // 0.
    if (n) std::memcpy(dst, v.data(), n);
    if (len_ > n) std::memset(dst + n, ' ', len_ - n);
  }
}

}  // namespace vk::rt
