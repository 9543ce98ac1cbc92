// One set of a batch, as every batch surface reports it: checked, then,
// when it is admissible, solved or scanned by the method asked.
#pragma once

#include <cstdint>

#include "model/adjoint.hpp"
#include "model/parameters.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/report.hpp"
#include "model/scan.hpp"
#include "model/selection.hpp"

namespace kzrv {

enum class Method : std::int32_t {
  legacy = 0,   // the five-point residual and zeroin: lib_kZRV's solve, bit for bit
  refined = 1,  // the refined residual and the bracketed Newton iteration
};

struct SolveOptions {
  double tol;
  Method method;
  std::int64_t grid;  // intervals of a scan, and of the walk of lowest and highest
  Selection select = Selection::lowest;
};

// Where select follow starts: a set (14 doubles, read by the solve's
// layout) and its equilibrium.
struct FollowStart {
  const double* pset;
  double x;
};

struct SetSolution {
  std::int32_t code;         // check_set's code (of the set; else of the start set)
  EquilibriumReport report;  // status invalid, values NaN, for a set that is not admissible
  TailLogs logs{NAN, NAN, NAN, NAN};  // at x* (NaN for a set that is not admissible)
  double fold_t = NAN;       // follow, status fold: where the branch folds along the
  double fold_x = NAN;       // segment from the start set (0..1), and its x
};

// The logarithms of a legacy answer: those of its doubles pr and pa.
TailLogs logs_of(double pr, double pa) noexcept;

// check_set, then the solve of an admissible set by options.method and
// options.select (model/selection.hpp): start is used by Selection::follow
// only, where it must not be null; an invalid start set makes the row
// invalid with the start's code.  When sensitivities is not null (refined
// method only), sensitivity_count doubles are written there
// (solve_sensitivities; NaN for a set that is not admissible, and for the
// statuses without an equilibrium).
SetSolution solve_set(const double* pset, const Layout& layout, const SolveOptions& options,
                      const FollowStart* start, double* sensitivities) noexcept;

// The selected equilibrium of a valid resolved set by the refined method,
// as solve_set reports it, with what its sensitivities need: the one step
// that every consumer of the selection (the solve, the gradients) calls.
// start as solve_set takes it (its set resolved and valid).
// bracket (may be null): the set's bracket solve, solve_refined(residual,
// options.tol), when it is known (the solves run in step of
// model/refined_lanes.hpp), not made again.
struct SelectedRefined {
  RefinedReport r;
  double fold_t = NAN, fold_x = NAN;
  bool by_bracket = false;  // lowest, highest: the bracket solve's root, proven extreme
};
SelectedRefined select_refined(const RefinedResidual& residual, const SolveOptions& options,
                               const Params* start, double start_x,
                               const RefinedReport* bracket = nullptr) noexcept;

// solve_set's row of a valid set (check_set's code) whose selection s of
// residual is known: the same row, the set not solved again.
SetSolution selected_set(std::int32_t code, const RefinedResidual& residual,
                         const SelectedRefined& s, double* sensitivities) noexcept;

// A product of the solve (model/adjoint.hpp) asked of solve_set.
struct SolveProduct {
  const double* cotangent;  // `outputs` doubles
  int outputs;
  double* gradient;         // quantity_count doubles
  Derivative* derivative;
};

// solve_set (refined method), then the product of the cotangent at the
// equilibrium it reports: the one solve step, so that the product is
// always that of the equilibrium the solve chose.
SetSolution solve_set(const double* pset, const Layout& layout, const SolveOptions& options,
                      const FollowStart* start, const SolveProduct& product) noexcept;

// The values of a solved set or of a root: x, pr(x), pa(x), prior, r(x),
// dr/dx at x (the model's, model_slope, for either method), log pa,
// log(1 - pa), log pr, log(1 - pr) (refined: RefinedResidual::logs).
inline constexpr int value_count = 10;

// A root of a scan as it is handed out: its values, the logarithms of its
// probabilities and its status (root, jump or flat).
struct FoundRoot {
  double x, pr, pa, prior, residual;
  double slope;  // the model's dr/dx at x (the refined residual's, for either method)
  TailLogs logs;
  Status status;
};

// Where a scan hands its roots: root(k, r) for root k < capacity, and,
// where sensitivities(k) is not null (refined method only),
// sensitivity_count doubles written there.
class RootSink {
 public:
  std::int64_t capacity = 0;
  virtual void root(std::int64_t k, const FoundRoot& r) noexcept = 0;
  virtual double* sensitivities(std::int64_t k) noexcept = 0;

 protected:
  ~RootSink() = default;
};

struct SetScan {
  std::int32_t code;    // check_set's code
  Status status;        // invalid, undefined, end (no root found) or root (some found)
  ScanSummary summary;  // the scan's count and flags (0 and false for an invalid set)
  double prior;         // P(w_A > a_A) (NaN for an invalid set)
};

// check_set, then the scan of an admissible set by options.method over
// options.grid intervals, its roots handed to out.
SetScan scan_set(const double* pset, const Layout& layout, const SolveOptions& options,
                 RootSink& out) noexcept;

}  // namespace kzrv
