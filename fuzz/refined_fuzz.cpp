// The refined solve, its sensitivities and its scan on random parameter
// sets and tolerances (the core, as libkzrv calls it for
// KZRV_METHOD_REFINED).
//
// For every set that passes the validation:
//  - x* lies in [0, 1] and is reached within the iteration's bound of
//    evaluations; the status is root, end, jump or flat; or x* is NaN and
//    the status undefined (r is NaN on all of [0, 1]); pr and pa lie in
//    [0, 1] (pa up to the bivariate method's error) or are NaN;
//  - the sensitivities are all NaN for a jump or a flat root, and all
//    finite or NaN otherwise (never written past their 42 values);
//  - the scan's roots come in increasing order inside [0, 1];
//  - solved four in step with three more sets of the input (the batch's
//    lanes), each valid set's report has the bits of its own solve.
#include <cmath>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/validate.hpp"
#include "model/refined_lanes.hpp"
#include "numeric/newton_bracket.hpp"
#include "tests/support/bits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const double tol = (mode & 1) ? in.real() : std::pow(10.0, -in.between(1.0, 16.0));
  const std::int64_t grid = in.integer(1, 64, false);
  double set[14];
  for (int i = 0; i < 14; ++i) set[i] = fuzz::model_parameter(in, i);
  const kzrv::Layout layout = kzrv::Layout::standard();
  if (kzrv::check_set(set, layout).code != kzrv::valid_set) return 0;
  const kzrv::Params p = kzrv::resolve(set, layout);

  // Three more sets from the input, the set itself at a lane of the input's
  // choosing.
  kzrv::Params four[4];
  bool valid[4];
  const int lane = mode >> 1 & 3;
  for (int j = 0; j < 4; ++j) {
    double other[14];
    for (int i = 0; i < 14; ++i) other[i] = j == lane ? set[i] : fuzz::model_parameter(in, i);
    const kzrv::CheckedSet c = kzrv::check_set(other, layout);
    valid[j] = c.code >= 0;
    four[j] = c.p;
  }

  const kzrv::RefinedReport r = kzrv::solve_refined(p, tol);
  const double x = r.report.eq.x;
  const kzrv::Status s = r.report.status;
  FUZZ_CHECK(r.evaluations <= kzrv::newton_max_evaluations + 1, r.evaluations);
  if (s == kzrv::Status::undefined) {
    FUZZ_CHECK(std::isnan(x), x);
  } else {
    FUZZ_CHECK(x >= 0.0 && x <= 1.0, x);
    FUZZ_CHECK(s == kzrv::Status::root || s == kzrv::Status::end || s == kzrv::Status::jump ||
                   s == kzrv::Status::flat,
               static_cast<double>(s));
  }
  FUZZ_CHECK(fuzz::in_unit(r.report.eq.pr, 0.0), r.report.eq.pr);
  FUZZ_CHECK(fuzz::in_unit(r.report.eq.pa, 1e-12), r.report.eq.pa);

  std::vector<double> sens(kzrv::sensitivity_count + 1, 12345.0);
  kzrv::solve_sensitivities(kzrv::RefinedResidual(p), r, sens.data());
  FUZZ_CHECK(sens[kzrv::sensitivity_count] == 12345.0, sens[kzrv::sensitivity_count]);
  if (s == kzrv::Status::jump || s == kzrv::Status::flat || s == kzrv::Status::undefined)
    for (int i = 0; i < kzrv::sensitivity_count; ++i) FUZZ_CHECK(std::isnan(sens[i]), sens[i]);

  {
    kzrv::RefinedReport in_step[4];
    int next = 0, seen = 0;
    kzrv::solve_refined_lanes(
        tol,
        [&](std::int64_t& j, std::int32_t&, kzrv::Params& q) {
          while (next < 4 && !valid[next]) ++next;
          if (next == 4) return false;
          j = next;
          q = four[next++];
          return true;
        },
        [&](std::int64_t j, std::int32_t, const kzrv::RefinedResidual&,
            const kzrv::RefinedReport& got) {
          in_step[j] = got;
          ++seen;
        });
    int want = 0;
    for (int j = 0; j < 4; ++j) {
      if (!valid[j]) continue;
      ++want;
      const kzrv::RefinedReport one = j == lane ? r : kzrv::solve_refined(four[j], tol);
      const kzrv::RefinedReport& got = in_step[j];
      using kzrv::test::same_bits;
      FUZZ_CHECK(same_bits(got.report.eq.x, one.report.eq.x) &&
                     same_bits(got.report.eq.pr, one.report.eq.pr) &&
                     same_bits(got.report.eq.pa, one.report.eq.pa) &&
                     same_bits(got.report.residual, one.report.residual) &&
                     same_bits(got.slope, one.slope) && same_bits(got.at.pc, one.at.pc) &&
                     same_bits(got.at.pfn, one.at.pfn) && got.report.status == one.report.status &&
                     got.evaluations == one.evaluations,
                 got.report.eq.x, one.report.eq.x);
    }
    FUZZ_CHECK(seen == want, static_cast<double>(seen));
  }

  constexpr std::int64_t capacity = 4;
  double roots[4 * capacity];
  std::vector<double> rs(kzrv::sensitivity_count * capacity + 1, 12345.0);
  const std::int64_t n = kzrv::find_equilibria_refined(p, tol, grid, roots, capacity, rs.data());
  FUZZ_CHECK(n >= 0, static_cast<double>(n));
  FUZZ_CHECK(rs[kzrv::sensitivity_count * capacity] == 12345.0, static_cast<double>(n));
  for (std::int64_t i = 0; i < n && i < capacity; ++i) {
    FUZZ_CHECK(roots[4 * i] >= 0.0 && roots[4 * i] <= 1.0, roots[4 * i]);
    if (i > 0) FUZZ_CHECK(roots[4 * i] >= roots[4 * (i - 1)], roots[4 * i], roots[4 * (i - 1)]);
  }
  return 0;
}
