// Simulated annealing (Corana et al., Goffe-Ferrier-Rogers form) with its
// own Marsaglia-Zaman (RANMAR) generator, so that annealing never disturbs
// the engine's main random stream.
#include "engine/numlib/simulated_annealing.hpp"

#include <string>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/run_record.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {

// The annealing generator record.
struct sa_generator {
  real u[97];
  real c, cd, cm;
  int i97, j97;
};
run_record<sa_generator> sagen;

std::string list_real(real x) { return std::string(" ").append(format_real(x, 'G', 15)); }

void labelled(const char* label, real v) { print_line(label + ed::G(v, 25, 18)); }

}  // namespace

// Seeds out of range leave the generator untouched. Accepted seeds rebuild the whole state, so the
// same pair repeats the same stream.
bool SASEED(int iseed1, int iseed2) {
  if (iseed1 < 0 || iseed1 > 31328 || iseed2 < 0 || iseed2 > 30081) {
    print_line(" THE FIRST RANDOM NUMBER SEED MUST HAVE A VALUEBETWEEN 0 AND 31328");
    print_line(" THE SECOND RANDOM NUMBER SEED MUST HAVE A VALUEBETWEEN 0 AND 30081");
    return false;
  }
  // Splits the two seeds into four small starting values: 1802 and 9373 give i = 12, j = 34, k =
  // 56 and l = 78.
  int i = (iseed1 / 177) % 177 + 2;
  int j = iseed1 % 177 + 2;
  int k = (iseed2 / 169) % 178 + 1;
  int l = iseed2 % 169;
  for (int ii = 0; ii < 97; ++ii) {
    real s = 0, t = VK_R(0.5);
    // Builds 24 binary digits, highest first, so each table entry is a multiple of 2^-24 below 1.
    for (int jj = 0; jj < 24; ++jj) {
      const int m = (((i * j) % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= VK_R(0.5);
    }
    sagen.u[ii] = s;
  }
  // These are multiples of 2^-24 as well, which keeps the additions and subtractions in sa_uniform
  // exact.
  sagen.c = VK_R(362436.0) / VK_R(16777216.0);
  sagen.cd = VK_R(7654321.0) / VK_R(16777216.0);
  sagen.cm = VK_R(16777213.0) / VK_R(16777216.0);
  // One-based table positions; their starting distance sets the lags, and both then step down
  // together and wrap to 97.
  sagen.i97 = 97;
  sagen.j97 = 33;
  return true;
}

// Needs a successful SASEED first. It combines a subtractive lagged sequence with a second
// sequence c, both kept in [0, 1) by adding back after a borrow.
real sa_uniform() {
  real u = sagen.u[sagen.i97 - 1] - sagen.u[sagen.j97 - 1];
  if (u < 0) u += 1;
  // The table receives the value before c is subtracted, so the second sequence never feeds back
  // into the first.
  sagen.u[sagen.i97 - 1] = u;
  if (--sagen.i97 == 0) sagen.i97 = 97;
  if (--sagen.j97 == 0) sagen.j97 = 97;
  sagen.c -= sagen.cd;
  if (sagen.c < 0) sagen.c += sagen.cm;
  u -= sagen.c;
  if (u < 0) u += 1;
  return u;
}

void SAPRTS(const real* v, int n, std::string_view title) {
  print_line("");
  print_line(std::string(25, ' ') + std::string(title));
  int next = 0;
  // Ten values go on a line: n = 25 gives three lines, the last with five values.
  for (int line = 0; line <= (n > 10 ? n / 10 : 0); ++line) {
    std::string s;
    for (int c = 0; c < 10 && next < n; ++c) s += ed::G(v[next++], 12, 5) + " ";
    print_line(s);
  }
}

// At each temperature the search makes random moves one coordinate at a time, adapts the step
// lengths vm, tests for convergence, then scales t by rt and restarts from the best point. x, t,
// vm and possibly the bounds are changed in place. The caller supplies fstar with neps entries and
// xp and nacp with n. ier ends as 0 converged, 1 evaluation budget reached, 2 start outside the
// bounds, 3 temperature not positive, or 4 bad seeds.
void SANNEA(int n, real* x, bool sign, real rt, real eps, int ns, int nt, int neps, int maxevl,
            real* lb, real* ub, const real* c, int iprint, int iseed1, int iseed2, real& t,
            real* vm, real* xopt, real& fopt, int& nacc, int& nfcnev, int& nobds, int& ier,
            real* fstar, real* xp, int* nacp, const sa_objective& fcn, const sa_switches& sw) {
  // Seeding comes first, so on this exit the counters, xopt and fopt are not set.
  if (!SASEED(iseed1, iseed2)) {
    ier = 4;
    return;
  }
  nacc = nobds = nfcnev = 0;
  ier = 99;
  for (int i = 0; i < n; ++i) {
    xopt[i] = x[i];
    nacp[i] = 0;
  }
  // The huge filler keeps the convergence test from passing until neps temperatures have been
  // recorded; with neps = 4 the fourth is the earliest.
  for (int i = 0; i < neps; ++i) fstar[i] = VK_R(1e20);
  if (t <= 0) {
    print_line("   THE INITIAL TEMPERATURE IS NOT POSITIVE. ");
    print_line("   RESET THE VARIABLE T. ");
    ier = 3;
    return;
  }
  for (int i = 0; i < n; ++i)
    if (ub[i] < lb[i]) {
      // The swap is made in the caller's own arrays.
      std::swap(ub[i], lb[i]);
      print_line(" ..WARNING UPPER AND LOWER BOUNDS SWAPPED");
      print_line("     DUE TO INCONSISTENT DEFINITION");
    }
  for (int i = 0; i < n; ++i)
    if (x[i] < lb[i] || x[i] > ub[i]) {
      print_line("   THE STARTING VALUE (X) IS OUTSIDE THE BOUNDS ");
      print_line("   (LB AND UB). EXECUTION TERMINATED WITHOUT ANY");
      print_line("   OPTIMIZATION. RESPECIFY X, UB OR LB SO THAT  ");
      print_line("   LB(I) .LT. X(I) .LT. UB(I), I = 1, N. ");
      ier = 2;
      return;
    }
  // The search maximises f; every reported value is the negative of the
  // objective's value.
  auto evaluate = [&](const real* p) {
    // f, fp and fopt hold this signed value inside the search; reported turns it back for printing
    // and for the final fopt.
    const real v = fcn(p);
    return sign ? -v : v;
  };
  auto reported = [&](real f) { return sign ? f : -f; };
  const char* up_label = sign ? "     UPHILL:                  " : "     DOWNHILL:                ";

  real f = evaluate(x);
  nfcnev = 1;
  fopt = f;
  fstar[0] = f;
  if (iprint > 0) {
    print_line("  ");
    SAPRTS(x, n, "INITIAL X");
    print_line("  INITIAL F: ");
    print_line(ed::G(reported(f), 25, 18));
  }
  int tempcount = 0;
  for (;;) {
    int nup = 0, ndown = 0, nrej = 0, lnobds = 0, nnew = 0;
    // One temperature costs nt * ns * n evaluations: nt = 5, ns = 20 and n = 2 make 200.
    for (int m = 0; m < nt; ++m) {
      for (int jj = 0; jj < ns; ++jj) {
        for (int h = 0; h < n; ++h) {
          for (int i = 0; i < n; ++i) {
            if (i == h)
              xp[i] = x[i] + (2 * sa_uniform() - 1) * vm[i];
            else
              xp[i] = x[i];
            // A coordinate that leaves its bounds is redrawn uniformly between them, and the
            // resulting point is still evaluated and may be accepted.
            if (xp[i] < lb[i] || xp[i] > ub[i]) {
              xp[i] = lb[i] + (ub[i] - lb[i]) * sa_uniform();
              ++lnobds;
              ++nobds;
              if (sw.dump) {
                print_line("  ");
                SAPRTS(x, n, "CURRENT X");
                print_line("  CURRENT F: " + ed::G(reported(f), 25, 18));
                SAPRTS(xp, n, "TRIAL X");
                print_line("  POINT REJECTED SINCE OUT OF BOUNDS");
              }
            }
          }
          const real fp = evaluate(xp);
          ++nfcnev;
          if (sw.dump) {
            print_line("  ");
            SAPRTS(x, n, "CURRENT X");
            print_line("  CURRENT F: " + ed::G(reported(f), 25, 18));
            SAPRTS(xp, n, "TRIAL X");
            print_line("  RESULTING F: " + ed::G(reported(fp), 25, 18));
          }
          // The evaluation that reaches maxevl is not compared, even if it is better. On this exit
          // the best point is in xopt, while x stays at the current point.
          if (nfcnev >= maxevl) {
            print_line("  ...WARNING..TOO MANY FUNCTION EVALUATIONS; CONSIDER ");
            print_line("  INCREASING SAITER OR SACONV, OR DECREASING ");
            print_line("  SATRF. THESE RESULTS ARE LIKELY TO BE ");
            print_line("  POOR.");
            ier = 1;
            fopt = reported(fopt);
            return;
          }
          // Ties count as uphill moves, so the search can drift across a flat region.
          if (fp >= f) {
            if (sw.dump) print_line("  POINT ACCEPTED");
            for (int i = 0; i < n; ++i) x[i] = xp[i];
            f = fp;
            ++nacc;
            ++nacp[h];
            ++nup;
            if (fp > fopt) {
              if (sw.dump) print_line("  NEW OPTIMUM");
              for (int i = 0; i < n; ++i) xopt[i] = xp[i];
              fopt = fp;
              ++nnew;
            }
          } else {
            // Metropolis rule: a point worse by 2 at t = 4 is accepted with probability exp(-0.5),
            // about 0.61. Very negative exponents become probability 0, which no draw can be
            // below.
            const real e = (fp - f) / t;
            real p;
            if (e > 174)
              p = VK_R(3.69e75);
            else if (e < -180)
              p = 0;
            else
              p = vk::exp(e);
            if (sa_uniform() < p) {
              if (sw.dump)
                print_line(sign ? "  THOUGH LOWER, POINT ACCEPTED"
                                : "  THOUGH HIGHER, POINT ACCEPTED");
              for (int i = 0; i < n; ++i) x[i] = xp[i];
              f = fp;
              ++nacc;
              ++nacp[h];
              ++ndown;
            } else {
              ++nrej;
              if (sw.dump) print_line(sign ? "  LOWER POINT REJECTED" : "  HIGHER POINT REJECTED");
            }
          }
        }
      }
      for (int i = 0; i < n; ++i) {
        // Steers acceptance towards 40 to 60 percent, leaving vm alone inside that band. With c =
        // 2 and ns = 20, 16 acceptances double vm and 4 halve it.
        const real ratio = static_cast<real>(nacp[i]) / ns;
        if (ratio > VK_R(0.6))
          vm[i] *= 1 + c[i] * (ratio - VK_R(0.6)) / VK_R(0.4);
        else if (ratio < VK_R(0.4))
          vm[i] /= 1 + c[i] * (VK_R(0.4) - ratio) / VK_R(0.4);
        // A step longer than the whole range would only produce more trials out of bounds.
        if (vm[i] > ub[i] - lb[i]) vm[i] = ub[i] - lb[i];
      }
      if (sw.dump) {
        print_line("");
        print_line(" INTERMEDIATE RESULTS AFTER STEP LENGTH ADJUSTMENT");
        print_line("");
        SAPRTS(vm, n, "NEW STEP LENGTH (VM)");
        SAPRTS(xopt, n, "CURRENT OPTIMAL X");
        SAPRTS(x, n, "CURRENT X");
        print_line(" ");
      }
      // Each adjustment must see only the acceptances of its own ns sweeps.
      for (int i = 0; i < n; ++i) nacp[i] = 0;
    }
    if (sw.dump) {
      print_line("");
      print_line(" INTERMEDIATE RESULTS BEFORE NEXT TEMPERATURE REDUCTION");
      print_line("");
      print_line("  CURRENT TEMPERATURE:            " + ed::G(t, 12, 5));
      labelled(sign ? "  MAX FUNCTION VALUE SO FAR:  " : "  MIN FUNCTION VALUE SO FAR:  ",
               reported(fopt));
      print_line("  TOTAL MOVES:                " + ed::I(nup + ndown + nrej, 8));
      print_line(up_label + ed::I(nup, 8));
      print_line((sign ? "     ACCEPTED DOWNHILL:       " : "     ACCEPTED UPHILL:         ") +
                 ed::I(ndown, 8));
      print_line((sign ? "     REJECTED DOWNHILL:       " : "     REJECTED UPHILL:         ") +
                 ed::I(nrej, 8));
      print_line((sign ? "  OUT OF BOUNDS TRIALS:       " : "  TRIALS OUT OF BOUNDS:       ") +
                 ed::I(lnobds, 8));
      print_line((sign ? "  NEW MAXIMA THIS TEMPERATURE:" : "  NEW MINIMA THIS TEMPERATURE:") +
                 ed::I(nnew, 8));
      SAPRTS(xopt, n, "CURRENT OPTIMAL X");
      SAPRTS(vm, n, "STEP LENGTH (VM)");
      print_line(" ");
    }
    // Records the current value at the end of this temperature, not the best one.
    fstar[0] = f;
    // Stops only if the current value is within eps of the best and of all the last neps recorded
    // values.
    bool quit = fopt - f <= eps;
    for (int k = 0; k < neps && quit; ++k)
      if (vk::fabs(f - fstar[k]) > eps) quit = false;
    ++tempcount;
    // With rt above 1 the temperature rises instead, and the run also ends once each step length
    // has reached the full width of its bounds.
    if (rt > 1) {
      bool covered = true;
      for (int i = 0; i < n; ++i)
        if (vm[i] < ub[i] - lb[i]) covered = false;
      if (covered) quit = true;
      if (tempcount == 20) {
        if (sw.print) {
          print_line(" VM FOR INCREASING TEMPERATURE - " + list_real(t));
          print_line(" I     VM    UB     BL");
          for (int i = 0; i < n; ++i)
            print_line(ed::I(i + 1, 6) + list_real(vm[i]) + list_real(ub[i]) + list_real(lb[i]));
          tempcount = 0;
        } else {
          // Moves the counter past 20 so that the report test does not match again.
          tempcount = 21;
        }
      }
    } else if (rt < 1) {
      if (tempcount == 20) {
        if (sw.print) {
          print_line(" CURRENT TEMPERATURE" + list_real(t));
          print_line(" CURRENT ESTIMATE");
          for (int i = 0; i < n; ++i) print_line(list_real(x[i]));
          tempcount = 0;
        } else {
          tempcount = 21;
        }
      }
    }
    if (quit) {
      print_line(" NUMBER OF TRIALS " + std::to_string(nfcnev));
      // Only this exit copies the best point back to x.
      for (int i = 0; i < n; ++i) x[i] = xopt[i];
      ier = 0;
      fopt = reported(fopt);
      if (sw.dump) {
        print_line("");
        print_line("  SA ACHIEVED TERMINATION CRITERIA. IER = 0. ");
        print_line("");
      }
      return;
    }
    t *= rt;
    // Shifts from the oldest entry down so that no value is overwritten before it is copied; slot
    // 0 is refilled at the end of the next temperature.
    for (int k = neps - 1; k >= 1; --k) fstar[k] = fstar[k - 1];
    // f and x must be reset together, since f is the value at x that the next trials are compared
    // with.
    f = fopt;
    for (int i = 0; i < n; ++i) x[i] = xopt[i];
  }
}

}  // namespace vk
