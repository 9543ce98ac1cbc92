#include "model/solve_set.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/branches.hpp"
#include "model/equilibria.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/root_search.hpp"
#include "model/no_root_beyond.hpp"
#include "model/validate.hpp"

namespace kzrv {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

void fill_nan(double* out, int count) noexcept {
  if (out != nullptr)
    for (int i = 0; i < count; ++i) out[i] = nan;
}

// The report of a walk of lowest or highest that found its root.
// slope: dr/dx at its x.
template <class Point>
EquilibriumReport extreme_report(const Extreme<Point>& e, double prior, double slope) noexcept {
  return EquilibriumReport{Equilibrium{e.x, e.at.pr, e.at.pa, prior}, e.at.residual,
                           strict_sign_change(e.start.at_lo.residual, e.at_one.residual),
                           e.start.nan_at_zero, e.status, slope};
}

// A row without an equilibrium: follow's fold or lost.
EquilibriumReport no_equilibrium(double prior, bool nan_at_zero, Status s) noexcept {
  return EquilibriumReport{Equilibrium{nan, nan, nan, prior}, nan, false, nan_at_zero, s, nan};
}

// The continuation of follow: the branch options of a solve at tolerance tol.
// One step may span the whole segment (an optimiser's step is short); the
// step control shortens it where the branch bends.
BranchOptions follow_options(double tol) noexcept {
  BranchOptions o;
  o.tol = std::clamp(tol, 1e-14, 1e-3);
  o.max_step = 1.0;
  o.first_step = 1.0;
  o.max_points = 10000;
  o.scans = 0;
  return o;
}

Status follow_status(BranchStatus s) noexcept {
  return s == BranchStatus::fold ? Status::fold : Status::lost;
}

// The bracket solve's answer as lowest (highest): a root x inside (lo, 1)
// that prove_no_root_beyond shows to be the model's lowest (highest), and an
// end that the walk would not list before it (end_listed: the scan's rule
// for ends lists the end beyond x).  The window is where the model's root
// lies: the root finder leaves x within 2 tol of its residual's root, and
// that is within the method's error on r over |dr/dx| of the model's.
bool bracket_is_extreme(const Params& p, double lo, const EquilibriumReport& b, double tol,
                        double method_error, bool highest, bool end_listed) noexcept {
  if (b.status != Status::root || end_listed || !(lo < b.eq.x && b.eq.x < 1.0)) return false;
  const double error = method_error / (b.eq.pa < 1.0 ? b.eq.pa : 1.0) / std::fabs(b.slope);
  const double w = 4.0 * (tol > 0.0 ? tol : 0.0) + 4.0 * error + beyond_root_window;
  if (!(w < beyond_root_window_limit)) return false;
  return prove_no_root_beyond(p, lo, b.eq.x, w, b.slope, highest, beyond_root_budget).proven;
}

}  // namespace

SelectedRefined select_refined(const RefinedResidual& residual, const SolveOptions& options,
                               const Params* start, double start_x,
                               const RefinedReport* bracket) noexcept {
  const double tol = options.tol;
  if (options.select == Selection::lowest || options.select == Selection::highest) {
    const bool highest = options.select == Selection::highest;
    const RefinedReport b = bracket != nullptr ? *bracket : solve_refined(residual, tol);
    // Below the root the bracket is what the walk's end rule could list:
    // r(lo) < 0 bracketed, listed only at r(lo) = 0.  Above it, r(1).
    bool end_listed = false;
    if (highest && b.report.status == Status::root) {
      const RefinedPoint one = residual.without_slope(1.0);
      end_listed = classify_root(false, one.residual, one.pa, tol, std::nan(""), refined_error,
                                 Place::upper_end) == Status::root;
    }
    if (bracket_is_extreme(residual.params(), b.lo, b.report, tol, refined_error, highest,
                           end_listed)) {
      SelectedRefined out{b};
      out.by_bracket = true;
      return out;
    }
    const auto e = extreme_root(residual.params(), refined_grid_values(residual), options.grid,
                                tol, refined_refiner(residual, tol), refined_status(tol),
                                refined_error, options.select == Selection::highest);
    if (!e.found) return SelectedRefined{b};
    // A grid value carries no slope: it is evaluated once more.
    const RefinedPoint at = e.at.slope == e.at.slope ? e.at : residual(e.x);
    SelectedRefined out{
        RefinedReport{extreme_report(e, residual.prior(), at.slope), at.slope, at, e.start.lo, 0}};
    if ((out.r.report.status == Status::root || out.r.report.status == Status::unestablished) &&
        !holds_x_fixed(out.r) && !(std::fabs(at.slope) > 0.0))
      out.r.report.status = Status::flat;
    return out;
  }
  if (options.select == Selection::follow && start != nullptr) {
    const bool nan_at_zero = std::isnan(residual.without_slope(0.0).residual);
    const FollowResult f =
        follow_segment(*start, start_x, residual.params(), follow_options(tol));
    if (f.status != BranchStatus::complete) {
      SelectedRefined out{RefinedReport{
          no_equilibrium(residual.prior(), nan_at_zero, follow_status(f.status)), nan,
          RefinedPoint{nan, nan, nan, nan, nan, nan}, 0.0, 0}};
      out.fold_t = f.fold_t;
      out.fold_x = f.fold_x;
      return out;
    }
    const RefinedPoint at = residual(f.x);
    return SelectedRefined{RefinedReport{
        EquilibriumReport{Equilibrium{f.x, at.pr, at.pa, residual.prior()}, at.residual, false,
                          nan_at_zero, refined_root_status(at, tol), at.slope},
        at.slope, at, 0.0, 0}};
  }
  return SelectedRefined{bracket != nullptr ? *bracket : solve_refined(residual, tol)};
}

namespace {

// The legacy method's answer by the selection: its residual, its root finder.
SetSolution select_legacy(const Params& p, const SolveOptions& options, const Params* start,
                          double start_x, std::int32_t code) noexcept {
  const double tol = options.tol;
  if (options.select == Selection::lowest || options.select == Selection::highest) {
    const bool highest = options.select == Selection::highest;
    const PreparedResidual residual(p);
    const EquilibriumReport b = report_equilibrium(p, tol);
    if (b.status == Status::root) {
      const SearchInterval<Residual> range = search_interval(residual);
      const Residual end = highest ? residual(1.0) : range.at_lo;
      auto listed = [](Status s) { return s == Status::root || s == Status::unverified; };
      const bool end_listed =
          end.residual == 0.0 ||
          listed(classify_root(false, end.residual, end.pa, tol, std::nan(""), five_point_error,
                               highest ? Place::upper_end : Place::lower_end));
      if (bracket_is_extreme(p, range.lo, b, tol, five_point_error, highest, end_listed))
        return SetSolution{code, b};
    }
    const auto e = extreme_root(p, residual, options.grid, tol, legacy_refiner(residual, tol),
                                legacy_root_status(residual, tol), five_point_error,
                                options.select == Selection::highest);
    if (e.found) return SetSolution{code, extreme_report(e, residual.prior(), model_slope(p, e.x))};
  } else if (options.select == Selection::follow && start != nullptr) {
    // The branch is followed on the refined residual (the continuation needs
    // its slope and partials); the answer is reported by this method's.
    const PreparedResidual residual(p);
    const bool nan_at_zero = std::isnan(residual(0.0).residual);
    const FollowResult f = follow_segment(*start, start_x, p, follow_options(tol));
    if (f.status != BranchStatus::complete) {
      SetSolution out{code,
                      no_equilibrium(residual.prior(), nan_at_zero, follow_status(f.status))};
      out.fold_t = f.fold_t;
      out.fold_x = f.fold_x;
      return out;
    }
    const Residual at = residual(f.x);
    const double slope = model_slope(p, f.x);
    return SetSolution{code,
                       EquilibriumReport{Equilibrium{f.x, at.pr, at.pa, residual.prior()},
                                         at.residual, false, nan_at_zero,
                                         classify_root(true, at.residual, at.pa, tol, slope,
                                                       five_point_error, Place::inside),
                                         slope}};
  }
  return SetSolution{code, report_equilibrium(p, tol)};
}

}  // namespace

namespace {

// The row of a set solved by the refined method, after(residual, report)
// called first.
template <class After>
SetSolution refined_row(std::int32_t code, const RefinedResidual& residual,
                        const SelectedRefined& s, const After& after) noexcept {
  after(&residual, &s.r);
  SetSolution out{code, s.r.report, residual.logs(s.r.report.eq.x, &s.r.at)};
  out.fold_t = s.fold_t;
  out.fold_x = s.fold_x;
  return out;
}

// The solve of one set by the selection, then after(residual, report) for
// a set solved by the refined method (null pointers for a set that is not
// admissible, and none for the legacy method).
template <class After>
SetSolution solve_then(const double* pset, const Layout& layout, const SolveOptions& options,
                       const FollowStart* start, const After& after) noexcept {
  const CheckedSet set = check_set(pset, layout);
  auto invalid = [&](std::int32_t code) {
    after(nullptr, nullptr);
    return SetSolution{code, EquilibriumReport{Equilibrium{nan, nan, nan, nan}, nan, false,
                                               false, Status::invalid, nan}};
  };
  if (set.code < 0) return invalid(set.code);
  const bool follow = options.select == Selection::follow && start != nullptr;
  CheckedSet from{};
  if (follow) {
    from = check_set(start->pset, layout);
    if (from.code < 0) return invalid(from.code);
  }
  const Params* start_set = follow ? &from.p : nullptr;
  const double start_x = follow ? start->x : nan;
  if (options.method == Method::legacy) {
    SetSolution out = select_legacy(set.p, options, start_set, start_x, set.code);
    out.logs = logs_of(out.report.eq.pr, out.report.eq.pa);
    return out;
  }
  const RefinedResidual residual(set.p);
  return refined_row(set.code, residual, select_refined(residual, options, start_set, start_x),
                     after);
}

// The sensitivities after a solve, to out (may be null).
auto write_sensitivities(double* out) noexcept {
  return [out](const RefinedResidual* residual, const RefinedReport* r) {
    if (out == nullptr) return;
    if (r == nullptr) return fill_nan(out, sensitivity_count);
    solve_sensitivities(*residual, *r, out);
  };
}

}  // namespace

TailLogs logs_of(double pr, double pa) noexcept {
  return TailLogs{std::log(pr), std::log1p(-pr), std::log(pa), std::log1p(-pa)};
}

SetSolution solve_set(const double* pset, const Layout& layout, const SolveOptions& options,
                      const FollowStart* start, double* sensitivities) noexcept {
  return solve_then(pset, layout, options, start, write_sensitivities(sensitivities));
}

SetSolution selected_set(std::int32_t code, const RefinedResidual& residual,
                         const SelectedRefined& s, double* sensitivities) noexcept {
  return refined_row(code, residual, s, write_sensitivities(sensitivities));
}

SetSolution solve_set(const double* pset, const Layout& layout, const SolveOptions& options,
                      const FollowStart* start, const SolveProduct& product) noexcept {
  fill_nan(product.gradient, quantity_count);
  *product.derivative = Derivative::none;
  return solve_then(pset, layout, options, start,
                    [&](const RefinedResidual* residual, const RefinedReport* r) {
                      if (r == nullptr) return;
                      const EquilibriumReport& e = r->report;
                      *product.derivative =
                          e.status == Status::root || e.status == Status::end ||
                                  e.status == Status::unestablished
                              ? equilibrium_vjp(*residual, e.eq.x, holds_x_fixed(*r),
                                                product.cotangent, product.outputs,
                                                product.gradient, &r->at)
                              : solved_vjp(*residual,
                                           SolvedRow{e.eq.x, e.residual, e.status, e.nan_at_zero},
                                           product.cotangent, product.outputs, product.gradient);
                    });
}

SetScan scan_set(const double* pset, const Layout& layout, const SolveOptions& options,
                 RootSink& out) noexcept {
  const CheckedSet set = check_set(pset, layout);
  if (set.code < 0) return SetScan{set.code, Status::invalid, ScanSummary{}, nan};
  std::int64_t k = 0;
  double prior = nan;
  auto write = [&](double x, const auto& at, Status s, double slope, const TailLogs& logs) {
    out.root(k, FoundRoot{x, at.pr, at.pa, prior, at.residual, slope, logs, s});
  };
  ScanSummary summary;
  if (options.method == Method::legacy) {
    const PreparedResidual residual(set.p);
    prior = residual.prior();
    summary = scan_legacy(residual, options.tol, options.grid,
                          [&](double x, const Residual& at, Status s, bool) {
                            if (k < out.capacity)
                              write(x, at, s, model_slope(set.p, x), logs_of(at.pr, at.pa));
                            ++k;
                          });
  } else {
    const RefinedResidual residual(set.p);
    prior = residual.prior();
    summary = scan_refined(residual, options.tol, options.grid,
                           [&](double x, const RefinedPoint& at, Status s, bool at_end) {
                             if (k < out.capacity) {
                               // A root held at a grid value comes without its slope.
                               write(x, at, s,
                                     at.slope == at.slope || at.residual != at.residual
                                         ? at.slope
                                         : residual(x).slope,
                                     residual.logs(x, &at));
                               if (double* d = out.sensitivities(k))
                                 root_sensitivities(residual, x, at, s, at_end, d);
                             }
                             ++k;
                           });
  }
  const Status status = !summary.defined     ? Status::undefined
                        : summary.count == 0 ? Status::end
                                             : Status::root;
  return SetScan{set.code, status, summary, prior};
}

}  // namespace kzrv
