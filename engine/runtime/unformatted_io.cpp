// Unformatted sequential transfer: one record per statement, the items'
// bytes in order (little-endian machine layout). Integers take 4 or 8
// bytes, reals sizeof(vk::real), logicals a 4-byte word (-1 true, 0 false),
// texts their length (a std::string read takes as many bytes as it holds).
#include <cstring>

#include "engine/runtime/format_io.hpp"
#include "engine/runtime/real_records.hpp"
#include "engine/runtime/unit_io.hpp"

namespace vk::rt {

namespace {

// Copies the in-memory representation as it stands, so the byte order in the record is that of the
// machine.
void append_bytes(std::string& out, const void* p, std::size_t n) {
  out.append(static_cast<const char*>(p), n);
}

// Appends the elements item by item with no type tags, counts or padding between them, so a reader
// has to name the same types and sizes in the same order. An int32 of 5 followed by a true logical
// gives eight bytes: 05 00 00 00 FF FF FF FF.
int encode(item_span items, std::string& out) {
  for (const item& it : items) {
    for (std::size_t i = 0; i < it.count(); ++i) {
      switch (it.type()) {
        case item_type::int32: {
          std::int32_t v = static_cast<std::int32_t>(it.get_int(i));
          append_bytes(out, &v, 4);
          break;
        }
        case item_type::int64: {
          std::int64_t v = it.get_int(i);
          append_bytes(out, &v, 8);
          break;
        }
        case item_type::real: {
          vk::real v = it.get_real(i);
          append_bytes(out, &v, sizeof v);
          break;
        }
        case item_type::logical:
        case item_type::logical_word: {
          std::int32_t v = it.get_logical(i) ? -1 : 0;
          append_bytes(out, &v, 4);
          break;
        }
        default:
          // The length of the text isn't stored; decode takes it from the variable being read
          // into.
          out.append(it.get_chars(i));
          break;
      }
    }
  }
  return io_ok;
}

// Walks the items in the same order as encode, with at as the offset of the next unread byte.
// Running out of bytes gives err_record_overflow, and elements set before that point keep their
// new values. Bytes left over after the last item are ignored.
int decode(std::string_view in, item_span items) {
  std::size_t at = 0;
  auto take = [&](void* p, std::size_t n) {
    // at stays at or below in.size(), so this subtraction cannot wrap, whereas at + n could for a
    // huge n.
    if (in.size() - at < n) return false;
    std::memcpy(p, in.data() + at, n);
    at += n;
    return true;
  };
  for (const item& it : items) {
    for (std::size_t i = 0; i < it.count(); ++i) {
      switch (it.type()) {
        case item_type::int32: {
          std::int32_t v;
          if (!take(&v, 4)) return err_record_overflow;
          it.set_int(i, v);
          break;
        }
        case item_type::int64: {
          std::int64_t v;
          if (!take(&v, 8)) return err_record_overflow;
          it.set_int(i, v);
          break;
        }
        case item_type::real: {
          vk::real v;
          if (!take(&v, sizeof v)) return err_record_overflow;
          it.set_real(i, v);
          break;
        }
        case item_type::logical:
        case item_type::logical_word: {
          std::int32_t v;
          if (!take(&v, 4)) return err_record_overflow;
          // The lowest bit decides, so both -1, as encode writes it, and 1 read as true, while 0
          // and 2 read as false.
          it.set_logical(i, (v & 1) != 0);
          break;
        }
        default: {
          // The current length of the text sets how many bytes it takes; an empty std::string
          // takes none and stays empty.
          std::size_t n = it.get_chars(i).size();
          if (in.size() - at < n) return err_record_overflow;
          it.set_chars(i, in.substr(at, n));
          at += n;
        }
      }
    }
  }
  return io_ok;
}

}  // namespace

// Builds the payload in memory first, because the length word in front of it must be known before
// the data goes out.
int write_unformatted(int unit, item_span items) {
  try {
    int rc;
    detail::unit_state* u = detail::find_unit(unit, rc);
    if (!u) return rc;
    if (u->formatted) return err_wrong_form;
    std::string payload;
    encode(items, payload);
    return detail::write_binary_record(*u, payload);
  } catch (...) {
    return err_internal;
  }
}
int write_unformatted(int unit, item_list items) {
  return write_unformatted(unit, item_span(items.begin(), items.size()));
}

int read_unformatted(int unit, item_span items) {
  try {
    // Checked before the unit is touched, so a refused statement doesn't consume a record. Items
    // without elements pass, as nothing would be stored in them.
    for (const item& it : items)
      if (!it.writable() && it.count() > 0) return err_not_writable_item;
    int rc;
    detail::unit_state* u = detail::find_unit(unit, rc);
    if (!u) return rc;
    if (u->formatted) return err_wrong_form;
    std::string payload;
    if (int r = detail::read_binary_record(*u, payload)) return r;
    return decode(payload, items);
  } catch (...) {
    return err_internal;
  }
}
int read_unformatted(int unit, item_list items) {
  return read_unformatted(unit, item_span(items.begin(), items.size()));
}

// Writes both spans as one record straight from the caller's memory, without the copy that encode
// makes. The bytes equal those of write_unformatted with the same reals, so either kind of read
// can take them.
int write_real_record(int unit, std::span<const vk::real> first, std::span<const vk::real> second) {
  try {
    int rc;
    detail::unit_state* u = detail::find_unit(unit, rc);
    if (!u) return rc;
    if (u->formatted) return err_wrong_form;
    return detail::write_binary_record(
        *u, std::string_view(reinterpret_cast<const char*>(first.data()), first.size_bytes()),
        std::string_view(reinterpret_cast<const char*>(second.data()), second.size_bytes()));
  } catch (...) {
    return err_internal;
  }
}

int write_real_record(int unit, std::span<const vk::real> values) {
  return write_real_record(unit, values, {});
}

// Reads directly into the caller's array. A longer record loses its tail without an error; a
// shorter one fills the front of the array and gives err_record_overflow.
int read_real_record(int unit, std::span<vk::real> values) {
  try {
    int rc;
    detail::unit_state* u = detail::find_unit(unit, rc);
    if (!u) return rc;
    if (u->formatted) return err_wrong_form;
    return detail::read_binary_record_into(*u, values.data(), values.size_bytes());
  } catch (...) {
    return err_internal;
  }
}

}  // namespace vk::rt
