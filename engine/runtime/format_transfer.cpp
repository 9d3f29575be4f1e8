// Formatted data transfer: walks the parsed format alongside the I/O list,
// one record at a time.
#include <vector>

#include "engine/runtime/edit.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/format_parse.hpp"
#include "engine/runtime/record_channel.hpp"

namespace vk::rt {

namespace detail {

namespace {

// One open group: begin is the index of its group_begin token, left the passes still to run, the
// current one included.
struct walk_frame {
  std::size_t begin;
  int left;
};

// The buffers of a statement, kept by the thread between statements so that
// writing or reading many records allocates nothing once they have grown. A
// statement begun while another holds them has buffers of its own.
struct walk_buffers {
  std::string rec, pad, text;
  std::vector<walk_frame> stack;
  bool busy = false;
};

walk_buffers& thread_walk_buffers() {
  thread_local walk_buffers b;
  return b;
}

// Runs one statement in one direction: sink_ is set for output, source_ for input, and the other
// is null. next_data and finish share pc_, the next token, and rep_left_, the unused repeats of
// token cur_. rec_ is the current record and pos_ the zero-based column in it. The format, sink
// and source are not owned and must outlive the walker.
class format_walker {
 public:
  format_walker(const parsed_format& f, record_sink* sink, record_source* source)
      : f_(f), sink_(sink), source_(source) {
    walk_buffers& b = thread_walk_buffers();
    if (!b.busy) {
      b.busy = true;
      borrowed_ = true;
      // Takes over the thread's grown buffers without copying; they still hold the previous
      // statement's text, hence the clearing that follows.
      swap_buffers(b);
      rec_.clear();
      pad_.clear();
      text_.clear();
      stack_.clear();
    }
  }
  // Gives the buffers back, also when an exception unwinds the statement. Without this, busy would
  // stay set and later statements on the thread would allocate their own.
  ~format_walker() {
    if (!borrowed_) return;
    walk_buffers& b = thread_walk_buffers();
    swap_buffers(b);
    b.busy = false;
  }
  format_walker(const format_walker&) = delete;
  format_walker& operator=(const format_walker&) = delete;

  // Matches each element with one data descriptor, then puts the last record, which new_record has
  // not written. With (1X,A,F10.4) and the single item X= the record is a blank and X=, as finish
  // stops at F10.4. An empty list still puts a record.
  int output(item_span items) {
    for (const item& it : items) {
      for (std::size_t i = 0; i < it.count(); ++i) {
        const fmt_token* t = nullptr;
        if (int rc = next_data(t)) return rc;
        if (int rc = put_item(*t, it, i)) return rc;
      }
    }
    if (int rc = finish()) return rc;
    return sink_->put(rec_);
  }

  int input(item_span items) {
    // Checked before a record is fetched, so a list holding a read-only value consumes no input.
    // Past this point a record is read even for an empty list, and an error leaves the elements
    // already stored as they are.
    for (const item& it : items)
      if (!it.writable() && it.count() > 0) return err_not_writable_item;
    if (int rc = source_->next(rec_)) return rc;
    for (const item& it : items) {
      for (std::size_t i = 0; i < it.count(); ++i) {
        const fmt_token* t = nullptr;
        if (int rc = next_data(t)) return rc;
        if (int rc = get_item(*t, it, i)) return rc;
      }
    }
    return finish();
  }

 private:
  // Advances to the next data edit descriptor, performing the control and
  // character descriptors on the way and reverting at the end of the format.
  // Opens or closes a group of the format; false for any other token.
  bool step_group(const fmt_token& t) {
    if (t.op == fmt_op::group_begin) {
      stack_.push_back({pc_, t.repeat});
      ++pc_;
      return true;
    }
    if (t.op == fmt_op::group_end) {
      end_group();
      return true;
    }
    return false;
  }

  // For (I3,2(F5.1)) the fourth element runs into format_end, starts a new record and resumes at
  // the group, so it opens record 2 with F5.1.
  int next_data(const fmt_token*& tok) {
    // 3I5 is returned once by the loop below, which sets rep_left_ to 2, and twice from here.
    if (rep_left_ > 0) {
      --rep_left_;
      tok = &f_.tokens[cur_];
      return io_ok;
    }
    for (;;) {
      const fmt_token& t = f_.tokens[pc_];
      if (step_group(t)) continue;
      switch (t.op) {
        case fmt_op::format_end:
          // With no data descriptor since the last reversion, another pass would find none either
          // and the loop would not end.
          if (!data_since_revert_) return err_format_no_data;
          data_since_revert_ = false;
          if (int rc = new_record()) return rc;
          // modes_ is not reset, so a scale factor set before the reversion still applies after
          // it.
          stack_.clear();
          pc_ = f_.revert;
          break;
        case fmt_op::colon:
          ++pc_;
          break;
        default:
          if (is_data(t.op)) {
            cur_ = pc_++;
            rep_left_ = t.repeat - 1;
            data_since_revert_ = true;
            tok = &t;
            return io_ok;
          }
          if (int rc = control(t)) return rc;
          ++pc_;
      }
    }
  }

  // After the last item: continues up to the next data descriptor, a colon
  // or the end of the format.
  int finish() {
    // Pending repeats mean the next descriptor is a data one. The walk below does not revert, so
    // no extra record starts. For items a and b, (3(A,',')) gives a,b and a trailing comma, while
    // (3(A,:,',')) stops at the colon and gives a,b alone.
    if (rep_left_ > 0) return io_ok;
    for (;;) {
      const fmt_token& t = f_.tokens[pc_];
      if (step_group(t)) continue;
      switch (t.op) {
        case fmt_op::format_end:
        case fmt_op::colon:
          return io_ok;
        default:
          if (is_data(t.op)) return io_ok;
          if (int rc = control(t)) return rc;
          ++pc_;
      }
    }
  }

  // left counts the current pass: for a repeat of 3 it falls to 2, then 1, each time going back to
  // the token after group_begin; at 0 the frame is popped.
  void end_group() {
    if (!stack_.empty() && --stack_.back().left > 0) {
      pc_ = stack_.back().begin + 1;
    } else {
      if (!stack_.empty()) stack_.pop_back();
      ++pc_;
    }
  }

  int control(const fmt_token& t) {
    switch (t.op) {
      case fmt_op::literal:
        if (!sink_) return err_format_item;
        place(t.text);
        return io_ok;
      case fmt_op::X:
      case fmt_op::TR:
        // Moves change pos_ alone; place adds blanks once something is written further on. So
        // (A,5X) puts no trailing blanks in the record.
        pos_ += static_cast<std::size_t>(t.n);
        return io_ok;
      case fmt_op::T:
        // The parser refuses T0, so this is not negative: T5 gives pos_ 4.
        pos_ = static_cast<std::size_t>(t.n - 1);
        return io_ok;
      case fmt_op::TL:
        // pos_ is unsigned, so a move past the start is caught before the subtraction: TL10 at
        // pos_ 4 gives 0.
        pos_ = static_cast<std::size_t>(t.n) > pos_ ? 0 : pos_ - static_cast<std::size_t>(t.n);
        return io_ok;
      case fmt_op::slash:
        // The first pass ends the current record, so on output 2/ after some text also adds one
        // empty record.
        for (int r = 0; r < t.repeat; ++r)
          if (int rc = new_record()) return rc;
        return io_ok;
      case fmt_op::scale:
        modes_.scale = t.n;
        return io_ok;
      case fmt_op::BN:
        modes_.blank_zero = false;
        return io_ok;
      case fmt_op::BZ:
        modes_.blank_zero = true;
        return io_ok;
      case fmt_op::SP:
        modes_.sign_plus = true;
        return io_ok;
      case fmt_op::SS:
      case fmt_op::S:
        modes_.sign_plus = false;
        return io_ok;
      default:
        return io_ok;
    }
  }

  int new_record() {
    pos_ = 0;
    if (sink_) {
      int rc = sink_->put(rec_);
      rec_.clear();
      return rc;
    }
    return source_->next(rec_);
  }

  // Output: text at the current position, over what a T moved back across.
  void place(std::string_view text) {
    if (pos_ > rec_.size()) rec_.resize(pos_, ' ');
    // With ABCDE in rec_ and pos_ 2, placing XYZW replaces the 3 characters CDE with all 4 new
    // ones: ABXYZW. A shorter text leaves the rest of the record in place.
    std::size_t overlap = std::min(text.size(), rec_.size() - pos_);
    rec_.replace(pos_, overlap, text);
    pos_ += text.size();
  }

  // Input: w characters from the current position, blank-padded.
  std::string_view field(std::size_t w) {
    // The view returned refers to rec_ or pad_, so it must be used before the next field or
    // record. pos_ moves by w even beyond the record's end: a record 12 read with width 5 gives 12
    // and three blanks.
    std::size_t p = pos_;
    pos_ += w;
    if (p + w <= rec_.size()) return std::string_view(rec_).substr(p, w);
    pad_.assign(w, ' ');
    if (p < rec_.size()) pad_.replace(0, rec_.size() - p, rec_, p, rec_.size() - p);
    return pad_;
  }

  int put_item(const fmt_token& t, const item& it, std::size_t i) {
    std::string& out = text_;
    int rc;
    switch (it.type()) {
      case item_type::int32:
      case item_type::int64: {
        std::int64_t v = it.get_int(i);
        // get_int widens to 64 bits. For Z the copied sign bits are dropped, so an int32 of -1 is
        // passed on as 4294967295.
        if (t.op == fmt_op::Z && it.type() == item_type::int32)
          v = static_cast<std::int64_t>(static_cast<std::uint32_t>(v));
        rc = edit_integer(v, t, modes_, out);
        break;
      }
      case item_type::real:
        rc = edit_real(it.get_real(i), t, modes_, out);
        break;
      case item_type::logical:
      case item_type::logical_word:
        rc = edit_logical(it.get_logical(i), t, out);
        break;
      default:
        rc = edit_chars(it.get_chars(i), t, out);
        break;
    }
    if (rc) return rc;
    place(out);
    return io_ok;
  }

  int get_item(const fmt_token& t, const item& it, std::size_t i) {
    // I0 and F0.d parse, but they name no number of columns to read.
    if (t.w == 0) return err_format_item;
    switch (it.type()) {
      case item_type::int32:
      case item_type::int64: {
        if (t.op != fmt_op::I && t.op != fmt_op::G) return err_format_item;
        std::int64_t v;
        if (int rc = read_integer(field(static_cast<std::size_t>(t.w)), modes_, v)) return rc;
        // Tested here because set_int narrows without a check.
        if (it.type() == item_type::int32 && (v < INT32_MIN || v > INT32_MAX))
          return err_bad_integer;
        it.set_int(i, v);
        return io_ok;
      }
      case item_type::real: {
        if (t.op != fmt_op::F && t.op != fmt_op::E && t.op != fmt_op::D && t.op != fmt_op::G &&
            t.op != fmt_op::ES)
          return err_format_item;
        vk::real v;
        int d = t.d < 0 ? 0 : t.d;
        if (int rc = read_real(field(static_cast<std::size_t>(t.w)), d, modes_, v)) return rc;
        it.set_real(i, v);
        return io_ok;
      }
      case item_type::logical:
      case item_type::logical_word: {
        if (t.op != fmt_op::L && t.op != fmt_op::G) return err_format_item;
        bool v;
        if (int rc = read_logical(field(static_cast<std::size_t>(t.w)), v)) return rc;
        it.set_logical(i, v);
        return io_ok;
      }
      default: {
        if (t.op != fmt_op::A && t.op != fmt_op::G) return err_format_item;
        if (it.type() == item_type::string) {
          // Without a width a string takes the rest of the record, which is empty once pos_ is at
          // or past the end.
          std::size_t w = t.w >= 0 ? static_cast<std::size_t>(t.w)
                                   : (pos_ < rec_.size() ? rec_.size() - pos_ : 0);
          it.set_chars(i, field(w));
          return io_ok;
        }
        std::size_t len = it.char_len();
        // Without a width the variable's length is used. A6 over ABCDEF into 4 characters stores
        // CDEF; A2 into 4 stores two characters, and set_chars adds two blanks.
        std::size_t w = t.w >= 0 ? static_cast<std::size_t>(t.w) : len;
        std::string_view f = field(w);
        // A field wider than the variable keeps its rightmost characters.
        it.set_chars(i, w > len ? f.substr(w - len) : f);
        return io_ok;
      }
    }
  }

  using frame = walk_frame;

  void swap_buffers(walk_buffers& b) {
    rec_.swap(b.rec);
    pad_.swap(b.pad);
    text_.swap(b.text);
    stack_.swap(b.stack);
  }

  const parsed_format& f_;
  record_sink* sink_;
  record_source* source_;
  std::size_t pc_ = 0;
  std::size_t cur_ = 0;
  int rep_left_ = 0;
  bool data_since_revert_ = false;
  std::vector<frame> stack_;
  edit_modes modes_;
  std::string rec_;
  std::size_t pos_ = 0;
  std::string pad_;
  std::string text_;
  bool borrowed_ = false;
};

}  // namespace

int formatted_output(std::string_view format, record_sink& sink, item_span items) {
  // Declared before the walker and so destroyed after it, which keeps the format alive while the
  // walker refers to it.
  auto f = get_format(format);
  if (!f) return err_format_syntax;
  format_walker w(*f, &sink, nullptr);
  return w.output(items);
}

int formatted_input(std::string_view format, record_source& source, item_span items) {
  auto f = get_format(format);
  if (!f) return err_format_syntax;
  format_walker w(*f, nullptr, &source);
  return w.input(items);
}

}  // namespace detail

namespace {

template <class Body>
int on_unit(int unit, bool formatted, Body body) {
  try {
    int rc;
    detail::unit_state* u = detail::find_unit(unit, rc);
    if (!u) return rc;
    if (u->formatted != formatted) return err_wrong_form;
    rc = body(*u);
    // Called whether or not body returned an error code.
    detail::end_statement(*u);
    return rc;
  } catch (...) {
    return err_internal;
  }
}

// Turns an exception into an error code for the calls that use no numbered unit, since they must
// not throw.
template <class Body>
int guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return err_internal;
  }
}

}  // namespace

int write(int unit, std::string_view format, item_span items) {
  return on_unit(unit, true, [&](detail::unit_state& u) {
    detail::unit_sink sink(u);
    return detail::formatted_output(format, sink, items);
  });
}

int read(int unit, std::string_view format, item_span items) {
  return on_unit(unit, true, [&](detail::unit_state& u) {
    detail::unit_source source(u);
    return detail::formatted_input(format, source, items);
  });
}

int write(int unit, std::string_view format, item_list items) {
  // The list's array lives until the caller's full expression ends, so the span stays valid for
  // the whole transfer. The other item_list overloads rely on the same.
  return write(unit, format, item_span(items.begin(), items.size()));
}
int read(int unit, std::string_view format, item_list items) {
  return read(unit, format, item_span(items.begin(), items.size()));
}

int write(std::string& out, std::string_view format, item_span items) {
  return guarded([&] {
    detail::string_sink sink(out);
    return detail::formatted_output(format, sink, items);
  });
}
int write(std::string& out, std::string_view format, item_list items) {
  return write(out, format, item_span(items.begin(), items.size()));
}

int write(std::vector<std::string>& out, std::string_view format, item_span items) {
  return guarded([&] {
    detail::vector_sink sink(out);
    return detail::formatted_output(format, sink, items);
  });
}
int write(std::vector<std::string>& out, std::string_view format, item_list items) {
  return write(out, format, item_span(items.begin(), items.size()));
}

int write(char_records out, std::string_view format, item_span items, int* written) {
  return guarded([&] {
    detail::records_sink sink(out);
    int rc = detail::formatted_output(format, sink, items);
    // Set before rc is returned, so the count is also filled in when the transfer gives an error
    // code.
    if (written) *written = sink.used();
    return rc;
  });
}
int write(char_records out, std::string_view format, item_list items, int* written) {
  return write(out, format, item_span(items.begin(), items.size()), written);
}

int read(std::string_view in, std::string_view format, item_span items) {
  return guarded([&] {
    detail::string_source source(in);
    return detail::formatted_input(format, source, items);
  });
}
int read(std::string_view in, std::string_view format, item_list items) {
  return read(in, format, item_span(items.begin(), items.size()));
}

int read(const_char_records in, std::string_view format, item_span items) {
  return guarded([&] {
    detail::records_source source(in);
    return detail::formatted_input(format, source, items);
  });
}
int read(const_char_records in, std::string_view format, item_list items) {
  return read(in, format, item_span(items.begin(), items.size()));
}

int check_format(std::string_view format) {
  // Goes through the cache, so a valid text checked here is normally already parsed when a
  // transfer first uses it.
  return guarded([&] { return detail::get_format(format) ? io_ok : err_format_syntax; });
}

}  // namespace vk::rt
