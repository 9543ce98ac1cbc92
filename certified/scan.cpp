// The certified scan: bisection of [0, 1] (from its eighths) with
// exclusion, interval Newton and the closed forms of the residual model.
//
// Each interval is first given to the float64 filter (model/residual_bounds,
// the same enclosures in double intervals rounded outward): it is dropped
// when the filter excludes a root, an item when the filter's interval
// Newton proves one and holds it as below, split when the filter's point
// value is sharp (to 2^-12 of the width) but the interval too wide to
// decide; what the filter leaves (its enclosure not sharp enough, a
// Newton step that stalls, a model or a regime it does not enclose) goes
// to the ball arithmetic below, as if there were no filter.  Both prove
// what they decide, so the items do not depend on which one did.
//
// An interval X = [lo, hi] (doubles; lo = 0 stands for (0, hi]) is
//   - dropped when the enclosure of r over X excludes 0 (the direct form
//     X - P(pr(X)) intersected with the mean-value form r(m) + r'(X)(X - m));
//   - given to interval Newton when r'(X) excludes 0: with m the midpoint,
//     N = m - r(m) / r'(X); N disjoint from X proves no root, N inside the
//     interior of X proves exactly one (r strictly monotone, Brouwer), and
//     X := X n N is repeated until the root is held to 1e-12 (and 2^-32
//     relatively) or to adjacent doubles.  The item is rounded outward to
//     doubles within X; r being strictly monotone on X with the root
//     strictly inside, its signs at the item's ends are those of -r', r';
//   - bisected otherwise (at the midpoint; geometrically towards 0 and 1
//     and where the distances to 0 or 1 of its ends differ by 2^20, so
//     roots down to the subnormals or within an ulp of 1 are reached in
//     some tens of steps), until no double splits it or the budget is
//     spent: then it is unresolved.
// An interval over which r may jump is bisected to 1e-12 and reported as a
// jump when the model proves one discontinuity and no root in it (joined
// with an undecided neighbour of the same size when the two together are
// proven so: a jump at a split point leaves both halves undecided).
// The precision (32 bits at first) of a point value is doubled, up to
// 512, until its radius is below 2^-12 of the interval's width; and an
// undecided interval within 2^24 units of the working precision is
// examined again at twice the precision before it is split, so that a
// decision is blocked by the width, not by the enclosure.
// The widest interval is examined first.  Everything examined costs one
// unit of max_intervals, Newton steps and precision raises included, and
// the bivariate probabilities' integrands count their evaluations, each
// by its precision in words (max_evaluations: the cost of the scan lies
// there); past either, what is left is unresolved.  The count alone decides,
// so the items depend on the set and not on the machine or its load.
// With a time limit (opt-in), the clock is read before every evaluation
// of r; past the limit nothing more is evaluated (the end signs of what is
// left are not known) and what is left is timed_out, so the limit is
// overrun by at most one evaluation.
#include "certified/scan.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <queue>

#include "certified/residual_enclosure.hpp"
#include "model/residual_bounds.hpp"
#include "model/root_exclusion.hpp"

namespace kzrv::certified {
namespace {

constexpr slong base_prec = 32;
constexpr slong top_prec = 512;
constexpr double jump_width = 1e-12;
constexpr int pieces = 8;

// The split point of [a, b]: geometric towards 0 and towards 1 (in 1 - x,
// which is exact for x >= 1/2), so that roots near either end are reached
// in a few steps per decade of their distance; else the midpoint.
double split_point(double a, double b) {
  double s;
  const double da = 1.0 - a, db = 1.0 - b;
  if (a == 0.0) {
    s = b > 0x1p-10 ? 0.5 * b : b > 0x1p-60 ? b * b : b * 0x1p-60;
    if (s == 0.0) s = 0x1p-1074;
  } else if (b > a * 0x1p20) {
    s = std::sqrt(a) * std::sqrt(b);
  } else if (a >= 0.5 && db == 0.0 && da < 0x1p-10) {
    s = 1.0 - std::fmax(da > 0x1p-26 ? da * da : da * 0x1p-26, 0x1p-53);
  } else if (a >= 0.5 && db > 0.0 && da > db * 0x1p20) {
    s = 1.0 - std::sqrt(da) * std::sqrt(db);
  } else {
    s = a + 0.5 * (b - a);
  }
  return (s > a && s < b) ? s : std::nan("");
}

double to_double_down(const arf_t x) { return arf_get_d(x, ARF_RND_FLOOR); }
double to_double_up(const arf_t x) { return arf_get_d(x, ARF_RND_CEIL); }

class Scanner {
 public:
  Scanner(const ResidualModel& model, const ResidualBounds* bounds, const Budget& budget)
      : model_(model), bounds_(bounds), budget_(budget), start_(std::chrono::steady_clock::now()) {}

  Tally tally() const { return tally_; }

  std::vector<Item> run() {
    if (model_.zero_at_origin()) items_.push_back(Item{0.0, 0.0, Kind::at_zero, 0, 0});
    // [0, 1] and its halves and quarters are almost never decided (r goes
    // from r(0+) < 0 to r(1) > 0): the scan starts from eighths.  The
    // widest interval is examined first, so that a hard spot spends the
    // budget only after the rest of [0, 1] has been decided.
    using Interval = std::pair<double, double>;
    auto narrower = [](const Interval& x, const Interval& y) {
      return x.second - x.first < y.second - y.first ||
             (x.second - x.first == y.second - y.first && x.first > y.first);
    };
    std::priority_queue<Interval, std::vector<Interval>, decltype(narrower)> work(narrower);
    for (int i = 0; i < pieces; ++i) work.emplace(double(i) / pieces, double(i + 1) / pieces);
    while (!work.empty()) {
      const auto [a, b] = work.top();
      work.pop();
      const double s = split_point(a, b);
      if (out_of_time()) {
        items_.push_back(Item{a, b, Kind::timed_out, 2, 2});
        continue;
      }
      if (exhausted() || std::isnan(s)) {
        items_.push_back(Item{a, b, Kind::unresolved, 2, 2});
        continue;
      }
      if (examine(a, b, s) == Step::split) {
        work.emplace(a, s);
        work.emplace(s, b);
      }
    }
    finish();
    return std::move(items_);
  }

 private:
  enum class Step { done, split, balls };
  enum class Newton { none, simple, undecided };

  bool exhausted() const {
    return count_ >= budget_.max_intervals || model_.work() >= budget_.max_evaluations ||
           out_of_time();
  }

  // Past the time limit (once past, always past).
  bool out_of_time() const {
    if (timed_out_) return true;
    if (budget_.max_seconds <= 0.0) return false;
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start_;
    timed_out_ = t.count() > budget_.max_seconds;
    return timed_out_;
  }

  // r at x with the precision raised until its radius is at most 2^tol_exp.
  slong point(PointValue& v, const arf_t x, slong tol_exp, slong prec) const {
    for (prec = prec < top_prec ? prec : top_prec;; prec *= 2) {
      model_.point(v, x, prec - 8, prec);
      if (prec >= top_prec || out_of_time()) return prec;
      if (arb_is_finite(v.r) && mag_cmp_2exp_si(arb_radref(v.r), tol_exp) <= 0) return prec;
    }
  }

  int sign_at(double x, slong max_prec) const {
    Ball xb(x);
    PointValue v;
    for (slong prec = base_prec; prec <= max_prec && !out_of_time(); prec *= 2) {
      model_.point(v, arb_midref(xb), prec - 8, prec);
      const int s = sign_of(v.r);
      if (s != 2) return s;
    }
    return 2;
  }

  // The float filter on [a, b]: done, split, or balls (left to the ball
  // arithmetic).
  Step filter(double a, double b, double s) {
    ++count_;
    const ResidualPoint v = bounds_->at(s);
    if (!v.known) return Step::balls;
    const ResidualRange e = bounds_->over(a, b, s, v);
    if (e.no_root) return Step::done;
    if (e.smooth && !e.dr.holds_zero()) {
      Item item{};
      const Newton n = float_newton(a, b, e.dr.sign(), item);
      if (n == Newton::simple) items_.push_back(item);
      return n == Newton::undecided ? Step::balls : Step::done;
    }
    // The width, not the enclosure, blocks the decision: r(s) is held to
    // 2^-12 of the width and the interval is far above the doubles'
    // resolution.
    if (v.r.width() <= std::ldexp(b - a, -12) && std::ilogb(b - a) > std::ilogb(b) - 53 + 24)
      return Step::split;
    return Step::balls;
  }

  // Interval Newton in doubles on [a, b], where r' was proven of sign
  // `slope` (the core's, as exclude_roots runs it); a root proven but not
  // held to the width of an item is handed to the ball arithmetic's Newton
  // on what is left.
  Newton float_newton(double a, double b, int slope, Item& item) {
    if (exhausted()) return Newton::undecided;
    const NewtonOutcome n = interval_newton(*bounds_, a, b, budget_.max_intervals - count_);
    count_ += n.steps;
    if (n.status == NewtonOutcome::none) return Newton::none;
    if (n.status == NewtonOutcome::simple) {
      item = Item{n.lo, n.hi, Kind::simple, -slope, slope};
      return Newton::simple;
    }
    if (n.proven && !exhausted()) {
      ++tally_.balls;
      if (newton(n.lo, n.hi, base_prec, slope, item) == Newton::simple) return Newton::simple;
    }
    return Newton::undecided;
  }

  Step examine(double a, double b, double s) {
    if (bounds_ != nullptr) {
      const Step f = filter(a, b, s);
      if (f != Step::balls) {
        ++tally_.filtered;
        return f;
      }
      if (exhausted()) return Step::split;
    }
    ++tally_.balls;
    Ball lo(a), hi(b), mid(s);
    PointValue v;
    Enclosure e;
    for (slong want = base_prec;; want *= 2) {
      ++count_;
      const slong prec = point(v, arb_midref(mid), std::ilogb(b - a) - 12, want);
      if (out_of_time()) return Step::split;
      model_.enclose(e, arb_midref(lo), arb_midref(hi), arb_midref(mid), v, prec);
      if (e.may_jump) {
        if (b - a <= jump_width && model_.jump_without_root(arb_midref(lo), arb_midref(hi), prec)) {
          items_.push_back(Item{a, b, Kind::jump, 2, 2});
          return Step::done;
        }
      } else if (e.no_root) {
        return Step::done;
      } else if (e.smooth && !arb_contains_zero(e.dr)) {
        Item item{};
        const Newton n = newton(a, b, prec, sign_of(e.dr), item);
        if (n == Newton::simple) items_.push_back(item);
        if (n != Newton::undecided) return Step::done;
      }
      // The precision, not the width, blocks the decision when the
      // interval is within 2^24 units of the working precision.
      if (prec >= top_prec || exhausted() ||
          std::ilogb(b - a) > std::ilogb(b) - static_cast<int>(prec) + 24)
        break;
      want = prec;
    }
    if (e.may_jump && b - a <= jump_width && !out_of_time()) {
      items_.push_back(Item{a, b, Kind::unresolved, 2, 2});
      return Step::done;
    }
    return Step::split;
  }

  // The items in increasing order, adjacent unresolved (timed_out) ones joined, and
  // undecided intervals next to a jump (a jump at a split point leaves both
  // halves undecided) joined with it where the union is proven to hold one
  // jump and no root; then the end signs of what is not simple.
  void finish() {
    std::sort(items_.begin(), items_.end(),
              [](const Item& x, const Item& y) { return x.lo < y.lo || (x.lo == y.lo && x.hi < y.hi); });
    std::vector<Item> joined;
    for (const Item& it : items_) {
      const bool open = it.kind == Kind::unresolved || it.kind == Kind::timed_out;
      if (open && !joined.empty() && joined.back().kind == it.kind && joined.back().hi == it.lo) {
        joined.back().hi = it.hi;
        continue;
      }
      joined.push_back(it);
    }
    items_.clear();
    for (std::size_t i = 0; i < joined.size(); ++i) {
      Item it = joined[i];
      const bool narrow = it.kind == Kind::unresolved && it.hi - it.lo <= 4 * jump_width;
      if (narrow && i + 1 < joined.size() && joined[i + 1].kind == Kind::jump &&
          joined[i + 1].lo == it.hi && holds_one_jump(it.lo, joined[i + 1].hi)) {
        joined[i + 1].lo = it.lo;
        continue;
      }
      if (narrow && !items_.empty() && items_.back().kind == Kind::jump &&
          items_.back().hi == it.lo && holds_one_jump(items_.back().lo, it.hi)) {
        items_.back().hi = it.hi;
        continue;
      }
      if (narrow && holds_one_jump(it.lo, it.hi)) it.kind = Kind::jump;
      items_.push_back(it);
    }
    for (Item& it : items_)
      if (it.kind != Kind::simple && it.kind != Kind::at_zero) {
        it.sign_lo = sign_at(it.lo, base_prec * 4);
        it.sign_hi = sign_at(it.hi, base_prec * 4);
      }
  }

  bool holds_one_jump(double a, double b) const {
    if (out_of_time()) return false;
    Ball lo(a), hi(b);
    return model_.jump_without_root(arb_midref(lo), arb_midref(hi), top_prec / 2);
  }

  // Interval Newton on [a, b], where r' was proven not to vanish.
  Newton newton(double a, double b, slong prec, int slope, Item& item) {
    Ball lo(a), hi(b), m, w, n, t;
    PointValue v;
    Enclosure e;
    bool proven = false;
    slong want = prec;
    for (int it = 0; it < 80; ++it) {
      if (exhausted()) return Newton::undecided;
      ++count_;
      arb_add(m, lo, hi, ARF_PREC_EXACT);
      arb_mul_2exp_si(m, m, -1);
      arb_sub(w, hi, lo, ARF_PREC_EXACT);
      const double width = arf_get_d(arb_midref(w), ARF_RND_UP);
      const slong tol_exp = arf_abs_bound_lt_2exp_si(arb_midref(w)) - 12;
      prec = point(v, arb_midref(m), tol_exp, want);
      model_.enclose(e, arb_midref(lo), arb_midref(hi), arb_midref(m), v, prec);
      if (!e.smooth || arb_contains_zero(e.dr)) break;
      arb_div(t, v.r, e.dr, prec);
      arb_sub(n, m, t, prec);
      if (!arb_is_finite(n)) break;
      Ball nlo, nhi;
      arb_get_lbound_arf(arb_midref(nlo), n, prec);
      arb_get_ubound_arf(arb_midref(nhi), n, prec);
      if (arb_lt(nhi, lo) || arb_gt(nlo, hi)) return Newton::none;
      if (arb_gt(nlo, lo) && arb_lt(nhi, hi)) proven = true;
      if (arb_gt(nlo, lo)) arb_set(lo, nlo);
      if (arb_lt(nhi, hi)) arb_set(hi, nhi);
      Ball w2;
      arb_sub(w2, hi, lo, ARF_PREC_EXACT);
      const double shrink = arf_get_d(arb_midref(w2), ARF_RND_UP) / width;
      if (proven && held(lo, hi)) break;
      if (!(shrink < 0.7)) {
        if (prec < top_prec) {
          want = 2 * prec;
          continue;
        }
        break;
      }
    }
    if (!proven) return Newton::undecided;
    // Outward to doubles within [a, b].  r is strictly monotone on [a, b]
    // (r' of one sign) with its root strictly inside [lo, hi], so the signs
    // at the ends are those of -r' and r'.
    const double dlo = std::fmax(a, to_double_down(arb_midref(lo)));
    const double dhi = std::fmin(b, to_double_up(arb_midref(hi)));
    item = Item{dlo, dhi, Kind::simple, -slope, slope};
    return Newton::simple;
  }

  // The root is held: width <= 1e-12 and <= 2^-32 of the root, or the
  // ends round to adjacent doubles.
  static bool held(const arb_t lo, const arb_t hi) {
    return root_is_held(to_double_down(arb_midref(lo)), to_double_up(arb_midref(hi)));
  }

  const ResidualModel& model_;
  const ResidualBounds* bounds_;  // the float filter; null where it does not apply
  Budget budget_;
  std::chrono::steady_clock::time_point start_;
  std::int64_t count_ = 0;
  mutable bool timed_out_ = false;
  Tally tally_;
  std::vector<Item> items_;
};

}  // namespace

std::vector<Item> certified_scan(const Params& p, const Budget& budget, Path path, Tally* tally) {
  const std::unique_ptr<ResidualModel> model = make_residual_model(p);
  if (!model) {
    if (tally != nullptr) ++tally->balls;
    return {Item{0.0, 1.0, Kind::unresolved, 2, 2}};
  }
  const ResidualBounds bounds(p);
  const bool filtered = path == Path::filtered && bounds.applies();
  Scanner scanner(*model, filtered ? &bounds : nullptr, budget);
  std::vector<Item> items = scanner.run();
  if (tally != nullptr) {
    tally->filtered += scanner.tally().filtered;
    tally->balls += scanner.tally().balls;
  }
  return items;
}

}  // namespace kzrv::certified
