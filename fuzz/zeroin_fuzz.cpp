// zeroin_ on random piecewise functions, ends and tolerances.
//
// The function is piecewise linear over up to eight breakpoints, each piece
// with its own value and slope drawn from any doubles (NaN and infinities
// included), or, one time in four, a function that ignores x and returns a
// fuzzer-chosen sequence of values.  Properties:
//  - f is called first at ax, then at bx, each time with the address of the
//    routine's own variable (never ax or bx), which it does not change;
//  - the result is one of the points at which f was evaluated;
//  - when f(ax) and f(bx) do not have strictly opposite signs (and neither
//    is NaN), there are exactly two evaluations and the result is the end
//    with the smaller |f|, bx on a tie;
//  - for finite ends and a sign change between them, every point of
//    evaluation lies between the ends, and when every value of f is finite it is a zero of
//    f or has an evaluated point of the opposite sign within 2 tol1 of it
//    (tol1 the routine's tolerance at the two points);
//  - the inputs are not written.
// The time bound is the fuzzer's -timeout.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"

namespace {

struct Piece {
  double from, value, slope;
};
std::vector<Piece> pieces;
std::vector<double> sequence;
bool use_sequence = false;
std::vector<double> points, values, last_points, last_values;
const double* forbidden[2] = {nullptr, nullptr};
bool bad_address = false;

double f(const double* x) {
  if (x == forbidden[0] || x == forbidden[1]) bad_address = true;
  points.push_back(*x);
  double v;
  if (use_sequence) {
    v = sequence[points.size() % sequence.size()];
  } else {
    const Piece* p = &pieces[0];
    for (const Piece& q : pieces)
      if (*x >= q.from) p = &q;
    v = p->value + p->slope * (*x - std::max(p->from, -10.0));
  }
  values.push_back(v);
  return v;
}

double last_abstol = 0, last_reltol = 0;

void print_evaluations() {
  std::fprintf(stderr, "  abstol %.17g reltol %.17g\n", last_abstol, last_reltol);
  for (std::size_t i = 0; i < last_points.size(); ++i)
    std::fprintf(stderr, "  f(%.17g) = %.17g\n", last_points[i], last_values[i]);
}

int sign(double v) { return v > 0.0 ? 1 : v < 0.0 ? -1 : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const double ax = (mode & 1) ? in.real() : in.between(-10.0, 10.0);
  const double bx = (mode & 2) ? in.real() : in.between(-10.0, 10.0);
  const double abstol = (mode & 4) ? in.real() : std::pow(10.0, -in.between(0.0, 18.0));
  const double reltol = (mode & 8) ? in.real() : ((mode & 16) ? abstol : 0.0);
  use_sequence = (mode & 96) == 96;

  pieces.clear();
  sequence.clear();
  const int npieces = 1 + in.byte() % 8;
  double from = -fuzz::inf;
  for (int i = 0; i < npieces; ++i) {
    const bool wild = (in.byte() & 3) == 0;
    const double value = wild ? in.real() : in.between(-5.0, 5.0);
    const double slope = wild ? in.real() : in.between(-5.0, 5.0);
    pieces.push_back({from, value, slope});
    from = std::max(i == 0 ? -10.0 : from, in.between(-10.0, 10.0));
  }
  for (int i = 0; i < 16; ++i) sequence.push_back(in.real());

  points.clear();
  values.clear();
  fuzz::describe_failure = print_evaluations;
  bad_address = false;
  forbidden[0] = &ax;
  forbidden[1] = &bx;
  const double ax0 = ax, bx0 = bx, abstol0 = abstol, reltol0 = reltol;
  const double x = zeroin_(f, &ax, &bx, &abstol, &reltol);
  last_points = points;
  last_values = values;
  last_abstol = abstol;
  last_reltol = reltol;

  FUZZ_CHECK(!bad_address, ax, bx);
  FUZZ_CHECK(fuzz::unchanged(ax, ax0) && fuzz::unchanged(bx, bx0) &&
                 fuzz::unchanged(abstol, abstol0) && fuzz::unchanged(reltol, reltol0),
             ax, bx, abstol, reltol);
  FUZZ_CHECK(points.size() >= 2, static_cast<double>(points.size()));
  FUZZ_CHECK(fuzz::same_bits(points[0], ax) && fuzz::same_bits(points[1], bx), points[0],
             points[1]);
  bool evaluated = false;
  for (double p : points) evaluated = evaluated || fuzz::same_bits(p, x);
  FUZZ_CHECK(evaluated, x, static_cast<double>(points.size()));

  const std::size_t calls = last_points.size();
  const double fa = last_values[0], fb = last_values[1];
  const bool no_nan = !std::isnan(fa) && !std::isnan(fb);
  if (no_nan && sign(fa) * sign(fb) >= 0) {
    FUZZ_CHECK(calls == 2, static_cast<double>(calls), fa, fb);
    FUZZ_CHECK(fuzz::same_bits(x, std::fabs(fb) > std::fabs(fa) ? ax : bx), x, ax, bx);
  } else if (std::isfinite(ax) && std::isfinite(bx)) {
    for (double p : last_points)
      FUZZ_CHECK(p >= std::min(ax, bx) && p <= std::max(ax, bx), p, ax, bx);
    // With every value finite the result brackets a sign change with some
    // evaluated point within 2 tol1 of it, or is a zero.
    bool finite_values = true;
    for (double v : last_values) finite_values = finite_values && std::isfinite(v);
    const double ta = abstol >= 0.0 ? 0.5 * abstol : 0.0;
    const double tr = std::max(std::isnan(reltol) ? 0.0 : 0.5 * reltol, 4.440892098500626e-16);
    if (finite_values && std::isfinite(ta) && std::isfinite(tr)) {
      double fx = 0.0;
      for (std::size_t i = 0; i < calls; ++i)
        if (fuzz::same_bits(last_points[i], x)) fx = last_values[i];
      bool bracketed = fx == 0.0;
      for (std::size_t i = 0; i < calls && !bracketed; ++i) {
        const double c = last_points[i], fc = last_values[i];
        const double tol1 = tr * std::max(std::fabs(x), std::fabs(c)) + ta;
        // Among denormals the halving of the bracket and tol1 round by a
        // unit of 4.9e-324 each: a few such units of slack.
        bracketed = sign(fc) * sign(fx) < 0 &&
                    std::fabs(c - x) <= 2.0 * tol1 * (1.0 + 1e-15) + 1e-322;
      }
      FUZZ_CHECK(bracketed, x, fx, static_cast<double>(calls));
    }
  }
  return 0;
}
