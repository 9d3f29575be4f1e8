// Helpers shared by the LP and QP controllers.
#include "engine/commands/optim/optim_common.hpp"

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/matrix_kernels.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/variables.hpp"

namespace vk::optim {

// Element i lies i * spacing cells past the first one in WK, so with spacing 2 the element i = 3
// is 6 cells on. There is no range check here; the caller must keep i inside the variable.
real var_view::at(std::int64_t i) const { return WK(first_element(start, spacing) + i * spacing); }

bool describe(std::int32_t ref, var_view& v) {
  if (ref <= 0 || ref > 2 * DATCOM.MAXVAR) return false;
  v.ref = ref;
  std::int32_t r = ref;
  INFO(r, v.start, v.spacing, v.type, v.length, v.cols);
  // Character types and empty variables are refused; v may already be partly filled when false
  // comes back.
  if (v.start <= 0 || v.spacing <= 0 || v.type < vt_data || v.type >= vt_char || v.length < 1)
    return false;
  if (v.cols < 1) v.cols = 1;
  return true;
}

std::vector<real> full_square(const var_view& v, std::int64_t n) {
  std::vector<real> q(static_cast<std::size_t>(n * n), VK_R(0.0));
  if (v.type == vt_symmetric || v.type == vt_triangle) {
    // A packed matrix of order n holds n(n+1)/2 values, 6 for n = 3, which MACOPY spreads over the
    // n * n cells of q.
    std::vector<real> packed(static_cast<std::size_t>(n * (n + 1) / 2));
    for (std::size_t k = 0; k < packed.size(); ++k) packed[k] = v.at(static_cast<std::int64_t>(k));
    MACOPY(q.data(), packed.data(), static_cast<int>(n), v.type == vt_symmetric ? 3 : 4, 1);
  } else {
    for (std::int64_t k = 0; k < n * n; ++k) q[std::size_t(k)] = v.at(k);
  }
  return q;
}

bool create_vector(const std::string& name, std::int64_t n) {
  std::int32_t ref = 0;
  // A request for no values still makes one element, as when QP has m = 0.
  NEWVAR(name, 1, vt_data, n < 1 ? 1 : n, 1, ref);
  return !on(OCOM.ODONT) && ref > 0;
}

void store_vector(const std::string& name, const std::vector<real>& values) {
  var_view v;
  if (!describe(NAMLOC(name), v)) return;
  // The shorter length governs, so elements past values.size() keep their contents.
  std::int64_t n = std::min<std::int64_t>(v.length, static_cast<std::int64_t>(values.size()));
  for (std::int64_t i = 0; i < n; ++i)
    WK(first_element(v.start, v.spacing) + i * v.spacing) = values[std::size_t(i)];
}

std::vector<std::string> value_lines(const real* v, std::int64_t n, int per_line, int w, int d,
                                     std::string_view lead) {
  std::vector<std::string> out;
  std::string line(lead);
  int k = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    line += ed::G(v[i], w, d);
    if (++k == per_line) {
      out.push_back(line);
      line = std::string(lead);
      k = 0;
    }
  }
  // Flushes a short last line: 7 values at 5 to a line give lines of 5 and 2, and n = 0 gives
  // none.
  if (k > 0) out.push_back(line);
  return out;
}

void print_all(const std::vector<std::string>& lines) {
  for (const auto& l : lines) print_line(l);
}

}  // namespace vk::optim
