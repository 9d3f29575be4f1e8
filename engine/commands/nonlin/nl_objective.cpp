// FUNCNL: the compiled equations and derivatives of a NLINEAR model run
// over the observations, reduced to the objective and its gradient.
#include "engine/commands/nonlin/nl_objective.hpp"

#include <algorithm>
#include <string>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/real_exp.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/model_evaluator.hpp"
#include "engine/expr/opcodes.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk::nl {

namespace {

constexpr int err_determinant = 52024;

// x <= cap for a positive finite cap. In binary128 by the bits, without
// the library's general comparison: false for a NaN, true for any other
// negative x, and for a positive x the order of the magnitudes' bits.
inline bool at_most(real x, real cap) {
#if VK_INLINE_QUAD_ARITH
  using namespace quad_detail;
  const words a = split(x), c = split(cap);
  if ((c.hi & sign_bit) != 0) return x <= cap;
  const u64 ah = a.hi & ~sign_bit;
  if (ah > (u64(exp_max) << 48) || (ah == (u64(exp_max) << 48) && a.lo != 0)) return false;
  if ((a.hi & sign_bit) != 0) return true;
  return ah < c.hi || (ah == c.hi && a.lo <= c.lo);
#else
  return x <= cap;
#endif
}

// One code sequence at the current observation. Returns false on an
// illegal operation; y receives the END's value: the result of the step
// before it (equations) or the END's operand-2 slot (derivatives).
bool run_code(const std::vector<std::int32_t>& code, std::vector<real>& v, bool derivative, int obs,
              bool warn, real& y, std::int32_t& end_operand) {
  const real cap = machine().exlim;
  real last = 0;
  for (std::size_t at = 0; at + 3 < code.size(); at += 4) {
    const std::int32_t opc = code[at], ia = code[at + 1], ib = code[at + 2], ir = code[at + 3];
    const real a = ia > 0 ? v[static_cast<std::size_t>(ia)] : VK_R(0.0);
    const real b = ib > 0 ? v[static_cast<std::size_t>(ib)] : VK_R(0.0);
    real r = 0;
    const char* bad = nullptr;
    switch (opc) {
      case expr::op_user:
      case expr::op_open:
      case expr::op_coma:
        continue;
      case expr::op_end:
        end_operand = ib;
        y = derivative ? (ib > 0 ? b : 0) : last;
        return true;
      case expr::op_sub:
        r = a - b;
        break;
      case expr::op_mult:
        r = a * b;
        break;
      case expr::op_div:
        if (b != 0)
          r = a / b;
        else
          bad = "DIVIDE";  // 0/0 has no value either
        break;
      case expr::op_pow:
        if (b == vk::trunc(b) && vk::fabs(b) < VK_R(2147483648.0)) {
          if (a == 0 && b < 0) {
            bad = "**";
          } else {
            r = vk::pow(a, b);
            if (!vk::isfinite(r)) bad = "**";
          }
        } else if (a > 0) {
          const real e = b * vk::log(a);
          if (e > cap)
            bad = "**";
          else
            r = vk::exp(e);
        } else {
          bad = "**";
        }
        break;
      case expr::op_copy:
        r = b;
        break;
      case expr::op_neg:
        r = -b;
        break;
      case expr::op_exp:
        if (b > cap)
          bad = "EXP";
        else
          r = vk::rexp(b);
        break;
      case expr::op_abs:
        r = vk::fabs(b);
        break;
      case expr::op_log:
        if (b > 0)
          r = vk::log(b);
        else
          bad = "LOG";
        break;
      default:
        r = a + b;
        break;
    }
    if (bad != nullptr) {
      if (warn) {
        std::string w = bad;
        w.resize(8, ' ');
        print_line(" ...WARNING..ILLEGAL " + w + " IN OBS." + ed::I(obs, 5) +
                   ", VALUE REPLACED BY ZERO  " + ed::G(b, 13, 5));
      }
      return false;
    }
    v[static_cast<std::size_t>(ir)] = r;
    last = r;
  }
  y = last;
  return true;
}

bool value_modes(const model_data& md) {
  return md.logdens || md.density || md.minfunc || md.maxfunc;
}

// One observation the slow way: the equations and derivatives of row t,
// with the illegal-operation warning of the first failing step.
bool run_row(model_data& md, std::vector<real>& v, int t, bool derivatives) {
  const model_code& mc = *md.code;
  const bool vm = value_modes(md);
  for (int j = 1; j <= md.c; ++j) v[static_cast<std::size_t>(j)] = md.col(j)[t];
  for (int i = 1; i <= md.neq; ++i) {
    real y = 0;
    std::int32_t dep = 0;
    if (!run_code(mc.equations[static_cast<std::size_t>(i - 1)], v, false, t + 1, md.warn, y, dep))
      return false;
    if (md.density) {
      if (y <= 0) {
        if (md.warn)
          print_line(" ...WARNING..ILLEGAL DENSITY  IN OBS." + ed::I(t + 1, 5) +
                     ", VALUE REPLACED BY ZERO  " + ed::G(y, 13, 5));
        return false;
      }
      y = vk::log(y);
    }
    real& out = md.resid(i)[t];
    if (vm)
      out = y;
    else if (md.solve)
      out = -y;
    else
      out = dep >= 1 ? md.col(dep)[t] - y : -y;
    if (!derivatives) continue;
    for (int k1 = 1; k1 <= md.k; ++k1) {
      const auto& dc = mc.derivs[static_cast<std::size_t>((k1 - 1) * md.neq + i - 1)];
      real d = 0;
      std::int32_t e2 = 0;
      if (!dc.empty() && !run_code(dc, v, true, t + 1, md.warn, d, e2)) return false;
      md.deriv(k1, i)[t] = -d;
    }
  }
  return true;
}

// Observations in blocks, each step of the code over the whole block: the
// same arithmetic per observation as run_row, with the interpretation paid
// once a block. A block with an illegal operation is run again row by row
// for its warning.
constexpr int block = 256;

// The derivative codes repeat the steps of the equation that do not involve
// the coefficient they differentiate for (EXP(B4*X2) in the derivative for
// B3 of B3*EXP(B4*X2)). Each slot's buffer therefore remembers the step that
// filled it in this block, with the versions of its operands: a step met
// again with the same operands, none of them written since, finds its
// values in place. The arithmetic is the same; only the repeats go.
struct step_made {
  std::uint32_t block = 0;  // the block it was made in (0: never)
  std::int32_t opc = 0, ia = 0, ib = 0;
  std::uint32_t va = 0, vb = 0;  // versions of the operands it read
};

struct column_machine {
  const std::vector<real>& v;  // scalars: coefficients, constants, the one slot
  int c;                       // data slots 1..c are columns of X
  model_data& md;
  int t0 = 0, n = 0;                       // the block
  std::vector<int> index;                  // slot -> buffer number (-1: none yet)
  std::vector<std::vector<real>> buffers;  // block reals each (their data never moves)
  std::vector<int> spread_of;              // slot -> spread scalar (-1: none yet)
  std::vector<std::vector<real>> spreads;
  // Versions of the slots' values (0: data and scalars, never written) and
  // the step behind each result buffer.
  std::vector<std::uint32_t> version;
  std::vector<step_made> made;
  std::uint32_t block_number = 0, writes = 0;

  column_machine(const std::vector<real>& values, model_data& m)
      : v(values),
        c(m.c),
        md(m),
        index(values.size(), -1),
        spread_of(values.size(), -1),
        version(values.size(), 0),
        made(values.size()) {}
  void start_block(int first, int rows) {
    t0 = first;
    n = rows;
    ++block_number;
  }
  std::uint32_t version_of(std::int32_t slot) const {
    return slot > 0 ? version[static_cast<std::size_t>(slot)] : 0;
  }
  real* buffer(std::int32_t slot) {
    int& k = index[static_cast<std::size_t>(slot)];
    if (k < 0) {
      k = static_cast<int>(buffers.size());
      buffers.emplace_back(block);
    }
    return buffers[static_cast<std::size_t>(k)].data();
  }
  // The values of slot over the block (a broadcast scalar when it is none
  // of the data columns or results; zeros for no slot). The scalars do not
  // change while the machine runs: each is spread over a block once.
  const real* operand(std::int32_t slot) {
    if (slot > 0 && slot <= c) return md.col(slot) + t0;
    if (slot > 0) {
      const int k = index[static_cast<std::size_t>(slot)];
      if (k >= 0) return buffers[static_cast<std::size_t>(k)].data();
    }
    const std::size_t at = slot > 0 ? static_cast<std::size_t>(slot) : 0;
    int& k = spread_of[at];
    if (k < 0) {
      k = static_cast<int>(spreads.size());
      spreads.emplace_back(block, slot > 0 ? v[at] : VK_R(0.0));
    }
    return spreads[static_cast<std::size_t>(k)].data();
  }
  // Whether slot is a scalar equal to 1 (x * 1 is x, to the bit).
  bool unit_scalar(std::int32_t slot) const {
    return slot > c && index[static_cast<std::size_t>(slot)] < 0 &&
           v[static_cast<std::size_t>(slot)] == 1;
  }
  // Whether slot is the scalar 2 of a square in binary128, where the
  // library's powq(x, 2) is x * x to the bit (one rounding of the exact
  // square) and the product is much the quicker. (Binary64's pow(x, 2) is
  // not always x * x, so binary64 keeps the library's.)
  bool square_power(std::int32_t slot) const {
    return quad_build && slot > c && index[static_cast<std::size_t>(slot)] < 0 &&
           v[static_cast<std::size_t>(slot)] == 2;
  }
  // Runs code over the block; y the END's values. False on an illegal step.
  bool run(const std::vector<std::int32_t>& code, bool derivative, const real*& y) {
    const real cap = machine().exlim;
    const real* last = nullptr;
    for (std::size_t at = 0; at + 3 < code.size(); at += 4) {
      const std::int32_t opc = code[at], ia = code[at + 1], ib = code[at + 2], ir = code[at + 3];
      if (opc == expr::op_user || opc == expr::op_open || opc == expr::op_coma) continue;
      if (opc == expr::op_end) {
        y = derivative ? operand(ib > 0 ? ib : 0) : last;
        if (y == nullptr) y = operand(0);
        return true;
      }
      real* r = buffer(ir);
      step_made& m = made[static_cast<std::size_t>(ir)];
      const std::uint32_t va = version_of(ia), vb = version_of(ib);
      if (m.block == block_number && m.opc == opc && m.ia == ia && m.ib == ib && m.va == va &&
          m.vb == vb) {
        last = r;
        continue;
      }
      m.block = 0;  // its buffer is about to change
      const real* a = operand(ia);
      const real* b = operand(ib);
      bool ok = true;
      switch (opc) {
        case expr::op_sub:
          for (int t = 0; t < n; ++t) r[t] = rsub(a[t], b[t]);
          break;
        case expr::op_mult:
          if (unit_scalar(ia)) {
            if (r != b) std::copy(b, b + n, r);
          } else if (unit_scalar(ib)) {
            if (r != a) std::copy(a, a + n, r);
          } else {
            for (int t = 0; t < n; ++t) r[t] = rmul(a[t], b[t]);
          }
          break;
        case expr::op_div:
          for (int t = 0; t < n; ++t) {
            ok = ok && b[t] != 0;
            r[t] = b[t] != 0 ? a[t] / b[t] : 0;
          }
          break;
        case expr::op_pow:
          if (square_power(ib)) {
            for (int t = 0; t < n; ++t) {
              r[t] = rmul(a[t], a[t]);
              ok = ok && vk::isfinite(r[t]);
            }
            break;
          }
          for (int t = 0; t < n; ++t) {
            const real at = a[t], bt = b[t];
            if (bt == vk::trunc(bt) && vk::fabs(bt) < VK_R(2147483648.0)) {
              if (at == 0 && bt < 0) {
                ok = false;
                r[t] = 0;
              } else {
                r[t] = vk::pow(at, bt);
                ok = ok && vk::isfinite(r[t]);
              }
            } else if (at > 0) {
              const real e = bt * vk::log(at);
              ok = ok && e <= cap;
              r[t] = e <= cap ? vk::exp(e) : 0;
            } else {
              ok = false;
              r[t] = 0;
            }
          }
          break;
        case expr::op_copy:
          for (int t = 0; t < n; ++t) r[t] = b[t];
          break;
        case expr::op_neg:
          for (int t = 0; t < n; ++t) r[t] = -b[t];
          break;
        case expr::op_exp:
          for (int t = 0; t < n; ++t) {
            const bool within = at_most(b[t], cap);
            ok = ok && within;
            r[t] = within ? vk::rexp(b[t]) : 0;
          }
          break;
        case expr::op_abs:
          for (int t = 0; t < n; ++t) r[t] = vk::fabs(b[t]);
          break;
        case expr::op_log:
          for (int t = 0; t < n; ++t) {
            ok = ok && b[t] > 0;
            r[t] = b[t] > 0 ? vk::log(b[t]) : 0;
          }
          break;
        default:
          for (int t = 0; t < n; ++t) r[t] = radd(a[t], b[t]);
          break;
      }
      if (!ok) return false;
      version[static_cast<std::size_t>(ir)] = ++writes;
      m = step_made{block_number, opc, ia, ib, va, vb};
      last = r;
    }
    y = last != nullptr ? last : operand(0);
    return true;
  }
};

// The equations (and, with derivatives, their derivative codes) at every
// observation into the residual and derivative columns.
bool run_all(model_data& md, const real* b, bool derivatives) {
  const model_code& mc = *md.code;
  std::vector<real> v = mc.values;
  const int n = mc.n;
  for (int j = 1; j <= md.k; ++j) v[static_cast<std::size_t>(n + 1 - j)] = b[j - 1];
  const bool vm = value_modes(md);
  column_machine cm(v, md);
  for (int t0 = 0; t0 < md.nobs; t0 += block) {
    cm.start_block(t0, std::min(block, md.nobs - t0));
    bool ok = true;
    for (int i = 1; i <= md.neq && ok; ++i) {
      const auto& eq = mc.equations[static_cast<std::size_t>(i - 1)];
      const real* y = nullptr;
      if (!cm.run(eq, false, y)) {
        ok = false;
        break;
      }
      const std::int32_t dep = eq.size() >= 4 ? eq[eq.size() - 2] : 0;
      real* out = md.resid(i) + t0;
      for (int t = 0; t < cm.n; ++t) {
        real yt = y[t];
        if (md.density) {
          if (yt <= 0) {
            ok = false;
            break;
          }
          yt = vk::log(yt);
        }
        if (vm)
          out[t] = yt;
        else if (md.solve)
          out[t] = -yt;
        else
          out[t] = dep >= 1 ? rsub(md.col(dep)[t0 + t], yt) : -yt;
      }
      if (!ok || !derivatives) continue;
      for (int k1 = 1; k1 <= md.k && ok; ++k1) {
        const auto& dc = mc.derivs[static_cast<std::size_t>((k1 - 1) * md.neq + i - 1)];
        real* d = md.deriv(k1, i) + t0;
        if (dc.empty()) {
          std::fill(d, d + cm.n, VK_R(0.0));
          continue;
        }
        const real* dy = nullptr;
        if (!cm.run(dc, true, dy)) {
          ok = false;
          break;
        }
        for (int t = 0; t < cm.n; ++t) d[t] = -dy[t];
      }
    }
    if (ok) continue;
    // The slow way through the block finds the observation and warns.
    for (int t = t0; t < t0 + cm.n; ++t)
      if (!run_row(md, v, t, derivatives)) return false;
    return false;
  }
  return true;
}

real inv_quadratic(const std::vector<real>& w, const real* p, const real* q, int m) {
  real acc = 0;
  for (int r = 1; r <= m; ++r)
    for (int c = 1; c <= m; ++c) acc += p[r - 1] * w[packed_at(r, c)] * q[c - 1];
  return acc;
}

}  // namespace

bool run_equations(model_data& md, const real* b) { return run_all(md, b, false); }

bool run_equations_and_derivatives(model_data& md, const real* b) { return run_all(md, b, true); }

bool FUNCNL(model_data& md, const real* b, real& f, real* g, real* h) {
  const int K = md.k, neq = md.neq, N = md.nobs;
  // An outside program computes the value and the gradient.
  if (!md.voskfunc.empty() && N >= 1) {
    std::vector<real> grad(static_cast<std::size_t>(K), 0);
    if (!expr::run_outside_model(md.voskfunc, md.voskuser, b, K, f, grad.data())) return false;
    if (g != nullptr) std::copy(grad.begin(), grad.end(), g);
    return true;
  }
  const bool derivatives = !md.code->derivs.empty();
  if (!run_all(md, b, derivatives)) return false;
  const real zz = static_cast<real>(N);
  if (value_modes(md)) {
    real sum = 0;
    for (int i = 1; i <= neq; ++i)
      for (int t = 0; t < N; ++t) sum += md.resid(i)[t];
    f = md.minfunc ? sum : -sum;
    if (g != nullptr && derivatives)
      for (int k1 = 1; k1 <= K; ++k1) {
        real s = 0;
        for (int i = 1; i <= neq; ++i)
          for (int t = 0; t < N; ++t) s += md.deriv(k1, i)[t];
        g[k1 - 1] = md.minfunc ? -s : s;
      }
    return true;
  }
  const int P = neq * (neq + 1) / 2;
  std::vector<real> S(static_cast<std::size_t>(P), 0);
  for (int j = 1; j <= neq; ++j)
    for (int i = 1; i <= j; ++i) {
      if (md.solve && i != j) continue;
      real s = 0;
      const real* ei = md.resid(i);
      const real* ej = md.resid(j);
      for (int t = 0; t < N; ++t) s = radd_mul(s, ei[t], ej[t]);
      S[packed_at(i, j)] = s / zz;
    }
  if (!md.systems) md.sigma = S;
  md.sse = S[0];

  if (md.instruments > 0) {
    const int n1 = md.instruments, M = md.m();
    // u_i = Z' e_i, and Gamma_i = Z' D_i (n1 x K) for each equation.
    std::vector<real> u(static_cast<std::size_t>(n1) * neq, 0);
    std::vector<real> gam(static_cast<std::size_t>(n1) * K * neq, 0);
    auto U = [&](int i, int a) -> real& { return u[static_cast<std::size_t>(i - 1) * n1 + a - 1]; };
    auto Gm = [&](int i, int a, int k1) -> real& {
      return gam[(static_cast<std::size_t>(i - 1) * K + (k1 - 1)) * n1 + a - 1];
    };
    for (int i = 1; i <= neq; ++i)
      for (int a = 1; a <= n1; ++a) {
        const real* z = md.col(a);
        const real* e = md.resid(i);
        real s = 0;
        for (int t = 0; t < N; ++t) s += z[t] * e[t];
        U(i, a) = s;
        if (derivatives)
          for (int k1 = 1; k1 <= K; ++k1) {
            const real* d = md.deriv(k1, i);
            real sd = 0;
            for (int t = 0; t < N; ++t) sd += z[t] * d[t];
            Gm(i, a, k1) = sd;
          }
      }
    // Weights of the equation pairs: the identity, or sigma^ij.
    auto weight = [&](int i, int j) -> real {
      if (md.systems) return md.sigma[packed_at(i, j)];
      return i == j ? 1 : 0;
    };
    std::vector<real> gout(static_cast<std::size_t>(K), 0);
    std::vector<real> hh(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
    if (md.gmm) {
      // m stacked equation by equation; Gamma rows likewise.
      std::vector<real> mv(static_cast<std::size_t>(M));
      for (int i = 1; i <= neq; ++i)
        for (int a = 1; a <= n1; ++a) mv[static_cast<std::size_t>((i - 1) * n1 + a - 1)] = U(i, a);
      f = inv_quadratic(md.w, mv.data(), mv.data(), M);
      if (derivatives) {
        std::vector<real> wm(static_cast<std::size_t>(M), 0), wg(static_cast<std::size_t>(M) * K);
        for (int r = 1; r <= M; ++r)
          for (int c = 1; c <= M; ++c) wm[r - 1] += md.w[packed_at(r, c)] * mv[c - 1];
        auto Grow = [&](int r, int k1) {
          const int i = (r - 1) / n1 + 1, a = (r - 1) % n1 + 1;
          return Gm(i, a, k1);
        };
        for (int k1 = 1; k1 <= K; ++k1) {
          real s = 0;
          for (int r = 1; r <= M; ++r) s += Grow(r, k1) * wm[r - 1];
          gout[k1 - 1] = 2 * s;
          for (int r = 1; r <= M; ++r) {
            real acc = 0;
            for (int c = 1; c <= M; ++c) acc += md.w[packed_at(r, c)] * Grow(c, k1);
            wg[static_cast<std::size_t>(k1 - 1) * M + r - 1] = acc;
          }
        }
        for (int q = 1; q <= K; ++q)
          for (int p = 1; p <= q; ++p) {
            real s = 0;
            for (int r = 1; r <= M; ++r)
              s += Grow(r, p) * wg[static_cast<std::size_t>(q - 1) * M + r - 1];
            hh[packed_at(p, q)] = s;
          }
      }
    } else {
      f = 0;
      for (int i = 1; i <= neq; ++i)
        for (int j = 1; j <= neq; ++j) {
          const real wij = weight(i, j);
          if (wij == 0) continue;
          f += wij * inv_quadratic(md.w, &U(i, 1), &U(j, 1), n1);
          if (!derivatives) continue;
          // W u_j and W Gamma_j.
          std::vector<real> wu(static_cast<std::size_t>(n1), 0);
          for (int r = 1; r <= n1; ++r)
            for (int c = 1; c <= n1; ++c) wu[r - 1] += md.w[packed_at(r, c)] * U(j, c);
          for (int k1 = 1; k1 <= K; ++k1) {
            real s = 0;
            for (int r = 1; r <= n1; ++r) s += Gm(i, r, k1) * wu[r - 1];
            gout[k1 - 1] += 2 * wij * s;
          }
          if (h == nullptr) continue;
          for (int q = 1; q <= K; ++q) {
            std::vector<real> wg(static_cast<std::size_t>(n1), 0);
            for (int r = 1; r <= n1; ++r)
              for (int c = 1; c <= n1; ++c) wg[r - 1] += md.w[packed_at(r, c)] * Gm(j, c, q);
            for (int p = 1; p <= q; ++p) {
              real s = 0;
              for (int r = 1; r <= n1; ++r) s += Gm(i, r, p) * wg[r - 1];
              hh[packed_at(p, q)] += wij * s;
            }
          }
        }
    }
    if (g != nullptr && derivatives)
      for (int k1 = 0; k1 < K; ++k1) g[k1] = gout[k1];
    if (h != nullptr) {
      for (std::size_t q = 0; q < hh.size(); ++q) h[q] = hh[q];
      set_inversion_label(" ...NOTE..ATTEMPTING INVERSION OF HESSIAN FOR COVARIANCE MATRIX");
      int fault = 0;
      if (PCHINV(h, K, fault) != 0) {
        INVERR(fault);
        return false;
      }
    }
    return true;
  }

  if (md.solve) {
    f = 0;
    for (int i = 1; i <= neq; ++i) f += S[packed_at(i, i)];
    md.sse = f;
    if (g != nullptr && derivatives)
      for (int k1 = 1; k1 <= K; ++k1) {
        real s = 0;
        for (int i = 1; i <= neq; ++i) {
          const real* e = md.resid(i);
          const real* d = md.deriv(k1, i);
          for (int t = 0; t < N; ++t) s = radd_mul(s, 2 * d[t], e[t]);
        }
        g[k1 - 1] = s;
      }
    return true;
  }

  // Inverse and log-determinant of S/N.
  std::vector<real> inv = S;
  real logdet = 0, d = 0;
  if (neq == 1) {
    d = S[0];
    if (d > 0) {
      logdet = vk::log(d);
      inv[0] = 1 / d;
    }
  } else {
    int fault = 0;
    set_inversion_label(" ...NOTE..ATTEMPTING CALCULATION OF DETERMINANT OF SIGMA");
    if (PCHOL(inv.data(), neq, fault) != 0) {
      d = 0;
    } else {
      LDETPK(inv.data(), neq, logdet);
      d = vk::exp(logdet);
      if (PCHINV(inv.data(), -neq, fault) != 0) d = 0;
    }
    set_inversion_label("");
  }
  md.sse = d;
  if (!(d > 0)) {
    print_line(" ...ERROR..DETERMINANT OF SIGMA NOT POSITIVE =" + ed::G(d, 13, 5));
    set_err(err_determinant);
    return false;
  }
  md.sinv = inv;
  f = md.lscale * logdet + md.lconst;
  if (g != nullptr && derivatives)
    for (int k1 = 1; k1 <= K; ++k1) {
      real s = 0;
      for (int i = 1; i <= neq; ++i)
        for (int j = 1; j <= neq; ++j) {
          const real* ei = md.resid(i);
          const real* ej = md.resid(j);
          const real* di = md.deriv(k1, i);
          const real* dj = md.deriv(k1, j);
          real a = 0;
          if (i == j) {
            // d e + e d is twice the one product, exactly, and so is the
            // sum of the doubled terms twice the sum.
            for (int t = 0; t < N; ++t) a = radd_mul(a, di[t], ej[t]);
            a *= 2;
          } else {
            for (int t = 0; t < N; ++t) a = radd(a, radd(rmul(di[t], ej[t]), rmul(ei[t], dj[t])));
          }
          s += inv[packed_at(i, j)] * a;
        }
      g[k1 - 1] = s / 2;
    }
  return true;
}

}  // namespace vk::nl
