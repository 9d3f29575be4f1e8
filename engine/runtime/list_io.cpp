// List-directed transfer. Output: one leading blank, items separated by one
// blank (adjacent texts are not separated), reals with enough digits to
// read back exactly. Input: values separated by blanks, commas or record
// ends; a slash ends the statement; null values leave items unchanged;
// r*v and r* repeat a value or a null.
#include <cctype>

#include "engine/core/real_format.hpp"
#include "engine/runtime/edit.hpp"
#include "engine/runtime/record_channel.hpp"

namespace vk::rt {

namespace detail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

struct list_value {
  enum kind_t { value, null, slash } kind = value;
  std::string text;
  bool quoted = false;
};

class list_reader {
 public:
  explicit list_reader(record_source& src) : src_(src) {}

  int start() { return src_.next(rec_); }

  // Next value for one list item: a value, a null, or the slash that ends
  // the statement.
  int next(list_value& v) {
    if (repeat_left_ > 0) {
      --repeat_left_;
      v = repeated_;
      return io_ok;
    }
    if (slash_seen_) {
      v.kind = list_value::slash;
      return io_ok;
    }
    // Blanks and record ends before the value.
    for (;;) {
      while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
      if (pos_ < rec_.size()) break;
      if (int rc = src_.next(rec_)) return rc;
      pos_ = 0;
    }
    char c = rec_[pos_];
    if (c == ',') {
      // A comma where a value should begin: a null value.
      ++pos_;
      v.kind = list_value::null;
      return io_ok;
    }
    if (c == '/') {
      slash_seen_ = true;
      v.kind = list_value::slash;
      return io_ok;
    }
    // Repeat count r*.
    std::size_t p = pos_;
    while (p < rec_.size() && std::isdigit(static_cast<unsigned char>(rec_[p]))) ++p;
    if (p > pos_ && p < rec_.size() && rec_[p] == '*') {
      long r = 0;
      for (std::size_t k = pos_; k < p; ++k) r = std::min(r * 10 + (rec_[k] - '0'), 1000000000L);
      if (r <= 0) return err_bad_list_value;
      pos_ = p + 1;
      list_value one;
      if (pos_ >= rec_.size() || is_blank(rec_[pos_]) || rec_[pos_] == ',' || rec_[pos_] == '/') {
        one.kind = list_value::null;
      } else if (int rc = read_value(one)) {
        return rc;
      }
      eat_separator();
      repeated_ = one;
      repeat_left_ = r - 1;
      v = one;
      return io_ok;
    }
    if (int rc = read_value(v)) return rc;
    eat_separator();
    return io_ok;
  }

 private:
  int read_value(list_value& v) {
    v.kind = list_value::value;
    v.text.clear();
    v.quoted = false;
    char c = rec_[pos_];
    if (c == '\'' || c == '"') {
      // Quoted text: doubled quotes stand for one; it may go on over record ends.
      v.quoted = true;
      ++pos_;
      for (;;) {
        if (pos_ >= rec_.size()) {
          if (int rc = src_.next(rec_)) return rc == io_end ? err_bad_list_value : rc;
          pos_ = 0;
          continue;
        }
        char ch = rec_[pos_++];
        if (ch == c) {
          if (pos_ < rec_.size() && rec_[pos_] == c) {
            v.text += c;
            ++pos_;
            continue;
          }
          break;
        }
        v.text += ch;
      }
      return io_ok;
    }
    std::size_t b = pos_;
    while (pos_ < rec_.size() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/')
      ++pos_;
    v.text.assign(rec_, b, pos_ - b);
    return io_ok;
  }

  // The separator after a value: blanks, then at most one comma, or a slash.
  void eat_separator() {
    while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
    if (pos_ < rec_.size()) {
      if (rec_[pos_] == ',')
        ++pos_;
      else if (rec_[pos_] == '/')
        slash_seen_ = true;
    }
  }

  record_source& src_;
  std::string rec_;
  std::size_t pos_ = 0;
  bool slash_seen_ = false;
  long repeat_left_ = 0;
  list_value repeated_;
};

int store(const list_value& v, const item& it, std::size_t i) {
  const std::string& s = v.text;
  switch (it.type()) {
    case item_type::int32:
    case item_type::int64: {
      if (v.quoted || s.empty()) return err_bad_list_value;
      edit_modes m;
      std::int64_t n;
      if (s.find_first_of(" \t") != std::string::npos || read_integer(s, m, n) != io_ok)
        return err_bad_list_value;
      if (it.type() == item_type::int32 && (n < INT32_MIN || n > INT32_MAX))
        return err_bad_list_value;
      it.set_int(i, n);
      return io_ok;
    }
    case item_type::real: {
      if (v.quoted) return err_bad_list_value;
      vk::real x;
      std::size_t used = 0;
      if (!parse_real(s, x, &used) || used != s.size()) return err_bad_list_value;
      it.set_real(i, x);
      return io_ok;
    }
    case item_type::logical:
    case item_type::logical_word: {
      bool b;
      if (v.quoted || read_logical(s, b) != io_ok) return err_bad_list_value;
      it.set_logical(i, b);
      return io_ok;
    }
    default:
      it.set_chars(i, s);
      return io_ok;
  }
}

}  // namespace

int list_output(record_sink& sink, item_span items) {
  std::string rec = " ";
  bool first = true;
  bool last_text = false;
  for (const item& it : items) {
    for (std::size_t i = 0; i < it.count(); ++i) {
      bool text = it.is_text();
      if (!first && !(text && last_text)) rec += ' ';
      first = false;
      last_text = text;
      switch (it.type()) {
        case item_type::int32:
        case item_type::int64:
          rec += std::to_string(it.get_int(i));
          break;
        case item_type::real:
          rec += list_real_text(it.get_real(i));
          break;
        case item_type::logical:
        case item_type::logical_word:
          rec += it.get_logical(i) ? 'T' : 'F';
          break;
        default:
          rec += it.get_chars(i);
          break;
      }
    }
  }
  return sink.put(rec);
}

int list_input(record_source& source, item_span items) {
  for (const item& it : items)
    if (!it.writable() && it.count() > 0) return err_not_writable_item;
  list_reader r(source);
  if (int rc = r.start()) return rc;
  for (const item& it : items) {
    for (std::size_t i = 0; i < it.count(); ++i) {
      list_value v;
      if (int rc = r.next(v)) return rc;
      if (v.kind == list_value::slash) return io_ok;
      if (v.kind == list_value::null) continue;
      if (int rc = store(v, it, i)) return rc;
    }
  }
  return io_ok;
}

}  // namespace detail

namespace {

template <class Body>
int on_unit(int unit, Body body) {
  try {
    int rc;
    detail::unit_state* u = detail::find_unit(unit, rc);
    if (!u) return rc;
    if (!u->formatted) return err_wrong_form;
    rc = body(*u);
    detail::end_statement(*u);
    return rc;
  } catch (...) {
    return err_internal;
  }
}

}  // namespace

int write_list(int unit, item_span items) {
  return on_unit(unit, [&](detail::unit_state& u) {
    detail::unit_sink sink(u);
    return detail::list_output(sink, items);
  });
}
int write_list(int unit, item_list items) {
  return write_list(unit, item_span(items.begin(), items.size()));
}

int read_list(int unit, item_span items) {
  return on_unit(unit, [&](detail::unit_state& u) {
    detail::unit_source source(u);
    return detail::list_input(source, items);
  });
}
int read_list(int unit, item_list items) {
  return read_list(unit, item_span(items.begin(), items.size()));
}

int write_list(std::string& out, item_span items) {
  try {
    detail::string_sink sink(out);
    return detail::list_output(sink, items);
  } catch (...) {
    return err_internal;
  }
}
int write_list(std::string& out, item_list items) {
  return write_list(out, item_span(items.begin(), items.size()));
}

int read_list(std::string_view in, item_span items) {
  try {
    detail::string_source source(in);
    return detail::list_input(source, items);
  } catch (...) {
    return err_internal;
  }
}
int read_list(std::string_view in, item_list items) {
  return read_list(in, item_span(items.begin(), items.size()));
}

int read_list(const_char_records in, item_span items) {
  try {
    detail::records_source source(in);
    return detail::list_input(source, items);
  } catch (...) {
    return err_internal;
  }
}
int read_list(const_char_records in, item_list items) {
  return read_list(in, item_span(items.begin(), items.size()));
}

}  // namespace vk::rt
