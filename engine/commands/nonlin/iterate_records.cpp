/*
 * Passes coefficient vectors between estimation commands through unformatted units. Reading and
 * the check of an output unit both go through iterate_unit, which settles the connection first;
 * write_iterate does not, so output_unit_usable must have accepted the unit beforehand.
 */
#include "engine/commands/nonlin/iterate_records.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace vk::nl {

namespace {

constexpr int err_unit = 52021;

// The constant false lets callers report and fail in one return expression.
bool unit_failure(int unit, int K) {
  est::fail(" ...ERROR..ATTEMPT TO USE" + ed::I(K, 4) + " PARAMETERS FROM UNIT" + ed::I(unit, 3) +
                " FAILED",
            err_unit);
  return false;
}

}  // namespace

bool iterate_unit(int unit) {
  rt::inquiry q;
  rt::inquire(unit, q);
  // Returning before any reopening keeps the unit's position for writes without a rewind.
  if (q.opened && !q.formatted) return true;
  rt::open_options o;
  o.form = rt::file_form::unformatted;
  if (q.opened && !q.name.empty()) return rt::open(unit, q.name, o) == 0;
  o.status = rt::file_status::scratch;
  return rt::open(unit, "", o) == 0;
}

bool output_unit_usable(int unit, int K) {
  // Compared by magnitude, so an entry of -8 also blocks unit 8.
  for (std::int32_t reserved : {IOCOM.L2, IOCOM.L3, IOCOM.L8, IOCOM.L10})
    if (unit == std::abs(reserved)) return unit_failure(unit, K);
  return iterate_unit(unit) || unit_failure(unit, K);
}

bool read_iterate(int unit, int K, real* b) {
  // The extra element takes the trailing value: K = 3 reads four reals and copies three; on
  // failure b stays untouched.
  std::vector<real> rec(static_cast<std::size_t>(K) + 1);
  if (!iterate_unit(unit) || rt::rewind(unit) != 0 ||
      rt::read_unformatted(unit, {rt::item(std::span<real>(rec))}) != 0)
    return unit_failure(unit, K);
  std::copy(rec.begin(), rec.begin() + K, b);
  return true;
}

void write_iterate(int unit, bool rewind, const real* x, int n, real v) {
  if (rewind) rt::rewind(unit);
  std::vector<real> rec(x, x + n);
  rec.push_back(v);
  rt::write_unformatted(unit, {rt::item(std::span<const real>(rec))});
  rt::flush(unit);
}

}  // namespace vk::nl
