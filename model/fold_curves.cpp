// Fold curves of R(x; theta1, theta2) = 0 in a rectangle of two quantities.
//
// Coordinates y = (u1, u2, x), u_i = (theta_i - from_i) / (to_i - from_i),
// so that the rectangle and the unit interval of beliefs all have length 1.
// A fold is a solution of
//   F(y) = (R, R_x) = 0,
// two equations in three unknowns: a curve, continued by pseudo-arclength.
// Its Jacobian has the rows
//   J1 = (R_u1, R_u2, R_x),   J2 = (R_xu1, R_xu2, R_xx),
// R_u = R_theta (to - from) from the analytic partials of the refined
// residual, and the unit tangent is t = J1 x J2 / |J1 x J2|, oriented
// along the direction of travel.  Predictor y + ds t; corrector Newton's
// method on (R, R_x, t . (y - y_p)) = 0, with J1 fresh at every iterate and
// J2 (central differences of the analytic R_x with step 2^-20, good to
// about 1e-8) from the predictor: the second row enters only the
// Jacobian, so a point solves R = R_x = 0 to the accuracy of R and R_x
// themselves.  A point is taken once Newton's step is at most tol.
//
// Cusps.  On the curve R_x = 0, so J1 = (R_u1, R_u2, 0) and
//   t ~ (R_u2 R_xx, -R_u1 R_xx, R_u1 R_xu2 - R_u2 R_xu1):
// where R_xx = 0 the tangent points along x alone and the curve's shadow
// in the plane of (theta1, theta2) turns back: a cusp, r = r_x = r_xx = 0.
// A sign change of R_xx between two points is located by regula falsi
// (Illinois) on the arclength between them, each trial point corrected
// onto the curve, R_xx by the Richardson extrapolation of two central
// differences (steps 2^-14 and 2^-15): error about h^4 |R^(5)| / 480 +
// 1.5 eps_Rx / h, near 1e-10 for this model's residuals.
//
// Seeds.  The folds of the branches (branches.hpp) along the four edges
// and along `lines` interior lines of each direction start the curves; a
// seed within reach of a curve already traced (its chords, widened by
// their sagitta) is on it.  From a seed the curve is first traced
// backwards without recording, to its end (an edge, the end of the valid
// region, x leaving [0, 1]) or back to the seed (closed), then forwards
// over all of it, recording.  A closed curve inside the rectangle is found
// when an interior line crosses it: curves smaller than the lines'
// spacing can be missed (more lines find them).
//
// Regions.  Crossing a fold curve changes the number of equilibria by two:
// near a fold R ~ R_theta . dtheta + R_xx dx^2 / 2, so the two equilibria
// exist on the side where R_xx (R_theta . dtheta) < 0.  The count at the
// base cell (holding the set's own thetas, or the centre) is the refined
// scan's; in each row, the count at the valid cell nearest the base column
// is the base count plus +-2 for every curve chord that the straight
// segment from the base crosses, and along the row it changes by the
// chords that cross the row's line.  The valid region is convex (the
// covariance matrices are affine in the thetas and semidefinite ones form
// a convex cone), so those paths stay inside it.  A cusp is stored as a
// point of its curve, so R_xx keeps one sign along each chord and no chord
// cuts off a cusp's tip.  Equilibria entering [0, 1] through its ends are not curves
// of this map: r(0) <= 0 <= r(1) for every set, so that happens only
// where r(0) = 0 or r(1) = 0 exactly.
#include "model/fold_curves.hpp"

#include <algorithm>
#include <cmath>

#include "model/branches.hpp"
#include "model/equilibria.hpp"
#include "model/refined_residual.hpp"
#include "model/validate.hpp"

namespace kzrv {
namespace {

constexpr double difference_u = 0x1p-20;
constexpr double difference_x = 0x1p-20;
constexpr double richardson_x = 0x1p-14;
constexpr double min_step = 1e-9;
constexpr double wall_step = 1e-7;  // the last step before the valid region or x leaves
constexpr int corrector_iterations = 10;
constexpr double match_floor = 1e-6;
constexpr double turn_target = 0.08;  // radians a step
constexpr double scan_root_bound = 1e-8;

struct Y {
  double u1, u2, x;
};

Y add(const Y& a, double s, const double t[3]) noexcept {
  return Y{a.u1 + s * t[0], a.u2 + s * t[1], a.x + s * t[2]};
}
double dot(const double t[3], const Y& d) noexcept { return t[0] * d.u1 + t[1] * d.u2 + t[2] * d.x; }
Y diff(const Y& a, const Y& b) noexcept { return Y{a.u1 - b.u1, a.u2 - b.u2, a.x - b.x}; }
double norm(const Y& d) noexcept { return std::sqrt(d.u1 * d.u1 + d.u2 * d.u2 + d.x * d.x); }

// Solves the 3 x 3 system a z = b by Gaussian elimination with partial
// pivoting; false when it is singular.
bool solve3(double a[3][3], double b[3], double z[3]) noexcept {
  for (int c = 0; c < 3; ++c) {
    int p = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (!(std::fabs(a[p][c]) > 0.0)) return false;
    if (p != c) {
      for (int k = 0; k < 3; ++k) std::swap(a[p][k], a[c][k]);
      std::swap(b[p], b[c]);
    }
    for (int r = c + 1; r < 3; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 3; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int c = 2; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < 3; ++k) s -= a[c][k] * z[k];
    z[c] = s / a[c][c];
  }
  return std::isfinite(z[0]) && std::isfinite(z[1]) && std::isfinite(z[2]);
}

struct First {
  double r, rx, ru1, ru2;
  bool finite;
};

struct Second {
  double rxu1, rxu2, rxx;
};

struct Node {
  Y y;
  First f;
  Second s;
  double t[3];
};

struct Seed {
  Y y;
  FoldCurveOrigin origin;
  bool seen;
};

struct CurveSpan {
  std::int64_t first, count;
};

struct TraceEnd {
  FoldCurveEnd end;
  Node last;
};

class Mapper {
 public:
  Mapper(const Params& p, const MapAxis& a, const MapAxis& b, const MapOptions& o,
         MapStorage storage, MapSink& sink) noexcept
      : p_(p), a_(a), b_(b), o_(o), span1_(a.to - a.from), span2_(b.to - b.from),
        storage_(storage), sink_(sink) {}

  MapCounts run() noexcept;

  double curvature(double u1, double u2, double x) const noexcept;

 private:
  double th1(double u) const noexcept { return u == 1.0 ? a_.to : a_.from + u * span1_; }
  double th2(double u) const noexcept { return u == 1.0 ? b_.to : b_.from + u * span2_; }
  Params at(double u1, double u2) const noexcept {
    return with_quantity(with_quantity(p_, a_.quantity, th1(u1)), b_.quantity, th2(u2));
  }
  bool valid(double u1, double u2) const noexcept { return validate(at(u1, u2)) == valid_set; }
  First first(const Y& y) const noexcept;
  Second second(const Y& y) const noexcept;
  bool tangent(const First& f, const Second& s, const double ref[3], double t[3]) const noexcept;
  bool correct(const Y& yp, const double plane[3], int fixed, double wall, Node& out,
               int& iterations) const noexcept;
  bool locate_cusp(const Node& a, const Node& b, Node& at) const noexcept;
  std::int32_t crossings(double s1, double s2, double e1, double e2) const noexcept;
  void seek_seeds(bool along_first, double u, FoldCurveOrigin origin) noexcept;
  bool near_segment(const Y& q, const Y& a, const Y& b, double reach) const noexcept;
  TraceEnd trace(Node cur, bool record, const Y& ring, std::int32_t curve) noexcept;
  void emit(const Node& n, std::int32_t curve) noexcept;
  void mark(const Y& a, const Y& b, double reach) noexcept;
  std::int32_t count_at(double u1, double u2) const noexcept;
  void regions(MapCounts& counts) noexcept;

  Params p_;
  MapAxis a_, b_;
  MapOptions o_;
  double span1_, span2_;
  MapStorage storage_;
  MapSink& sink_;
  Seed seeds_[max_map_seeds];
  int n_seeds_ = 0;
  CurveSpan curves_[max_map_seeds];
  int n_curves_ = 0;
  std::int64_t steps_ = 0, points_ = 0, cusps_ = 0;
};

First Mapper::first(const Y& y) const noexcept {
  const RefinedResidual residual(at(y.u1, y.u2));
  const ResidualPartials d = residual.partials(y.x);
  First f{d.at.residual, d.at.slope, d.dr[a_.quantity] * span1_, d.dr[b_.quantity] * span2_,
          false};
  f.finite = std::isfinite(f.r) && std::isfinite(f.rx) && std::isfinite(f.ru1) &&
             std::isfinite(f.ru2);
  return f;
}

Second Mapper::second(const Y& y) const noexcept {
  const double h = difference_u, hx = difference_x;
  const RefinedResidual here(at(y.u1, y.u2));
  const double xp = here(y.x + hx).slope, xm = here(y.x - hx).slope;
  const double ap = RefinedResidual(at(y.u1 + h, y.u2))(y.x).slope;
  const double am = RefinedResidual(at(y.u1 - h, y.u2))(y.x).slope;
  const double bp = RefinedResidual(at(y.u1, y.u2 + h))(y.x).slope;
  const double bm = RefinedResidual(at(y.u1, y.u2 - h))(y.x).slope;
  return Second{(ap - am) / (2.0 * h), (bp - bm) / (2.0 * h), (xp - xm) / (2.0 * hx)};
}

double Mapper::curvature(double u1, double u2, double x) const noexcept {
  const RefinedResidual here(at(u1, u2));
  const auto central = [&](double h) { return (here(x + h).slope - here(x - h).slope) / (2.0 * h); };
  const double d1 = central(richardson_x), d2 = central(0.5 * richardson_x);
  return (4.0 * d2 - d1) / 3.0;
}

bool Mapper::tangent(const First& f, const Second& s, const double ref[3],
                     double t[3]) const noexcept {
  double c[3] = {f.ru2 * s.rxx - f.rx * s.rxu2, f.rx * s.rxu1 - f.ru1 * s.rxx,
                 f.ru1 * s.rxu2 - f.ru2 * s.rxu1};
  const double n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (!(n > 0.0) || !std::isfinite(n)) return false;
  double sign = 1.0;
  if (ref != nullptr && c[0] * ref[0] + c[1] * ref[1] + c[2] * ref[2] < 0.0) sign = -1.0;
  for (int i = 0; i < 3; ++i) t[i] = sign * c[i] / n;
  return true;
}

// Newton's method on (R, R_x, g) = 0 from yp, g the plane t . (y - yp) = 0
// (fixed < 0) or the wall u_fixed = wall; out gets the point, its second
// derivatives and (unoriented) tangent.
bool Mapper::correct(const Y& yp, const double plane[3], int fixed, double wall, Node& out,
                     int& iterations) const noexcept {
  const Second s = second(yp);
  Y y = yp;
  if (fixed == 0) y.u1 = wall;
  if (fixed == 1) y.u2 = wall;
  double last = INFINITY;
  for (int k = 0; k < corrector_iterations; ++k) {
    const First f = first(y);
    if (!f.finite) return false;
    double j[3][3] = {{f.ru1, f.ru2, f.rx}, {s.rxu1, s.rxu2, s.rxx}, {0.0, 0.0, 0.0}};
    double g;
    if (fixed < 0) {
      j[2][0] = plane[0], j[2][1] = plane[1], j[2][2] = plane[2];
      g = dot(plane, diff(y, yp));
    } else {
      j[2][fixed] = 1.0;
      g = (fixed == 0 ? y.u1 : y.u2) - wall;
    }
    double rhs[3] = {-f.r, -f.rx, -g}, d[3];
    if (!solve3(j, rhs, d)) return false;
    const double size = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
    if (k > 0 && size > 0.5 * last) return false;  // not contracting
    y = Y{y.u1 + d[0], y.u2 + d[1], y.x + d[2]};
    last = size;
    if (size <= o_.tol) {
      iterations = k + 1;
      if (fixed == 0) y.u1 = wall;
      if (fixed == 1) y.u2 = wall;
      out.y = y;
      out.f = first(y);
      if (!out.f.finite) return false;
      out.s = second(y);
      return tangent(out.f, out.s, plane, out.t);
    }
  }
  return false;
}

bool Mapper::locate_cusp(const Node& a, const Node& b, Node& at) const noexcept {
  const Y chord = diff(b.y, a.y);
  const double sb = dot(a.t, chord);
  if (!(sb > 0.0)) return false;
  double lo = 0.0, hi = sb;
  double glo = curvature(a.y.u1, a.y.u2, a.y.x), ghi = curvature(b.y.u1, b.y.u2, b.y.x);
  if (!(glo * ghi < 0.0)) {
    // The cheaper differences saw a change of sign that the finer ones do
    // not: take the point of smaller |R_xx|.
    return false;
  }
  Node best = a;
  int side = 0;
  for (int k = 0; k < 60 && hi - lo > 1e-13; ++k) {
    const double s = (lo * ghi - hi * glo) / (ghi - glo);
    const Y yp{a.y.u1 + s / sb * chord.u1, a.y.u2 + s / sb * chord.u2, a.y.x + s / sb * chord.x};
    Node n;
    int it = 0;
    if (!correct(yp, a.t, -1, 0.0, n, it)) return false;
    const double g = curvature(n.y.u1, n.y.u2, n.y.x);
    best = n;
    if (g == 0.0) break;
    if ((g < 0.0) == (glo < 0.0)) {
      lo = s, glo = g;
      if (side == -1) ghi *= 0.5;
      side = -1;
    } else {
      hi = s, ghi = g;
      if (side == 1) glo *= 0.5;
      side = 1;
    }
  }
  at = best;
  return true;
}

// Folds of the branches along one line: u2 = u fixed and theta1 moving
// (along_first), or u1 = u fixed and theta2 moving.
void Mapper::seek_seeds(bool along_first, double u, FoldCurveOrigin origin) noexcept {
  class Folds final : public BranchSink {
   public:
    Folds(Mapper& m, bool along_first, double u, double from, double span, FoldCurveOrigin o)
        : m_(m), along_first_(along_first), u_(u), from_(from), span_(span), o_(o) {}
    void point(std::int64_t, const BranchPoint&) noexcept override {}
    void branch(std::int64_t, const BranchRecord&) noexcept override {}
    void fold(std::int64_t, const BranchFold& f) noexcept override {
      if (m_.n_seeds_ >= max_map_seeds) return;
      const double v = (f.theta - from_) / span_;
      const Y y = along_first_ ? Y{v, u_, f.x} : Y{u_, v, f.x};
      m_.seeds_[m_.n_seeds_++] = Seed{y, o_, false};
    }

   private:
    Mapper& m_;
    bool along_first_;
    double u_, from_, span_;
    FoldCurveOrigin o_;
  };
  const MapAxis& moving = along_first ? a_ : b_;
  const Params base = along_first ? with_quantity(p_, b_.quantity, th2(u))
                                  : with_quantity(p_, a_.quantity, th1(u));
  BranchOptions bo;
  bo.grid = o_.grid;
  bo.max_points = std::max<std::int64_t>(1000, o_.max_points / 8);
  Folds sink(*this, along_first, u, moving.from, moving.to - moving.from, origin);
  if (validate(with_quantity(base, moving.quantity, moving.from)) == valid_set) {
    follow_branches(base, moving.quantity, moving.from, moving.to, bo, sink);
  } else if (validate(with_quantity(base, moving.quantity, moving.to)) == valid_set) {
    follow_branches(base, moving.quantity, moving.to, moving.from, bo, sink);
  }
}

bool Mapper::near_segment(const Y& q, const Y& a, const Y& b, double reach) const noexcept {
  const Y ab = diff(b, a), aq = diff(q, a);
  const double len2 = ab.u1 * ab.u1 + ab.u2 * ab.u2 + ab.x * ab.x;
  double s = len2 > 0.0 ? (ab.u1 * aq.u1 + ab.u2 * aq.u2 + ab.x * aq.x) / len2 : 0.0;
  s = std::clamp(s, 0.0, 1.0);
  const Y off{aq.u1 - s * ab.u1, aq.u2 - s * ab.u2, aq.x - s * ab.x};
  return norm(off) <= reach;
}

void Mapper::mark(const Y& a, const Y& b, double reach) noexcept {
  for (int i = 0; i < n_seeds_; ++i)
    if (!seeds_[i].seen && near_segment(seeds_[i].y, a, b, reach)) seeds_[i].seen = true;
}

void Mapper::emit(const Node& n, std::int32_t curve) noexcept {
  const FoldPoint p{th1(n.y.u1), th2(n.y.u2), n.y.x, n.f.ru1 / span1_, n.f.ru2 / span2_,
                    n.s.rxx, curve};
  if (points_ < storage_.capacity) storage_.points[points_] = p;
  sink_.point(points_, p);
  ++points_;
}

// Traces from cur along its tangent; ring is the point at which a closed
// curve is recognised.  Records (and marks seeds) when `record`.
TraceEnd Mapper::trace(Node cur, bool record, const Y& ring, std::int32_t curve) noexcept {
  double ds = 0.25 * o_.max_step;
  std::int64_t taken = 0;
  for (;;) {
    if (steps_ >= o_.max_points) return TraceEnd{FoldCurveEnd::budget, cur};
    if (ds < min_step) return TraceEnd{FoldCurveEnd::stalled, cur};
    const Y yp = add(cur.y, ds, cur.t);
    // An edge of the rectangle: land on it.
    const bool out1 = yp.u1 < 0.0 || yp.u1 > 1.0, out2 = yp.u2 < 0.0 || yp.u2 > 1.0;
    if (out1 || out2) {
      // The wall crossed first along the step.
      double f1 = 2.0, f2 = 2.0;
      if (out1) f1 = ((yp.u1 < 0.0 ? 0.0 : 1.0) - cur.y.u1) / (yp.u1 - cur.y.u1);
      if (out2) f2 = ((yp.u2 < 0.0 ? 0.0 : 1.0) - cur.y.u2) / (yp.u2 - cur.y.u2);
      const int fixed = f1 <= f2 ? 0 : 1;
      const double wall = fixed == 0 ? (yp.u1 < 0.0 ? 0.0 : 1.0) : (yp.u2 < 0.0 ? 0.0 : 1.0);
      Node n;
      int it = 0;
      if (correct(add(cur.y, std::min(f1, f2) * ds, cur.t), cur.t, fixed, wall, n, it) &&
          norm(diff(n.y, cur.y)) <= 1.5 * ds && n.y.x > 0.0 && n.y.x < 1.0 &&
          valid(n.y.u1, n.y.u2)) {
        ++steps_;
        if (record) {
          emit(n, curve);
          mark(cur.y, n.y, match_floor + 0.5 * ds);
        }
        return TraceEnd{FoldCurveEnd::left_rectangle, n};
      }
      ds *= 0.5;
      continue;
    }
    if (!valid(yp.u1, yp.u2)) {
      if (ds <= wall_step) return TraceEnd{FoldCurveEnd::left_valid_region, cur};
      ds *= 0.5;
      continue;
    }
    if (!(yp.x > 0.0 && yp.x < 1.0)) {
      if (ds <= wall_step) return TraceEnd{FoldCurveEnd::left_unit_interval, cur};
      ds *= 0.5;
      continue;
    }
    Node n;
    int it = 0;
    if (!correct(yp, cur.t, -1, 0.0, n, it)) {
      ds *= 0.5;
      continue;
    }
    const double turn_cos = n.t[0] * cur.t[0] + n.t[1] * cur.t[1] + n.t[2] * cur.t[2];
    if (turn_cos < 0.0) {  // tangent() oriented along the plane: a reversal is a miss
      ds *= 0.5;
      continue;
    }
    const double turn = std::acos(std::min(1.0, turn_cos));
    if (turn > 2.0 * turn_target && ds > 16 * min_step) {
      ds *= 0.5;
      continue;
    }
    ++steps_;
    ++taken;
    if (record && (n.s.rxx < 0.0) != (cur.s.rxx < 0.0)) {
      // The cusp is also a point of the curve, so that no chord cuts off
      // its tip and R_xx keeps one sign along every chord.
      Node tip;
      if (locate_cusp(cur, n, tip)) {
        sink_.cusp(cusps_++, MapCusp{th1(tip.y.u1), th2(tip.y.u2), tip.y.x, curve});
        emit(tip, curve);
      }
    }
    const double reach = match_floor + 0.25 * ds * turn + 1e-3 * ds;
    const bool closes = taken >= 3 && near_segment(ring, cur.y, n.y, reach);
    if (record) {
      emit(n, curve);
      mark(cur.y, n.y, reach);
    }
    cur = n;
    if (closes) return TraceEnd{FoldCurveEnd::closed, cur};
    double grow = it <= 2 ? 1.6 : it >= 5 ? 0.6 : 1.0;
    if (turn > 0.0) grow = std::min(grow, turn_target / turn);
    ds = std::clamp(ds * grow, 0.5 * ds, std::min(2.0 * ds, o_.max_step));
  }
}

// Equilibria of the refined scan at (u1, u2): its roots with |R| <= 1e-8
// (a root of the scan with a larger |R| is a jump of R, not an equilibrium).
std::int32_t Mapper::count_at(double u1, double u2) const noexcept {
  constexpr std::int64_t room = 64;
  double out[4 * room];
  const std::int64_t n = find_equilibria_refined(at(u1, u2), 1e-12, o_.grid, out, room, nullptr);
  std::int32_t count = 0;
  for (std::int64_t i = 0; i < std::min(n, room); ++i)
    if (std::fabs(out[4 * i + 3]) <= scan_root_bound) ++count;
  return count;
}

// The change of the count along the segment from (s1, s2) to (e1, e2) in
// the scaled plane: +-2 for every chord it crosses (half-open at the
// chords' ends, so a segment through a curve point counts it once).  The
// two equilibria lie where R_xx (R_theta . dtheta) < 0, R_xx read at the
// chord's end where it is larger (a cusp, where it is 0, is a curve point,
// so R_xx keeps one sign along each chord).
std::int32_t Mapper::crossings(double s1, double s2, double e1, double e2) const noexcept {
  const std::int64_t stored = std::min(points_, storage_.capacity);
  const double d1 = e1 - s1, d2 = e2 - s2;
  std::int32_t change = 0;
  for (int c = 0; c < n_curves_; ++c) {
    const CurveSpan& span = curves_[c];
    for (std::int64_t k = span.first; k + 1 < span.first + span.count && k + 1 < stored; ++k) {
      const FoldPoint& p0 = storage_.points[k];
      const FoldPoint& p1 = storage_.points[k + 1];
      const double a1 = (p0.theta1 - a_.from) / span1_, a2 = (p0.theta2 - b_.from) / span2_;
      const double c1 = (p1.theta1 - a_.from) / span1_ - a1;
      const double c2 = (p1.theta2 - b_.from) / span2_ - a2;
      // start + s d = a + v c, s in [0, 1], v in [0, 1).
      const double den = d1 * c2 - d2 * c1;
      if (den == 0.0) continue;
      const double w1 = a1 - s1, w2 = a2 - s2;
      const double s = (w1 * c2 - w2 * c1) / den;
      const double v = (w1 * d2 - w2 * d1) / den;
      if (!(s >= 0.0 && s <= 1.0 && v >= 0.0 && v < 1.0)) continue;
      const FoldPoint& q = std::fabs(p0.r_xx) >= std::fabs(p1.r_xx) ? p0 : p1;
      const double along = q.r_theta1 * span1_ * d1 + q.r_theta2 * span2_ * d2;
      change += along * q.r_xx < 0.0 ? 2 : -2;
    }
  }
  return change;
}

// The grid, a row at a time: the count at the row's valid cell nearest the
// base column by the straight segment from the base (inside the valid
// region, which is convex), then along the row by the chords that cross
// its line, each at the first cell centre beyond it.  The valid cells of a
// row are an interval, so the walk along it stays valid too.  Cost: cells
// times the chords, twice, and cells^2 additions.
void Mapper::regions(MapCounts& counts) noexcept {
  const std::int64_t n = o_.cells;
  const double nd = static_cast<double>(n);
  const auto centre = [nd](std::int64_t i) { return (static_cast<double>(i) + 0.5) / nd; };
  const double pu1 = (values_of(p_)[a_.quantity] - a_.from) / span1_;
  const double pu2 = (values_of(p_)[b_.quantity] - b_.from) / span2_;
  const auto cell_of = [n, nd](double u) {
    return u >= 0.0 && u <= 1.0 ? std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(u * nd))
                                : -1;
  };
  std::int64_t bi = cell_of(pu1), bj = cell_of(pu2);
  if (bi < 0 || bj < 0) bi = bj = n / 2;
  const double bu1 = centre(bi), bu2 = centre(bj);
  counts.base_theta1 = th1(bu1);
  counts.base_theta2 = th2(bu2);
  if (!valid(bu1, bu2)) {
    counts.base_count = -1;
    return;
  }
  counts.base_count = count_at(bu1, bu2);
  const std::int64_t stored = std::min(points_, storage_.capacity);
  // step[m]: the change of the count from centre m - 1 to centre m.
  std::int32_t step[max_map_cells + 1];
  bool row_valid[max_map_cells];
  std::int32_t row_count[max_map_cells];
  for (std::int64_t j = 0; j < n; ++j) {
    const double cu2 = centre(j);
    std::int64_t first = -1, last = -1;
    for (std::int64_t i = 0; i < n; ++i) {
      row_valid[i] = valid(centre(i), cu2);
      if (row_valid[i]) {
        if (first < 0) first = i;
        last = i;
      }
    }
    std::int32_t at_start = 0;
    const std::int64_t start = first < 0 ? -1 : std::clamp(bi, first, last);
    if (start >= 0) {
      at_start = counts.base_count + crossings(bu1, bu2, centre(start), cu2);
      for (std::int64_t m = 0; m <= n; ++m) step[m] = 0;
      for (int c = 0; c < n_curves_; ++c) {
        const CurveSpan& span = curves_[c];
        for (std::int64_t k = span.first; k + 1 < span.first + span.count && k + 1 < stored; ++k) {
          const FoldPoint& p0 = storage_.points[k];
          const FoldPoint& p1 = storage_.points[k + 1];
          const double a2 = (p0.theta2 - b_.from) / span2_, b2 = (p1.theta2 - b_.from) / span2_;
          if ((a2 <= cu2) == (b2 <= cu2)) continue;  // half-open, as in crossings()
          const double a1 = (p0.theta1 - a_.from) / span1_, b1 = (p1.theta1 - a_.from) / span1_;
          const double u = a1 + (cu2 - a2) / (b2 - a2) * (b1 - a1);
          const FoldPoint& q = std::fabs(p0.r_xx) >= std::fabs(p1.r_xx) ? p0 : p1;
          const std::int32_t change = q.r_theta1 * q.r_xx < 0.0 ? 2 : -2;  // moving to larger u1
          // The first centre beyond u: centre m > u for m >= ceil(u n - 1/2).
          const double m = std::ceil(u * nd - 0.5);
          step[m <= 0.0 ? 0 : m >= nd ? n : static_cast<std::int64_t>(m)] += change;
        }
      }
    }
    // The row's counts, then the row in order.
    for (std::int64_t i = 0; i < n; ++i) row_count[i] = -1;
    if (start >= 0) {
      row_count[start] = at_start;
      for (std::int64_t i = start; i < last; ++i) row_count[i + 1] = row_count[i] + step[i + 1];
      for (std::int64_t i = start; i > first; --i) row_count[i - 1] = row_count[i] - step[i];
    }
    for (std::int64_t i = 0; i < n; ++i)
      sink_.cell(j * n + i, MapCell{th1(centre(i)), th2(cu2), row_valid[i] ? row_count[i] : -1});
  }
  counts.cells = n * n;
}

MapCounts Mapper::run() noexcept {
  MapCounts counts{0, 0, 0, 0, -1, 0.0, 0.0};
  // Seeds: the edges, then the interior lines.
  for (double u : {0.0, 1.0}) {
    seek_seeds(true, u, FoldCurveOrigin::edge);
    seek_seeds(false, u, FoldCurveOrigin::edge);
  }
  for (std::int64_t k = 1; k <= o_.lines; ++k) {
    const double u = static_cast<double>(k) / static_cast<double>(o_.lines + 1);
    seek_seeds(true, u, FoldCurveOrigin::interior_line);
    seek_seeds(false, u, FoldCurveOrigin::interior_line);
  }
  for (int i = 0; i < n_seeds_ && steps_ < o_.max_points; ++i) {
    if (seeds_[i].seen || n_curves_ >= max_map_seeds) continue;
    seeds_[i].seen = true;
    Node seed;
    int it = 0;
    seed.y = seeds_[i].y;
    seed.f = first(seed.y);
    if (!seed.f.finite) continue;
    seed.s = second(seed.y);
    if (!tangent(seed.f, seed.s, nullptr, seed.t)) continue;
    (void)it;
    // Backwards to the end of the curve, or round to the seed.
    Node back = seed;
    for (double& c : back.t) c = -c;
    const TraceEnd first_end = trace(back, false, seed.y, -1);
    const std::int32_t curve = n_curves_;
    const std::int64_t first_point = points_;
    Node start = first_end.last;
    FoldCurveEnd last_end;
    if (first_end.end == FoldCurveEnd::closed) {
      start = seed;
      emit(start, curve);
      last_end = trace(start, true, seed.y, curve).end;
    } else {
      for (double& c : start.t) c = -c;
      emit(start, curve);
      last_end = trace(start, true, start.y, curve).end;
      if (last_end == FoldCurveEnd::closed) last_end = FoldCurveEnd::stalled;  // cannot close on an end
    }
    curves_[n_curves_++] = CurveSpan{first_point, points_ - first_point};
    sink_.curve(curve, FoldCurve{first_end.end == FoldCurveEnd::closed ? FoldCurveEnd::closed
                                                                       : first_end.end,
                                 last_end, seeds_[i].origin, th1(seeds_[i].y.u1),
                                 th2(seeds_[i].y.u2), first_point, points_ - first_point});
  }
  counts.points = points_;
  counts.cusps = cusps_;
  counts.curves = n_curves_;
  regions(counts);
  return counts;
}

}  // namespace

MapCounts equilibrium_map(const Params& p, const MapAxis& a, const MapAxis& b,
                          const MapOptions& options, MapStorage storage, MapSink& sink) noexcept {
  Mapper m(p, a, b, options, storage, sink);
  return m.run();
}

double fold_curvature(const Params& p, const MapAxis& a, const MapAxis& b, double theta1,
                      double theta2, double x) noexcept {
  MapOptions o;
  class Nothing final : public MapSink {
    void point(std::int64_t, const FoldPoint&) noexcept override {}
    void cusp(std::int64_t, const MapCusp&) noexcept override {}
    void curve(std::int64_t, const FoldCurve&) noexcept override {}
    void cell(std::int64_t, const MapCell&) noexcept override {}
  } nothing;
  const Mapper m(p, a, b, o, MapStorage{nullptr, 0}, nothing);
  return m.curvature((theta1 - a.from) / (a.to - a.from), (theta2 - b.from) / (b.to - b.from), x);
}

}  // namespace kzrv
