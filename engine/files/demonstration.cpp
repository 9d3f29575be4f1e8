// DEMONSTRATION: a guided tour of the demonstration file, section by
// section, with the built-in consumption data set.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/files/file_command.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

// Prints one section of the demonstration text per call and supplies the data it works with.
// DEMONS leaves the file open on L4 between calls, so the read position itself remembers which
// section comes next. A first call, a lost unit or the word START rewinds the file, takes the
// title from its first record and recreates the four series before printing.
constexpr int demo_obs = 17;

struct demo_series {
  const char* name;
  real values[demo_obs];
};

const demo_series demo_data[] = {
    {"YEAR",
     {1923, 1924, 1925, 1926, 1927, 1928, 1929, 1930, 1931, 1932, 1933, 1934, 1935, 1936, 1937,
      1938, 1939}},
    {"CONSUME",
     {VK_R(99.2), VK_R(99.0), VK_R(100.0), VK_R(111.6), VK_R(122.2), VK_R(117.6), VK_R(121.1),
      VK_R(136.0), VK_R(154.2), VK_R(153.6), VK_R(158.5), VK_R(140.6), VK_R(136.2), VK_R(168.0),
      VK_R(154.3), VK_R(149.0), VK_R(165.5)}},
    {"INCOME",
     {VK_R(96.7), VK_R(98.1), VK_R(100.0), VK_R(104.9), VK_R(104.9), VK_R(109.5), VK_R(110.8),
      VK_R(112.3), VK_R(109.3), VK_R(105.3), VK_R(101.7), VK_R(95.4), VK_R(96.4), VK_R(97.6),
      VK_R(102.4), VK_R(101.6), VK_R(103.8)}},
    {"PRICE",
     {VK_R(101.0), VK_R(100.1), VK_R(100.0), VK_R(90.6), VK_R(86.5), VK_R(89.7), VK_R(90.6),
      VK_R(82.8), VK_R(70.1), VK_R(65.4), VK_R(61.3), VK_R(62.5), VK_R(63.6), VK_R(52.6),
      VK_R(59.7), VK_R(59.5), VK_R(61.3)}},
};

// Unit on which the demonstration file was last opened (RESET may have
// renumbered L4 while the file stayed open there).
int demo_unit = 0;

// Opens the demonstration file on L4 from the help and demonstration folder.
void open_demonstration_file() {
  if (demo_unit > 0) rt::close(demo_unit);
  // L4 may be negative, which marks a unit that is not open; opening needs the positive number.
  IOCOM.L4 = std::abs(IOCOM.L4);
  demo_unit = IOCOM.L4;
  OCOM.ODEMO = T_;
  // AFILE puts VPREF in front of a relative name, so the system folder stands in for it during
  // this one call, and the user's own path is put back straight afterwards.
  char kept[sizeof VTECOM.VPREF];
  std::memcpy(kept, VTECOM.VPREF, sizeof kept);
  std::memcpy(VTECOM.VPREF, VTECOM.VSYS, std::min(sizeof VTECOM.VPREF, sizeof VTECOM.VSYS));
  AFILE(IOCOM.L4, on(OSCOM.OJAP) ? "VKAJEMO" : "VKADEMO");
  std::memcpy(VTECOM.VPREF, kept, sizeof kept);
}

// The four series; existing variables of these names are redefined.
bool load_demonstration_data(bool skip) {
  // With SKIP each series has 18 values: the first is the missing value and the 17 data values
  // fill positions 2 to 18.
  const int n = demo_obs + (skip ? 1 : 0);
  for (const demo_series& s : demo_data) {
    const std::int32_t slot = data_store::create(s.name, 1, n, 1, 0);
    // Series created before a failure stay in the table.
    if (slot <= 0) return false;
    if (skip) data_store::set(slot, 1, XLSCOM.XMISS);
    data_store::set_range(slot, skip ? 2 : 1, s.values, demo_obs);
  }
  ADDCOM.KTEST = 0;
  return true;
}

}  // namespace

void DEMONS() {
  trace_if("DEMONS");
  OSCOM.OLC = T_;
  std::string w(trimmed(text_of(VLCOM.arg(1))));
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool skip = w == "SKIP";
  const bool fresh = !on(OCOM.ODEMO) || IOCOM.L4 < 0 || !rt::is_open(IOCOM.L4);
  if (fresh) open_demonstration_file();
  if (fresh || w == "START") {
    const int n = demo_obs + (skip ? 1 : 0);
    DATCOM.IBEG = 1;
    DATCOM.IEND = n;
    TEMCOM.at(24) = n;  // $N
    // AFILE returns no status, so success is judged by whether the unit is open.
    if (!rt::is_open(IOCOM.L4)) return;
    rt::rewind(IOCOM.L4);
    std::string first;
    if (rt::read_record(IOCOM.L4, first) != rt::io_ok) return;
    // Padding guarantees the 80 bytes that the copy below reads, even from a short record.
    first.resize(80, ' ');
    std::memcpy(VTCOM.TITLE, first.data(), 80);
    DATCOM.LSKIP = 0;
    if (!load_demonstration_data(skip)) return;
  }
  std::string rec;
  while (rt::read_record(IOCOM.L4, rec) == rt::io_ok) {
    std::string head = rec.substr(0, 8);
    // Padding lets a bare "$END" match, while a longer word such as "$ENDING" does not.
    head.resize(8, ' ');
    if (head == "$END    ") break;
    // Without OPUT the records are still read, so the next call starts at the following section.
    if (on(OCOM.OPUT)) print_line(std::string(" ").append(rec, 0, 78));
  }
}

}  // namespace vk
