#include "engine/commands/nonlin/iterate_records.hpp"

#include "engine/runtime/units.hpp"

namespace vk::nl {

bool iterate_unit(int unit) {
  rt::inquiry q;
  rt::inquire(unit, q);
  if (q.opened && !q.formatted) return true;
  rt::open_options o;
  o.form = rt::file_form::unformatted;
  if (q.opened && !q.name.empty()) return rt::open(unit, q.name, o) == 0;
  o.status = rt::file_status::scratch;
  return rt::open(unit, "", o) == 0;
}

}  // namespace vk::nl
