#include "engine/estimation/data_matrix.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <span>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/large_pages.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/dataio/sample_check.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/real_records.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/variables.hpp"

namespace vk::est {

void data_matrix::block_free::operator()(real* p) const { std::free(p); }

namespace {

// XXIT codes of a failed read of the scratch file.
constexpr std::int32_t stop_read_error = 20, stop_empty_file = 30;

}  // namespace

int open_scratch(std::int32_t& unit_word, const char* name, int spare) {
  const std::string path = private_temp_file(name);
  int unit = unit_word < 0 ? -unit_word : unit_word;
  if (unit == 0) unit = spare;
  rt::inquiry q;
  if (rt::inquire(unit, q) == rt::io_ok && q.opened && q.name != path) unit = spare;
  if (!rt::is_open(unit) || rt::inquire(unit, q) != rt::io_ok || q.name != path) {
    rt::open_options o;
    o.form = rt::file_form::unformatted;
    o.status = rt::file_status::unknown;
    if (rt::open(unit, path, o) != rt::io_ok) return 0;
  }
  unit_word = unit;
  if (rt::rewind(unit) != rt::io_ok) return 0;
  return unit;
}

bool check_sample(const std::vector<std::int32_t>& list) {
  if (DATCOM.MAXOB < DATCOM.IEND) DATCOM.MAXOB = DATCOM.IEND;
  CKSMPL(list.data(), static_cast<std::int32_t>(list.size()));
  return !on(OCOM.ODONT);
}

bool skipped_observation(std::int64_t t) {
  if (!(on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) || DATCOM.LSKIP == 0) return false;
  return data_store::skip_flag(static_cast<int>(t)) > 0;
}

sample_rows rows_in_use(const std::vector<list_ref>& cols, std::int64_t mbeg, std::int64_t mend) {
  sample_rows s;
  // Room for every observation of the range up front (most ranges keep
  // most of their rows), within a bound a sparse sample never pays for.
  if (mend >= mbeg)
    reserve_large_pages(s.obs,
                        static_cast<std::size_t>(std::min<std::int64_t>(mend - mbeg + 1, 1 << 25)));
  // Whether rows are skipped, and whether any entry is lagged, is the same
  // for every row.
  const bool skipping =
      (on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) && DATCOM.LSKIP != 0;
  bool lagged = false;
  for (const list_ref& r : cols) lagged = lagged || r.kind == ref_kind::lagged;
  for (std::int64_t t = mbeg; t <= mend; ++t) {
    if (skipping && data_store::skip_flag(static_cast<int>(t)) > 0) continue;
    bool ok = true;
    for (const list_ref& r : cols) {
      if (!lagged) break;
      if (r.kind != ref_kind::lagged) continue;
      real x = 0;
      if (!r.value_at(t, x) || x == XLSCOM.XMISS) {
        ok = false;
        break;
      }
    }
    if (ok)
      s.obs.push_back(static_cast<int>(t));
    else
      ++s.dropped;
  }
  return s;
}

std::int64_t data_matrix::rows_of(int b) const {
  if (b < blocks_) return block_rows_;
  return rows_ - static_cast<std::int64_t>(blocks_ - 1) * block_rows_;
}

void data_matrix::fill_at(const std::vector<list_ref>& cols, const int* o, std::int64_t n,
                          bool zero_all, real* out, std::int64_t row_step, std::int64_t col_step,
                          const real** at) {
  // Rows that follow one another with no gap (the usual sample), written to
  // a column of the block: a column stored contiguously that covers them all
  // is one copy.
  bool consecutive = n > 0 && row_step == 1;
  for (std::int64_t i = 1; i < n && consecutive; ++i) consecutive = o[i] == o[i - 1] + 1;
  for (std::size_t j = 0; j < cols.size(); ++j) {
    const list_ref& r = cols[j];
    real* col = out + static_cast<std::int64_t>(j) * col_step;
    if (at != nullptr) at[j] = col;
    if (r.is_constant()) {
      for (std::int64_t i = 0; i < n; ++i) col[i * row_step] = VK_R(1.0);
      continue;
    }
    if (zero_all && r.type > vt_triangle) {
      for (std::int64_t i = 0; i < n; ++i) col[i * row_step] = VK_R(0.0);
    } else if (r.kind != ref_kind::result && r.slot > 0 && r.spacing > 0 && r.rows > 1 &&
               r.column <= r.columns) {
      // Values in the work array: element tt of the column read directly,
      // 0 outside 1..rows as value_at gives.
      const real* w = &WK(1);
      const std::int64_t base = r.start - 1 + (3 + (r.column - 1) * r.rows) * r.spacing;
      const std::int64_t lo = 1 + r.lag, hi = r.rows + r.lag;
      if (consecutive && r.spacing == 1 && o[0] >= lo && o[n - 1] <= hi) {
        const real* from = w + base + (o[0] - r.lag);
        if (at != nullptr)
          at[j] = from;
        else
          std::copy(from, from + n, col);
        continue;
      }
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = o[i];
        col[i * row_step] = t >= lo && t <= hi ? w[base + (t - r.lag) * r.spacing] : VK_R(0.0);
      }
    } else {
      for (std::int64_t i = 0; i < n; ++i) {
        real x = 0;
        r.value_at(o[i], x);
        col[i * row_step] = x;
      }
    }
  }
}

void data_matrix::gather_rows(const std::vector<list_ref>& cols, const std::vector<int>& obs,
                              real* rows, std::size_t width) {
  trace_if("LOADTT");
  const bool zero = on(LODCOM.OZER);
  LODCOM.OZER = F_;
  // A few hundred rows at a time, so that the rows written stay in the
  // cache while each column fills its place in them.
  constexpr std::int64_t group = 512;
  const std::int64_t n = static_cast<std::int64_t>(obs.size());
  const std::int64_t w = static_cast<std::int64_t>(width);
  for (std::int64_t first = 0; first < n; first += group)
    fill_at(cols, obs.data() + first, std::min(group, n - first), zero, rows + first * w, w, 1);
}

void data_matrix::stream(const std::vector<list_ref>& cols, const std::vector<int>& obs) {
  // 64 groups of the folding solve: a block of ten binary64 columns is
  // 1.3 MB, small enough to stay in the cache between the passes over it.
  constexpr std::int64_t stream_rows = 256 * 64;
  trace_if("LOADTT");
  rows_ = static_cast<std::int64_t>(obs.size());
  cols_ = static_cast<std::int64_t>(cols.size());
  block_rows_ = std::min(stream_rows, std::max<std::int64_t>(rows_, 1));
  blocks_ = std::max(1, static_cast<int>((rows_ + block_rows_ - 1) / block_rows_));
  buf_.assign(static_cast<std::size_t>(block_rows_ * cols_), 0);
  block_.reset();
  unit_ = 0;
  current_ = 0;
  streamed_ = true;
  zero_ = on(LODCOM.OZER);
  LODCOM.OZER = F_;
  src_ = cols;
  obs_ = &obs;
  at_.assign(static_cast<std::size_t>(cols_), nullptr);
}

void data_matrix::materialize(std::int64_t ld) {
  if (!streamed_) return;
  block_rows_ = std::max({rows_, ld, std::int64_t(1)});
  blocks_ = 1;
  buf_.assign(static_cast<std::size_t>(block_rows_ * cols_), 0);
  fill(src_, obs_->data(), rows_, zero_);
  streamed_ = false;
  current_ = 1;
  src_.clear();
  obs_ = nullptr;
  at_.clear();
}

void data_matrix::adopt(std::vector<real>&& values, std::int64_t rows, std::int64_t cols) {
  rows_ = rows;
  cols_ = cols;
  block_rows_ = rows;
  blocks_ = 1;
  current_ = 1;
  streamed_ = false;
  at_.clear();
  block_.reset();
  buf_ = std::move(values);
}

bool data_matrix::LOADTT(const std::vector<list_ref>& cols, const std::vector<int>& obs,
                         std::int64_t room, std::int64_t ld, const block_visit& on_block) {
  trace_if("LOADTT");
  streamed_ = false;
  at_.clear();
  rows_ = static_cast<std::int64_t>(obs.size());
  cols_ = static_cast<std::int64_t>(cols.size());
  block_rows_ = room > 0 && room < rows_ ? room : std::max<std::int64_t>(rows_, 1);
  blocks_ = static_cast<int>((rows_ + block_rows_ - 1) / block_rows_);
  if (blocks_ < 1) blocks_ = 1;
  if (blocks_ == 1 && ld > block_rows_) block_rows_ = ld;
  block_.reset();
  block_size_ = 0;
  unit_ = 0;
  if (blocked()) {
    // Each block fills every row of every column (the short last one clears
    // the rows past its data below), so the buffer starts uncleared.
    block_size_ = static_cast<std::size_t>(block_rows_ * cols_);
    // A block runs to hundreds of megabytes: in large pages.
    void* p = allocate_large_pages(block_size_ * sizeof(real));
    if (!p) throw std::bad_alloc();
    block_.reset(static_cast<real*>(p));
    buf_.clear();
    buf_.shrink_to_fit();
  } else {
    buf_.assign(static_cast<std::size_t>(block_rows_ * cols_), 0);
  }
  if (blocked()) {
    unit_ = open_scratch(IOCOM.L2, "VOSK_2", vosk2_spare_unit);
    if (unit_ == 0) {
      print_line(" ...ERROR..SCRATCH FILE VOSK_2 CANNOT BE WRITTEN");
      OCOM.ODONT = T_;
      return false;
    }
  }
  const bool warn = on(OSCOM.OSMISS) && on(OSCOM.OMSWRN), zero = on(LODCOM.OZER);
  std::int64_t first = 0;
  for (int b = 1; b <= blocks_; ++b) {
    const std::int64_t n = rows_of(b);
    // Every column writes its n rows; only a shorter last block has rows
    // left from the block before, which go back to 0.
    if (blocked() && n < block_rows_)
      for (std::int64_t j = 0; j < cols_; ++j) {
        real* col = data() + j * block_rows_;
        std::fill(col + n, col + block_rows_, VK_R(0.0));
      }
    // 2SLS takes its lags from elsewhere than the lag word.
    if (on(OSCOM.ODMMP) && INPCOM.IKOD != cmd_twosls)
      for (const list_ref& c : cols) {
        if (c.kind != ref_kind::lagged) continue;
        // The lag word: type x 10,000,000 + degree x 10,000 + lag.
        const std::int64_t word = static_cast<std::int64_t>(c.distribution) * 10000 + c.lag;
        print_line(" LAGI LAGE LAGOR LAGIT" + ed::I(word, 10) + ed::I(word / 10000000, 10) +
                   ed::I(word / 10000 % 1000, 10) + ed::I(word % 10000, 10));
      }
    fill(cols, obs.data() + first, n, zero);
    if (periods_ > 0)
      for (std::int64_t j = 0; j < cols_; ++j) {
        const list_ref& c = cols[static_cast<std::size_t>(j)];
        if (c.kind != ref_kind::lagged || c.lag <= 0) continue;
        real* col = data() + j * block_rows_;
        for (std::int64_t i = 0; i < n; ++i)
          if (first_period_ + (first + i) % periods_ < c.lag) col[i] = 0;
      }
    for (std::int64_t j = 0; j < cols_ && warn; ++j) {
      const real* col = data() + j * block_rows_;
      const int* o = obs.data() + first;
      for (std::int64_t i = 0; i < n; ++i)
        if (col[i] == XLSCOM.XMISS)
          print_line(" ...WARNING..MISSING DATA DETECTED IN OBS " + ed::I(o[i], 5));
    }
    if (on(OSCOM.ODMMP) && !on(OCOM.OCRY)) {
      print_line(" DUMP OF DATA MATRIX- ROWS=" + ed::I(n, 5) + " COLS=" + ed::I(cols_, 4) +
                 " INLIST=");
      std::string line;
      for (std::size_t j = 0; j < cols.size(); ++j) {
        line += ed::I(cols[j].code, 13);
        if ((j + 1) % 6 == 0 || j + 1 == cols.size()) {
          print_line(line);
          line.clear();
        }
      }
      dump_rows(data(), n, cols_, block_rows_, 6);
    }
    if (on_block) on_block(*this, first + 1, n);
    if (blocked()) {
      if (rt::write_real_record(unit_, block()) != rt::io_ok) {
        print_line(" ...ERROR..SCRATCH FILE VOSK_2 CANNOT BE WRITTEN");
        OCOM.ODONT = T_;
        return false;
      }
    }
    first += n;
  }
  LODCOM.OZER = F_;
  current_ = blocked() ? 0 : 1;
  if (blocked()) {
    rt::endfile(unit_);
    rt::rewind(unit_);
  }
  return true;
}

int data_matrix::LOADZ() {
  if (streamed_) {
    current_ = current_ % blocks_ + 1;
    const std::int64_t first = static_cast<std::int64_t>(current_ - 1) * block_rows_;
    fill_at(src_, obs_->data() + first, rows_of(current_), zero_, data(), 1, block_rows_,
            at_.data());
    return current_;
  }
  trace_if("LOADZ");
  if (!blocked()) return 1;
  int rc = rt::read_real_record(unit_, block());
  if (rc == rt::io_end) {
    rt::rewind(unit_);
    rc = rt::read_real_record(unit_, block());
    if (rc == rt::io_end) XXIT(stop_empty_file);
    current_ = 0;
  }
  if (rc != rt::io_ok) XXIT(stop_read_error);
  current_ = current_ % blocks_ + 1;
  return current_;
}

}  // namespace vk::est
