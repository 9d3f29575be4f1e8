// COPY: a block of rows and columns of one matrix, or of several
// one-column variables, into an existing or a new target.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

// A range option takes two integer slots, so its word is written twice.
constexpr option_table<3, 9, 0, 0> copy_options{
    {{"SYMMETRI", "TRIANGLE", "VECTOR"}},
    {{"FROWS", "FROWS", "FCOLS", "FCOLS", "TROWS", "TROWS", "TCOLS", "TCOLS", "NROWS"}},
    {},
    {}};
constexpr int s_symmetric = copy_options.switches.position("SYMMETRI"),
              s_triangle = copy_options.switches.position("TRIANGLE"),
              s_vector = copy_options.switches.position("VECTOR");
// First and last slot of a range option.
consteval int range_first(std::string_view word) {
  // position counts from 1 while words is indexed from 0, so words[k] is the entry after the one
  // found. If it is not the same word, the throw makes the build fail, which protects the "+ 1" of
  // the second slots below.
  const int k = copy_options.integers.position(word);
  if (std::string_view(copy_options.integers.words[std::size_t(k)]) != word)
    throw "range option without its second slot";
  return k;
}
constexpr int i_frow1 = range_first("FROWS"), i_frow2 = i_frow1 + 1, i_fcol1 = range_first("FCOLS"),
              i_fcol2 = i_fcol1 + 1, i_trow1 = range_first("TROWS"), i_trow2 = i_trow1 + 1,
              i_tcol1 = range_first("TCOLS"), i_tcol2 = i_tcol1 + 1,
              i_nrows = copy_options.integers.position("NROWS");

struct described {
  std::int32_t slot = 0;
  std::int64_t start = 0, spacing = 1, length = 0, columns = 1, rows = 0;
  int type = 0;
  bool data = false;
  real& at(std::int64_t row, std::int64_t col) const {
    // Row and column count from 1 and columns lie one after another. With 10 rows and spacing 1,
    // row 1 of column 2 is at start + 3 + 10 + 1 = start + 14.
    return WK(start + (3 + (col - 1) * rows + row) * spacing);
  }
  std::string name8() const { return std::string(vname_of(slot).substr(0, 8)); }
};

described describe(std::int32_t slot) {
  described d;
  d.slot = slot;
  d.data = data_store::has_storage(slot);
  // Without storage the defaults stay, with data false and zero rows, and INFO is not called.
  if (!d.data) return d;
  std::int32_t ref = slot;
  INFO(ref, d.start, d.spacing, d.type, d.length, d.columns);
  if (d.columns < 1) d.columns = 1;
  d.rows = d.length / d.columns;
  return d;
}

// A begin of 0 counts as not given and means 1; a negative begin becomes 0.
std::int64_t begin_of(std::int32_t v) { return v == 0 ? 1 : (v < 0 ? 0 : v); }

// The new target named by the command line leaves the table again.
void drop_new_target(std::int32_t slot) {
  set_text(VNAME(slot), name_len, "");
  // Only the last slot can be given back by lowering NVARS. A slot further down just loses its
  // name and is counted in NDL, because the variables behind it keep their numbers.
  if (slot == DATCOM.NVARS) {
    KADD(slot) = 0;
    DATCOM.NVARS -= 1;
  } else {
    DATCOM.NDL += 1;
  }
}

}  // namespace

// Works out matching source and target ranges, checks the sources, collects the values in block
// and then stores them in an existing or a new target. The last name on the command is the target,
// all before it are sources.
void COPY() {
  using namespace opt;
  trace_if("COPY");
  const int nlist = SCNCOM.NF;
  if (nlist < 2) {
    print_line(" ...ERROR..VARIABLES TO BE COPIED NOT SPECIFIED ");
    return;
  }
  ADDCOM.KTEST = 0;
  DATCOM.NSKIP = 0;
  begin(copy_options);
  iopt(i_frow1) = iopt(i_trow1) = DATCOM.IBEG;
  iopt(i_frow2) = iopt(i_trow2) = DATCOM.IEND;
  if (SCNCOM.NOPS > 0) OPTION(copy_options);
  LODCOM.MBEG = iopt(i_frow1);
  LODCOM.MEND = iopt(i_frow2);
  if (on(OCOM.ODONT)) return;
  const std::int64_t fb = begin_of(iopt(i_frow1)), tb = begin_of(iopt(i_trow1));
  const std::int64_t fcb = begin_of(iopt(i_fcol1)), tcb = begin_of(iopt(i_tcol1));
  const std::int64_t fe0 = iopt(i_frow2), te0 = iopt(i_trow2);
  std::int64_t fe = 0, te = 0;
  // A missing end follows from the other range, so both cover the same number of rows: FROWS 11 to
  // 20 with a target start of 1 and no target end gives te = 1 + (20 - 11) = 10.
  if (fe0 != 0) {
    fe = fe0;
    te = te0 > 0 ? te0 : (te0 == 0 ? tb + (fe - fb) : 0);
  } else if (te0 != 0) {
    te = te0;
    fe = fb + (te - tb);
  } else {
    const std::int64_t d = fb - tb;
    if (d > 0) {
      fe = 0;
      te = -d;
    } else {
      fe = d;
      te = 0;
    }
  }
  const std::int64_t fce0 = iopt(i_fcol2), tce0 = iopt(i_tcol2);
  std::int64_t fce = 0, tce = 0;  // 0: open
  if (fce0 != 0) {
    fce = fce0;
    tce = tce0 > 0 ? tce0 : (tce0 == 0 ? tcb + (fce - fcb) : 0);
  } else if (tce0 != 0) {
    tce = tce0;
    fce = fcb + (tce - tcb);
  }

  const int nsrc = nlist - 1;
  std::vector<described> src;
  for (int j = 1; j <= nsrc; ++j) src.push_back(describe(VLIST(j)));
  const std::int32_t tslot = VLIST(nlist);
  // A result name ($ERR) or a number in the target's place has no storage
  // to copy into, nor a table slot a new target could take.
  if (tslot < 1) {
    print_line(" ...ERROR..THE TARGET OF COPY MUST BE A VARIABLE");
    return;
  }
  // Nor has a result name in a source's place any rows to copy.
  for (const described& s : src)
    if (s.slot < 1) {
      print_line(" ...ERROR..THE SOURCE OF COPY MUST BE A VARIABLE");
      return;
    }
  // A new target's name is already in the variable table here, so the checks below take it out
  // again when they refuse the copy.
  const bool target_new = !data_store::has_storage(tslot);
  std::int64_t c = 0;
  for (const described& s : src) {
    if (!s.data) continue;
    if (nsrc > 1 && s.columns > 1) {
      print_line(" ...ERROR..ONLY ONE MATRIX MAY BE READ AT A TIME ");
      if (target_new) drop_new_target(tslot);
      return;
    }
    // c becomes the smallest column count of the sources that have data and stays 0 when none has.
    // Several sources must have one column each, so above 1 it is the width of a single matrix.
    c = c == 0 ? s.columns : std::min(c, s.columns);
  }
  // Each one-column source fills one target column: three sources from target column 2 on end at 2
  // + 3 - 1 = 4.
  if (c <= 1) {
    fce = 1;
    if (tce < 1) tce = tcb + nsrc - 1;
  } else if (tce < 1) {
    // With no target end, the range runs to the last column c on the side that starts further
    // right. For c = 5, source start 1 and target start 3, d is -2 and columns 1 to 3 go to 3 to
    // 5.
    const std::int64_t d = fcb - tcb;
    if (d < 1) {
      fce = c + d;
      tce = c;
    } else {
      fce = c;
      tce = c - d;
    }
  }
  const std::int64_t src_cols = c <= 1 ? nsrc : fce - fcb + 1;
  const std::int64_t tgt_cols = tce - tcb + 1;
  // The last test also protects the allocation of block, whose size is tgt_cols converted to an
  // unsigned number.
  if (fe - fb != te - tb || src_cols != tgt_cols || tgt_cols < 1) {
    print_line(" ...ERROR..REQUESTED ROWS OR COLUMNS INCOMPATIBLE");
    if (target_new) drop_new_target(tslot);
    return;
  }
  // Errors are counted rather than returned at once, so that one run reports every unsuitable
  // source.
  int errors = 0;
  for (const described& s : src) {
    if (!s.data) {
      print_line(" ...ERROR..VARIABLE " + ed::A(s.name8(), 8) + "   DOES NOT EXIST");
      ++errors;
      continue;
    }
    if (s.rows < fe) {
      print_line(" ...ERROR.." + ed::A(s.name8(), 8) + " HAS LESS ROWS THAN REQUESTED" +
                 ed::I(s.rows, 9) + ed::I(fe, 9));
      ++errors;
    }
    if (s.columns < fce) {
      print_line(" ...ERROR.." + ed::A(s.name8(), 8) + " HAS LESS COLS THAN REQUESTED" +
                 ed::I(s.columns, 9) + ed::I(fce, 9));
      ++errors;
    }
  }
  // Skipped observations of the source rows.
  const int skip =
      (on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) ? data_store::skip_slot() : 0;
  std::int64_t nskip = 0;
  std::int64_t flags = 0;
  if (skip != 0) {
    data_store::clear_missing_marks();
    flags = data_store::length_of(skip);
    if (fb <= flags)
      for (std::int64_t t = std::max<std::int64_t>(fb, 1); t <= std::min(fe, flags); ++t)
        if (data_store::get(skip, t) > 0) ++nskip;
    if (nskip > 0 && on(OCOM.OPUT)) print_line(" ...NOTE..SOME OBSERVATIONS MAY BE SKIPPED");
  }
  DATCOM.NSKIP = static_cast<std::int32_t>(nskip);
  if (errors > 0) {
    if (target_new) drop_new_target(tslot);
    return;
  }
  auto skipped = [&](std::int64_t t) {
    // nskip > 0 has to be tested first: it is 0 when no skip slot is in use, and slot 0 must not
    // be read. Rows beyond the flags are never skipped.
    return nskip > 0 && t <= flags && t >= 1 && data_store::get(skip, t) > 0;
  };
  const described& last_src = src.back();
  const bool packed_source =
      last_src.type == vt_matrix && opt::sw(s_symmetric) && opt::sw(s_triangle);
  auto source_value = [&](int s, std::int64_t row, std::int64_t col) -> real {
    const described& d = src[static_cast<std::size_t>(s)];
    if (!packed_source) return d.at(row, col);
    // Used only when SYMMETRIC and TRIANGLE are both given for a matrix source: its values are
    // then read in packed order, and a position beyond its length gives the missing value.
    const std::int64_t pos = packed_at64(row, col) + 1;
    return pos <= d.length ? WK(d.start + (3 + pos) * d.spacing) : XLSCOM.XMISS;
  };
  // The copied block, column by column, closed up over skipped rows.
  std::vector<std::vector<real>> block(static_cast<std::size_t>(tgt_cols));
  for (std::int64_t j = 0; j < tgt_cols; ++j) {
    const int s = c <= 1 ? static_cast<int>(j) : 0;
    const std::int64_t col = c <= 1 ? 1 : fcb + j;
    for (std::int64_t r = fb; r <= fe; ++r)
      if (!skipped(r)) block[static_cast<std::size_t>(j)].push_back(source_value(s, r, col));
  }
  // This is the length of every column of block, since the same rows are skipped in each: rows 1
  // to 10 with 2 skipped leave 8.
  const std::int64_t copied_rows = (fe - fb + 1) - nskip;

  if (!target_new) {
    const described t = describe(tslot);
    if (t.rows < te) {
      print_line(" ...ERROR.." + ed::A(t.name8(), 8) + " HAS LESS ROWS THAN REQUESTED" +
                 ed::I(t.rows, 9) + ed::I(te, 9));
      if (t.columns < tce)
        print_line(" ...ERROR.." + ed::A(t.name8(), 8) + " HAS LESS COLS THAN REQUESTED" +
                   ed::I(t.columns, 9) + ed::I(tce, 9));
      return;
    }
    if (t.columns < tce) {
      print_line(" ...ERROR.." + ed::A(t.name8(), 8) + " HAS LESS COLS THAN REQUESTED" +
                 ed::I(t.columns, 9) + ed::I(tce, 9));
      return;
    }
    // All values were read into block beforehand, so source and target may be the same variable
    // with overlapping ranges. Skipped rows leave the end of the target range as it was: 8 values
    // for rows 1 to 10 leave rows 9 and 10 unchanged.
    for (std::int64_t j = 0; j < tgt_cols; ++j)
      for (std::int64_t i = 0; i < copied_rows; ++i)
        t.at(tb + i, tcb + j) = block[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
    return;
  }

  // New target.
  std::int64_t rows = te - nskip;
  std::int64_t columns = opt::sw(s_vector) ? 1 : tce;
  const std::int64_t values = tce * rows;
  // NROWS reshapes the same values: 24 values with NROWS=6 make 4 columns, while NROWS=7 is
  // refused because 3 x 7 is only 21.
  if (iopt(i_nrows) > 0) {
    rows = iopt(i_nrows);
    columns = values / rows;
    if (rows * columns != values) {
      print_line(" ...ERROR..NROWS DOES NOT DIVIDE THE" + ed::I(values, 9) + " VALUES COPIED");
      drop_new_target(tslot);
      return;
    }
  } else if (columns == 1) {
    // With VECTOR the columns are strung end to end, so a block of 12 rows and 2 columns becomes
    // one column of 24.
    rows = values;
  }
  int type = columns > 1 ? vt_matrix : vt_data;
  // Only a matrix source can give a packed target. TRIANGLE is tested last and so wins when both
  // options are given.
  if (last_src.type == vt_matrix && columns > 1) {
    if (opt::sw(s_symmetric)) type = vt_symmetric;
    if (opt::sw(s_triangle)) type = vt_triangle;
  }
  // A packed target keeps the upper triangle of a square block.
  const bool packed = type == vt_symmetric || type == vt_triangle;
  if (packed && rows != columns) {
    print_line(" ...ERROR..A SYMMETRIC OR TRIANGLE TARGET NEEDS AS MANY ROWS AS COLUMNS" +
               ed::I(rows, 9) + ed::I(columns, 9));
    drop_new_target(tslot);
    return;
  }
  const std::int64_t length = packed ? columns * (columns + 1) / 2 : values;
  // The block in target order: column after column of the copied values,
  // starting at target row tb and column tcb (earlier places stay 0).
  std::vector<real> full(static_cast<std::size_t>(values), real(0));
  const std::int64_t trows = te - nskip;
  for (std::int64_t j = 0; j < tgt_cols; ++j)
    for (std::int64_t i = 0; i < copied_rows; ++i) {
      // Uses trows, not rows, because NROWS changes only how the sequence is divided. With trows =
      // 10, target row 3 and column 2, the first value goes to (2 - 1) x 10 + (3 - 1) = 12,
      // counted from 0.
      const std::int64_t pos = (tcb - 1 + j) * trows + (tb - 1 + i);
      if (pos >= 0 && pos < values)
        full[static_cast<std::size_t>(pos)] =
            block[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
    }
  const std::string name(trimmed(vname_of(tslot)));
  const std::int32_t made = data_store::create(name, type, length, columns, tslot);
  if (made <= 0) return;
  if (!packed) {
    data_store::set_range(made, 1, full.data(), values);
  } else {
    // Takes only the places on or above the diagonal, row i <= column k; values below it are not
    // stored. full counts from 0 and the stored positions from 1, hence the + 1.
    for (std::int64_t k = 1; k <= columns; ++k)
      for (std::int64_t i = 1; i <= k; ++i)
        data_store::set(made, packed_at64(i, k) + 1,
                        full[static_cast<std::size_t>((k - 1) * rows + (i - 1))]);
  }
}

}  // namespace vk
