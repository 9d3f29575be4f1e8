// The estimation data matrix: LOADTT turns a decoded variable list and the
// observations in use into a column-major matrix; when it is taller than the
// room the caller has, it is built in blocks written to "VOSK_2" in the run's
// private folder, and LOADZ reads them back one at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/list_ref.hpp"

namespace vk::est {

// The observations of the command range MBEG..MEND that an estimation uses:
// observations flagged in SKIP$ (under SET SKIP, SAMPLE or SKIPMISS) are
// left out; an observation where a lagged entry reaches before its data or
// hits the missing-value code is dropped and counted.
struct sample_rows {
  std::vector<int> obs;
  int dropped = 0;
};
sample_rows rows_in_use(const std::vector<list_ref>& cols, std::int64_t mbeg, std::int64_t mend);

// CKSMPL for an estimation's list (the command range in LODCOM): SKIP$ is
// sized to the longest sample set in the run first, so that missing values
// anywhere in the range get their flags. False when it set the error flag.
bool check_sample(const std::vector<std::int32_t>& list);

// Opens the scratch file name (in the run's private folder) unformatted and
// rewound on the unit held in unit_word, or on spare when that unit serves
// another file; unit_word then holds the unit. 0 when it cannot be opened.
inline constexpr int vosk2_spare_unit = 92, vosk3_spare_unit = 93;
int open_scratch(std::int32_t& unit_word, const char* name, int spare);

// True when observation t is left out by the SKIP$ flags.
bool skipped_observation(std::int64_t t);

class data_matrix {
 public:
  // LOADTT: column j of row i is cols[j] at observation obs[i] (0 where the
  // value is not available; 1 for the constant). room is the number of rows
  // the caller has space for (0 or less: all). False, with the error flag
  // set, when the scratch file cannot be written. In memory the matrix gets
  // a leading dimension of at least ld rows (rows past the data hold 0).
  // Each block filled is shown to on_block (the matrix, its first row
  // (1-based) and its rows) before it goes to the scratch file, so that a
  // pass over the rows needs no reading back.
  using block_visit = std::function<void(const data_matrix&, std::int64_t, std::int64_t)>;
  bool LOADTT(const std::vector<list_ref>& cols, const std::vector<int>& obs, std::int64_t room,
              std::int64_t ld = 0, const block_visit& on_block = {});
  // Pooled data: the rows come in cross-sections of `periods` rows, the
  // first row being period first_period (0-based) of its cross-section.
  // LOADTT then takes lags within each cross-section: a lag that reaches
  // before the cross-section's first period gives the pre-sample value 0,
  // as at the start of the data. periods 0 (the default): one series.
  void within_sections(int periods, int first_period) {
    periods_ = periods;
    first_period_ = first_period;
  }
  // Builds the matrix from values already at hand (rows x cols, leading
  // dimension rows), in memory.
  void adopt(std::vector<real>&& values, std::int64_t rows, std::int64_t cols);
  // The matrix LOADTT would build, never held whole: each visit of a block
  // fills it from the variables again, in blocks of a multiple of 256 rows
  // (so that the folding solve meets the rows in the groups it takes from
  // one block). Neither dumps nor warns; obs must outlive the matrix.
  void stream(const std::vector<list_ref>& cols, const std::vector<int>& obs);
  // A streamed matrix built whole in memory, as LOADTT builds it with
  // leading dimension ld.
  void materialize(std::int64_t ld);
  // The values LOADTT gives the matrix, laid out by rows instead: row i
  // (0-based) at rows + i * width, one value a column. Neither dumps nor
  // warns, as stream.
  static void gather_rows(const std::vector<list_ref>& cols, const std::vector<int>& obs,
                          real* rows, std::size_t width);
  // The same values for n of the rows (obs points at the first), laid out
  // by columns: column j at out + j * ld, except that a column whose n
  // values lie one after another in the work array is left there. at[j] is
  // where column j's values start (good until the work array changes). zero
  // is what LOADTT takes from the zero switch, which the caller reads and
  // clears once.
  static void view_columns(const std::vector<list_ref>& cols, const int* obs, std::int64_t n,
                           bool zero, real* out, std::int64_t ld, const real** at) {
    fill_at(cols, obs, n, zero, out, 1, ld, at);
  }

  std::int64_t rows() const { return rows_; }
  std::int64_t cols() const { return cols_; }
  std::int64_t block_rows() const { return block_rows_; }
  int blocks() const { return blocks_; }
  // Blocks through the scratch file.
  bool blocked() const { return blocks_ > 1 && !streamed_; }
  bool streamed() const { return streamed_; }
  // Rows of block b (1-based).
  std::int64_t rows_of(int b) const;

  // LOADZ: the next block into the buffer (block 1 again after the last);
  // returns its number. In memory there is one block, always present; a
  // streamed matrix fills the block from the variables.
  int LOADZ();
  // The current block, leading dimension block_rows().
  const real* data() const { return block_ ? block_.get() : buf_.data(); }
  real* data() { return block_ ? block_.get() : buf_.data(); }
  // Where column j (0-based) of the current block starts. A streamed
  // matrix leaves a column stored contiguously over the block's rows in the
  // work array (data() has no copy of it), so its blocks are read through
  // here.
  const real* column(std::int64_t j) const {
    return at_.empty() ? data() + j * block_rows_ : at_[static_cast<std::size_t>(j)];
  }
  // The columns' starts, one a column.
  std::vector<const real*> columns() const {
    std::vector<const real*> c(static_cast<std::size_t>(cols_));
    for (std::int64_t j = 0; j < cols_; ++j) c[static_cast<std::size_t>(j)] = column(j);
    return c;
  }
  real at(std::int64_t i, std::int64_t j) const { return column(j - 1)[i - 1]; }
  // The whole matrix when it is in memory.
  std::vector<real>& memory() { return buf_; }
  const std::vector<real>& memory() const { return buf_; }

  // Visits each block in order: f(block, first row (1-based), rows in it).
  template <class F>
  void for_each_block(F&& f) {
    std::int64_t first = 1;
    for (int b = 1; b <= blocks_; ++b) {
      if (blocked() || streamed_) LOADZ();
      const std::int64_t n = rows_of(b);
      f(*this, first, n);
      first += n;
    }
  }

 private:
  std::int64_t rows_ = 0, cols_ = 0, block_rows_ = 0;
  int blocks_ = 0, current_ = 0;
  int periods_ = 0, first_period_ = 0;
  int unit_ = 0;
  std::vector<real> buf_;
  // The block buffer of a matrix on the scratch file: every value of it is
  // written before it is used (filled, or read from a record), so it is
  // never cleared.
  struct block_free {
    void operator()(real* p) const;
  };
  std::unique_ptr<real[], block_free> block_;
  std::size_t block_size_ = 0;
  // A streamed matrix: its columns and observations, and whether the
  // triangular variables load as zeros.
  bool streamed_ = false, zero_ = false;
  std::vector<list_ref> src_;
  const std::vector<int>* obs_ = nullptr;
  // A streamed block's column starts (empty otherwise).
  std::vector<const real*> at_;

  std::span<real> block() { return {data(), block_ ? block_size_ : buf_.size()}; }
  // Rows first+1..first+n of the columns into the buffer.
  void fill(const std::vector<list_ref>& cols, const int* obs, std::int64_t n, bool zero) {
    fill_at(cols, obs, n, zero, data(), 1, block_rows_);
  }
  // The same values, row i of column j going to out[i * row_step + j * col_step].
  // With at, where column j's values start goes to at[j], and a column
  // stored contiguously over the rows is pointed at there, not copied.
  static void fill_at(const std::vector<list_ref>& cols, const int* obs, std::int64_t n, bool zero,
                      real* out, std::int64_t row_step, std::int64_t col_step,
                      const real** at = nullptr);
};

}  // namespace vk::est
