/*
 * Rewinds the scratch unit, reads forward to the variable's first record and then reads its values
 * straight into dest. The first failure stops the work with a message and the error flag, and
 * position and stride change only after a good read.
 */
#include "engine/dataio/scratch_variables.hpp"

#include <cstdlib>
#include <span>
#include <string>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace vk {
namespace {

void refuse(const std::string& line) {
  print_line(line);
  OCOM.ODONT = T_;
}

}  // namespace

void LOADD(std::int32_t entry, std::int64_t& position, std::int64_t& stride, int type,
           std::int64_t length, std::int64_t columns, real* dest) {
  std::int64_t n = length;
  std::int64_t element = 0;
  if (type == 1 && entry > 2 * std::int64_t(DATCOM.MAXVAR)) {
    // An entry 7003 above the limit gives element 3: three values are read and the third is moved
    // to dest[0]. Remainder 0 stands for element 1000.
    element = entry % 1000;
    if (element == 0) element = 1000;
    n = element;
  }
  if (position + n > ADDCOM.MAXADD) {
    refuse(" ...ERROR..INSUFFICIENT MEMORY FOR HIDISK OPTION");
    return;
  }
  const int unit = std::abs(IOCOM.L10);
  const std::int64_t first = -stride;
  int rc = first >= 1 ? rt::rewind(unit) : rt::err_internal;
  for (std::int64_t r = 1; rc == 0 && r < first; ++r) rc = rt::read_unformatted(unit, {});

  char word[8];
  std::int32_t tag = 0;
  // Here each column is a record with its own word and tag, so the columns are read one by one and
  // packed end to end in dest.
  if (type == 2 && columns > 0) {
    const std::int64_t rows = length / columns;
    for (std::int64_t c = 0; rc == 0 && c < columns; ++c)
      rc = rt::read_unformatted(
          unit, {rt::item(word), rt::item(tag),
                 rt::item(std::span<real>(dest + c * rows, static_cast<std::size_t>(rows)))});
  } else if (rc == 0) {
    rc = rt::read_unformatted(unit, {rt::item(word), rt::item(tag),
                                     rt::item(std::span<real>(dest, static_cast<std::size_t>(n)))});
  }
  if (rc != 0) {
    refuse(" ...ERROR..READING UNIT" + ed::I(unit, 4) + ": " + std::string(rt::iostat_message(rc)));
    return;
  }
  if (element > 0) dest[0] = dest[element - 1];
  position -= 4;
  stride = 1;
}

}  // namespace vk
