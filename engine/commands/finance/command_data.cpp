#include "engine/commands/finance/command_data.hpp"

#include <algorithm>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/files/sample_commands.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/variables.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::finance {

void fail(const std::string& line, std::int32_t err) {
  print_line(line);
  OCOM.ODONT = T_;
  set_err(err);
}

std::string name_option(int k) {
  std::string s(trimmed(text_of(OPTCOM.NOPT[k - 1])));
  return s == "********" ? std::string() : s;
}

bool lacks_value(int k) { return text_of(OPTCOM.NOPT[k - 1]) == std::string_view("********", 8); }

bool right_hand_sides_given(const char* const* words, int cmd, std::initializer_list<int> exempt) {
  const int first_name = OPTCOM.NSW + OPTCOM.NINT + OPTCOM.NREAL;
  for (int k = 1; k <= OPTCOM.NNAME; ++k) {
    if (!lacks_value(k) || std::find(exempt.begin(), exempt.end(), k) != exempt.end()) continue;
    fail(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION.." + std::string(words[first_name + k - 1]),
         cmd * 1000 + 1);
    return false;
  }
  return true;
}

std::int64_t skipped_in(std::int64_t beg, std::int64_t end) {
  if (!(on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) || data_store::skip_slot() == 0)
    return 0;
  std::int64_t k = 0;
  for (std::int64_t t = beg; t <= end; ++t)
    if (data_store::skip_flag(static_cast<int>(t)) > 0) ++k;
  return k;
}

namespace {

bool skipped(std::int64_t t) {
  if (!(on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) || data_store::skip_slot() == 0)
    return false;
  return data_store::skip_flag(static_cast<int>(t)) > 0;
}

}  // namespace

bool load_list(std::int64_t beg, std::int64_t end, const std::vector<std::int32_t>& extra,
               list_data& d) {
  std::vector<std::int32_t> list;
  for (int k = 1; k <= SCNCOM.NF; ++k) list.push_back(VLIST(k));
  list.insert(list.end(), extra.begin(), extra.end());
  LODCOM.MBEG = static_cast<std::int32_t>(beg);
  LODCOM.MEND = static_cast<std::int32_t>(end);
  CKSMPL(list.data(), static_cast<std::int32_t>(list.size()));
  if (on(OCOM.ODONT)) {
    set_err(INPCOM.IKOD * 1000 + 14);
    return false;
  }
  end = LODCOM.MEND;
  std::int32_t count = static_cast<std::int32_t>(list.size());
  std::vector<std::int32_t> expanded(list);
  expanded.resize(static_cast<std::size_t>(count) * 64 + 64);
  if (!CKNF(expanded.data(), count, static_cast<std::int32_t>(expanded.size()))) {
    fail(" ...ERROR..TOO MANY VARIABLES IN THE LIST", INPCOM.IKOD * 1000 + 14);
    return false;
  }
  expanded.resize(static_cast<std::size_t>(count));
  std::vector<std::int64_t> rows;
  for (std::int64_t t = beg; t <= end; ++t)
    if (!skipped(t)) rows.push_back(t);
  d.n = static_cast<std::int64_t>(rows.size());
  d.m = count;
  d.refs = expanded;
  d.x.assign(static_cast<std::size_t>(d.n) * static_cast<std::size_t>(d.m), 0);
  // Consecutive entries of one matrix are its columns in turn.
  int column = 1;
  for (int j = 0; j < count; ++j) {
    column = j > 0 && expanded[j] == expanded[j - 1] ? column + 1 : 1;
    std::int32_t ref = expanded[j];
    if (ref <= -9000) ref = -ref - 9000;
    std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
    int type = 0;
    std::int32_t r = ref;
    INFO(r, start, spacing, type, length, columns);
    if (r <= 0 || spacing == 0) {
      fail(" ...ERROR..THERE IS NO DATA ON VARIABLE " + entry_name(ref, 8),
           INPCOM.IKOD * 1000 + 14);
      return false;
    }
    if (columns < 1) columns = 1;
    const std::int64_t nrow = length / columns;
    for (std::int64_t i = 0; i < d.n; ++i) {
      const std::int64_t t = rows[static_cast<std::size_t>(i)];
      d.at(i, j) =
          t >= 1 && t <= nrow ? WK(start + (3 + (column - 1) * nrow + t) * spacing) : XLSCOM.XMISS;
    }
  }
  return true;
}

std::string entry_name(std::int32_t ref, std::size_t width) {
  std::int32_t v = ref <= -9000 ? -ref - 9000 : ref;
  if (v <= 0 || v > DATCOM.NVARS) return std::string(width, ' ');
  std::string s(vname_of(v).substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::int32_t data_variable(const std::string& name) {
  std::int32_t slot = NAMLOC(name);
  if (slot <= 0 || !data_store::has_storage(slot)) return 0;
  const int type = data_store::type_of(slot);
  return type == vt_data || type == vt_matrix ? slot : 0;
}

std::int64_t rows_of(std::int32_t slot) {
  return data_store::length_of(slot) / std::max(1, data_store::columns_of(slot));
}

real element_or_last(std::int32_t slot, std::int64_t i) {
  const std::int64_t n = rows_of(slot);
  if (n < 1) return 0;
  return data_store::get(slot, std::min(i, n));
}

std::string gnuplot_number(real x) {
  std::string s = format_real(x, 'g', 10);
  return s;
}

}  // namespace vk::finance

namespace vk::finance {

void print_symmetric(const std::string& title, const std::vector<real>& packed,
                     const std::vector<std::string>& names) {
  const int n = static_cast<int>(names.size());
  const int per = on(OSCOM.OWIDE) ? 8 : 5;
  print_line("");
  print_line(title);
  auto row_of = [&](const std::vector<std::string>& items, const std::string& lead) {
    std::string line = lead;
    for (std::size_t j = 0; j < items.size(); ++j) {
      if (j > 0 && j % per == 0) {
        print_line(line);
        line = std::string(9, ' ');
      }
      line += items[j];
    }
    print_line(line);
  };
  for (int i = 1; i <= n; ++i) {
    std::vector<std::string> items;
    for (int j = 1; j <= i; ++j)
      items.push_back(ed::G(packed[static_cast<std::size_t>(i) * (i - 1) / 2 + j - 1], 13, 5));
    row_of(items, " " + names[i - 1]);
  }
  std::vector<std::string> footer;
  for (const auto& s : names) footer.push_back("     " + s);
  row_of(footer, std::string(9, ' '));
}

}  // namespace vk::finance
