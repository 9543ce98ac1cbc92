// Pseudo-arclength continuation of R(x; theta) = 0.
//
// The plane is (u, x), u the path's scaled coordinate (Path below: for a
// quantity, asinh of theta on the range's own scale, for a segment its
// fraction), so that one step length and one tolerance serve every span.  At a point of the curve the gradient is (R_u, R_x), R_u =
// R_theta (to - from), and the unit tangent t is (R_x, -R_u) / |grad R|,
// oriented along the direction of travel (t . t_before > 0).
//
// Predictor: z_p = z + ds t + ds^2 k / 2, k = (t - t_before) / h the
// change of tangent over the last chord h (the curvature vector), so the
// miss |z* - z_p| is O(ds^3).  Corrector: Newton's method on
//   R(z) = 0,   t . (z - z_p) = 0,
// Jacobian [[R_u, R_x], [t_u, t_x]], whose determinant is -|grad R| at the
// point the tangent came from: it stays away from 0 through folds.  A point
// is accepted when the Newton step d computed at it is at most tol or at
// most 0.01 sqrt(tol), and the step is then taken without another
// evaluation: Newton's next step would be C d^2 <= 1e-4 C tol, below tol
// for any C = |R_nn| / (2 |grad R|) up to 1e4 (this model's are 1 to 100).
// pr and pa are moved by their partials (error O(d^2)), and R_x and R_u
// are those before the step (good to |R_xx| d, below 1e-6 for tol 1e-12).
// A dense output, whose short steps make the predictor miss by less than
// 0.01 sqrt(tol), so costs one evaluation a point.  The steps must
// contract by half, else the step ds is cut by four and the corrector runs
// again.
//
// Step size: after a point with predictor miss m and turn angle phi,
//   ds <- ds min((m_target / m)^(1/3), phi_target / phi),  clamped to
//   [ds / 2, 2 ds] and to max_step,
// m_target = sqrt(tol) / 4: from a miss m Newton's first step leaves about
// C m^2 (C = |R_zz| / (2 |grad R|), about 1 here), so the second evaluation
// is within tol and a point costs two evaluations; phi_target = 0.05 rad
// keeps the chords within phi ds / 8 of the curve.
//
// Folds.  x*(theta) turns back where R_x = 0 on the curve (t_u = 0): a sign
// change of t_u between two points.  The fold is the solution of
//   R = 0,  R_x = 0,   Jacobian [[R_u, R_x], [R_xu, R_xx]],
// nonsingular at a simple fold (R_u != 0, R_xx != 0), solved by Newton's
// method from the point where the chord's linear R_x vanishes.  R_xx and
// R_xtheta are central differences of the analytic R_x with step h = 2^-20
// in x and in theta: error h^2 |R_xxxx| / 6 + eps / h, eps ~ 1e-14 the
// error of R_x; with B's steep response R_xxxx reaches 1e5, and the error
// is then about 1e-8 absolute, 4e-10 relative (the unit test holds them to
// 1e-8 of mpmath's second derivatives at the folds of its table).  They
// enter only the Jacobian: the fold solves R = R_x = 0 to the accuracy of R
// and R_x themselves, and its theta, where R_theta != 0, to about
// eps_R / |R_theta| plus R_xx dx^2 / (2 R_theta), second order in the
// error dx of its x.
//
// Walls.  A predictor beyond u = 0 or u = 1, or at an invalid theta, is
// replaced by a point at the wall itself: Newton's method in x at that fixed
// theta from the tangent's guess, accepted only within 1.5 steps and
// without a fold between.  Otherwise the step is halved.  The valid region
// is an interval of theta: the sets that pass validation are those whose
// two covariance matrices are positive semidefinite (with var v_A = 0 only
// beside zero covariances, which semidefiniteness implies), a convex cone,
// and theta enters the matrices affinely (the means not at all).  So the
// range is valid up to one theta, found once by bisection on the
// validation when theta = to is invalid, and a point is valid when its u
// lies below that one's.
//
// Scans.  The scan of the refined residual on the grid (adaptive_scan.hpp:
// the full scan's roots, at the cost of the grid points near them) at u =
// 0, at u = k / (scans + 1) and at u = 1 lists the equilibria there (a
// root of the scan with |R| above 1e-8 is a jump of R and is dropped).  Every trace marks
// the equilibria it passes (by a cubic Hermite interpolation of its chord at
// each scan's u, matched within 1e-6); those left unmarked start further
// traces: from u = 1 towards u = 0 (end scan), and from an interior one
// first backwards without recording, to the end of its curve, then
// forwards over all of it; a curve that comes back to its own interior
// equilibrium is closed.
#include "model/branches.hpp"

#include <algorithm>
#include <cmath>

#include "model/adaptive_scan.hpp"
#include "model/refined_equilibrium.hpp"
#include "model/refined_residual.hpp"
#include "model/validate.hpp"

namespace kzrv {

Params with_quantity(const Params& p, int q, double v) noexcept {
  Params o = p;
  switch (q) {
    case q_msa: o.msa = v; break;
    case q_mva: o.mva = v; break;
    case q_maa: o.maa = v; break;
    case q_mwa: o.mwa = v; break;
    case q_svva: o.svva = v; break;
    case q_svaa: o.svaa = v; break;
    case q_svwa: o.svwa = v; break;
    case q_sawa: o.sawa = v; break;
    case q_swwa: o.swwa = v; break;
    case q_mcb: o.mcb = v; break;
    case q_mvb: o.mvb = v; break;
    case q_mwb: o.mwb = v; break;
    case q_svvb: o.svvb = v; break;
    case q_svwb: o.svwb = v; break;
    default: break;
  }
  return o;
}

namespace {

// The path of the continuation: the set at plane coordinate u in [0, L].
//
// One quantity: u measures theta on the scale w = asinh((theta - c) / tau),
// c the point of the range nearest 0 and tau = min(1, |to - from|), so
// that u = |w - w(from)|.  Within tau of c the scale is theta's own
// (relative to tau), beyond it logarithmic: a range of any span, 1e-300 to
// 1e300 or 0 to 1e6, has the curve's features (where theta is of the order
// of the set's other quantities) at steps of its own size, and the plane's
// distances, the tolerance among them, mean the same whatever the span.
// The set's theta is c + tau sinh(w), exactly `from` and `to` at the ends.
//
// A segment: the set start + u (end - start), u in [0, 1] (L = 1), every
// quantity moving at once; u = 1 is the end set exactly.
class Path {
 public:
  static Path quantity(const Params& p, int q, double from, double to) noexcept {
    Path path;
    path.base_ = p;
    path.q_ = q;
    path.from_ = from;
    path.to_ = to;
    path.c_ = std::clamp(0.0, std::min(from, to), std::max(from, to));
    path.tau_ = std::min(1.0, std::fabs(to - from));
    path.w0_ = std::asinh((from - path.c_) / path.tau_);
    const double w1 = std::asinh((to - path.c_) / path.tau_);
    path.dir_ = w1 > path.w0_ ? 1.0 : -1.0;
    path.length_ = std::fabs(w1 - path.w0_);
    return path;
  }
  static Path segment(const Params& start, const Params& end) noexcept {
    Path path;
    path.base_ = start;
    path.end_ = end;
    path.q_ = -1;
    path.length_ = 1.0;
    const auto a = values_of(start), b = values_of(end);
    for (int i = 0; i < quantity_count; ++i) path.delta_[i] = b[i] - a[i];
    return path;
  }

  double length() const noexcept { return length_; }
  // The plane's scale coordinate w at u: |w| large is theta far from c
  // on the logarithmic scale (0 to 1 along a segment).
  double w(double u) const noexcept { return q_ < 0 ? u : w0_ + dir_ * u; }
  // What a point reports as its theta: the quantity's value, or the
  // fraction of the segment.
  double theta(double u) const noexcept {
    if (q_ < 0) return u;
    if (u == 0.0) return from_;
    if (u == length_) return to_;
    return c_ + tau_ * std::sinh(w(u));
  }
  Params at(double u) const noexcept {
    if (q_ >= 0) return with_quantity(base_, q_, theta(u));
    if (u == 1.0) return end_;
    auto v = values_of(base_);
    for (int i = 0; i < quantity_count; ++i) v[i] += u * delta_[i];
    return resolve(v.data(), Layout::standard());
  }
  // d(quantity i)/du at u, for the quantities in their order.
  void rate(double u, double* out) const noexcept {
    if (q_ < 0) {
      for (int i = 0; i < quantity_count; ++i) out[i] = delta_[i];
      return;
    }
    for (int i = 0; i < quantity_count; ++i) out[i] = 0.0;
    out[q_] = dir_ * tau_ * std::cosh(w(u));
  }

 private:
  Params base_{}, end_{};
  int q_ = -1;
  double from_ = 0.0, to_ = 1.0, c_ = 0.0, tau_ = 1.0, w0_ = 0.0, dir_ = 1.0, length_ = 1.0;
  double delta_[quantity_count] = {};
};

constexpr double scan_root_bound = 1e-8;
constexpr double match_distance = 1e-6;
constexpr double min_step = 1e-10;
constexpr double angle_target = 0.05;
constexpr double difference_step = 0x1p-20;
constexpr int corrector_iterations = 8;
constexpr int fold_iterations = 30;

// R and its first derivatives at (u, x), with those of pr and pa.
struct Eval {
  double r, rx, ru, pr, pa;
  double pr_x, pr_u, pa_q, pa_u;  // d pr/dx, d pr/du, d pa/d pr, d pa/du at fixed pr
  bool finite;
};

// e moved to (u + du, x + dx) to first order: R is not needed there, and
// pr and pa change by their partials (their error is O(d^2)); R_x and R_u
// keep their values at e (error O(d)).
Eval moved(const Eval& e, double du, double dx) noexcept {
  Eval m = e;
  m.pr = e.pr + e.pr_x * dx + e.pr_u * du;
  m.pa = e.pa + e.pa_q * (m.pr - e.pr) + e.pa_u * du;
  return m;
}

// An accepted point with its unit tangent along the direction of travel.
struct Node {
  double u, x;
  Eval e;
  double tu, tx;
};

struct Scan {
  double u;
  int n;
  double x[max_scan_roots];
  bool seen[max_scan_roots];
};

struct TraceEnd {
  BranchStatus status;
  Node last;
};

// At x = 0 pr is a step and R jumps: a last Newton step that ends exactly
// on 0 or 1 is not taken (the point keeps its evaluated x, within tol), and
// one that is not within tol is taken unevaluated only into (0, 1), so that
// an equilibrium at the edge is always evaluated.
bool inside(double x) noexcept { return x > 0.0 && x < 1.0; }

double sign_of(double v) noexcept { return v > 0.0 ? 1.0 : v < 0.0 ? -1.0 : 0.0; }

// The unit tangent of e oriented along (ru_ref, rx_ref); false where the
// gradient is 0 or not a number.
bool orient(const Eval& e, double ref_u, double ref_x, double& tu, double& tx) noexcept {
  double a = e.rx, b = -e.ru;
  const double n = std::hypot(a, b);
  if (!(n > 0.0) || !std::isfinite(n)) return false;
  a /= n;
  b /= n;
  if (a * ref_u + b * ref_x < 0.0) {
    a = -a;
    b = -b;
  }
  tu = a;
  tx = b;
  return true;
}

constexpr double max_turn = 0.5;  // rad: a step that turns more is retried shorter
constexpr double fold_tol_cap = 1e-10;
constexpr double scan_tol_cap = 1e-12;

bool probability(double v) noexcept { return v >= 0.0 && v <= 1.0; }

Curvature curvature_at(const Params& p, int q, double theta, double x) noexcept {
  const double hx = difference_step, h = difference_step;
  const RefinedResidual at(with_quantity(p, q, theta));
  const double xp = at(x + hx).slope, xm = at(x - hx).slope;
  const double tp = RefinedResidual(with_quantity(p, q, theta + h))(x).slope;
  const double tm = RefinedResidual(with_quantity(p, q, theta - h))(x).slope;
  return Curvature{(xp - xm) / (2.0 * hx), (tp - tm) / (2.0 * h)};
}

class Tracer {
 public:
  Tracer(const Path& path, const BranchOptions& o, BranchSink& sink) noexcept
      : path_(path), L_(path.length()), o_(o), sink_(sink),
        m_target_(0.25 * std::sqrt(o.tol)), one_step_(0.01 * std::sqrt(o.tol)),
        valid_end_(path.length()) {}

  BranchCounts run() noexcept;
  FollowResult follow(double x0) noexcept;

 private:
  double theta(double u) const noexcept { return path_.theta(u); }
  bool valid_at(double u) const noexcept { return validate(path_.at(u)) == valid_set; }
  // The longest step at u: max_step in the plane, growing with |w| / 4
  // where the scale is logarithmic (a step there is a ratio of theta).
  double step_cap(double u) const noexcept {
    return o_.max_step * std::max(1.0, 0.25 * std::fabs(path_.w(u)));
  }
  Curvature curvature(double u, double x) const noexcept;
  bool valid(double u) const noexcept { return u <= valid_end_; }  // u >= 0
  Eval eval(double u, double x) const noexcept;
  bool correct(double pu, double px, const Node& from, Node& out) noexcept;
  bool settle(double u, double x, double ref_u, double ref_x, Node& out) const noexcept;
  bool land(const Node& cur, double wall, double ds, Node& out) const noexcept;
  double last_valid(double good, double bad) const noexcept;
  bool locate_fold(const Node& a, const Node& b, Node& f) const noexcept;
  void scan(Scan& s, double u) const noexcept;
  int cross(const Node& a, const Node& b) noexcept;
  bool mark(Scan& s, double x) noexcept;
  TraceEnd trace(Node cur, bool record, BranchOrigin found, int own_scan, int own_root) noexcept;

  // Recording.
  void emit(const Node& n, std::int32_t branch) noexcept;

  Path path_;
  double L_;  // the length of the range in the plane
  BranchOptions o_;
  BranchSink& sink_;
  double m_target_;
  double one_step_;   // 0.01 sqrt(tol)
  double valid_end_;  // the set is valid for u in [0, valid_end_]
  Scan scans_[max_interior_scans + 2];
  int n_scans_ = 0;  // interior scans + 2
  std::int64_t steps_ = 0, points_ = 0, folds_ = 0, branches_ = 0;
  int hit_scan_ = -1, hit_root_ = -1;  // what the last cross() matched at its scan's u
  bool stop_at_fold_ = false;          // follow: a trace ends at its first fold
};

Eval Tracer::eval(double u, double x) const noexcept {
  const RefinedResidual residual(path_.at(u));
  const ResidualPartials d = residual.partials(x);
  double rate[quantity_count];
  path_.rate(u, rate);
  double ru = 0.0, pr_u = 0.0, pa_u = 0.0;
  for (int i = 0; i < quantity_count; ++i) {
    if (rate[i] == 0.0) continue;
    ru += d.dr[i] * rate[i];
    pr_u += d.dpr[i] * rate[i];
    pa_u += d.dpa[i] * rate[i];
  }
  // pa = pc + pfn may round to just above 1: only rounding is clamped here.
  Eval e{d.at.residual, d.at.slope, ru, d.at.pr, std::clamp(d.at.pa, 0.0, 1.0),
         d.dpr_dx, pr_u, d.dpa_dq, pa_u, false};
  e.finite = std::isfinite(e.r) && std::isfinite(e.rx) && std::isfinite(e.ru);
  return e;
}

Curvature Tracer::curvature(double u, double x) const noexcept {
  const double h = difference_step;
  const RefinedResidual at(path_.at(u));
  const double xp = at(x + h).slope, xm = at(x - h).slope;
  const double up = RefinedResidual(path_.at(u + h))(x).slope;
  const double um = RefinedResidual(path_.at(u - h))(x).slope;
  return Curvature{(xp - xm) / (2.0 * h), (up - um) / (2.0 * h)};
}

bool Tracer::correct(double pu, double px, const Node& from, Node& out) noexcept {
  const double tu = from.tu, tx = from.tx;
  double u = pu, x = px, last = INFINITY;
  for (int k = 0; k < corrector_iterations; ++k) {
    const Eval e = eval(u, x);
    if (!e.finite) return false;
    const double g1 = e.r, g2 = tu * (u - pu) + tx * (x - px);
    const double det = e.ru * tx - e.rx * tu;
    if (!(std::fabs(det) > 0.0)) return false;
    const double du = (e.rx * g2 - g1 * tx) / det;
    const double dx = (g1 * tu - e.ru * g2) / det;
    const double step = std::hypot(du, dx);
    const double x1 = x + dx;
    if (step <= o_.tol || (step <= one_step_ && inside(x1))) {
      const bool take = x1 != 0.0 && x1 != 1.0;
      out.u = take ? u + du : u;
      out.x = take ? x + dx : x;
      out.e = take ? moved(e, du, dx) : e;
      // The first-order move is a truncation, not a rounding: where it
      // leaves [0, 1] the point is evaluated instead.
      if (take && !(probability(out.e.pr) && probability(out.e.pa))) {
        out.e = eval(out.u, out.x);
        if (!out.e.finite) return false;
      }
      return orient(e, tu, tx, out.tu, out.tx);
    }
    if (!(step <= 0.5 * last)) return false;
    last = step;
    u += du;
    x += dx;
  }
  return false;
}

// Newton's method in x at fixed u from x, to tol; the tangent oriented
// along (ref_u, ref_x).
bool Tracer::settle(double u, double x, double ref_u, double ref_x, Node& out) const noexcept {
  double last = INFINITY;
  for (int k = 0; k < corrector_iterations; ++k) {
    const Eval e = eval(u, x);
    if (!e.finite || !(std::fabs(e.rx) > 0.0)) return false;
    const double d = -e.r / e.rx;
    if (std::fabs(d) <= o_.tol) {
      const bool take = x + d != 0.0 && x + d != 1.0;
      out.u = u;
      out.x = take ? x + d : x;
      out.e = take ? moved(e, 0.0, d) : e;
      if (take && !(probability(out.e.pr) && probability(out.e.pa))) {
        out.e = eval(out.u, out.x);
        if (!out.e.finite) return false;
      }
      return orient(e, ref_u, ref_x, out.tu, out.tx);
    }
    if (!(std::fabs(d) <= 0.5 * last)) return false;
    last = std::fabs(d);
    x += d;
  }
  return false;
}

bool Tracer::land(const Node& cur, double wall, double ds, Node& out) const noexcept {
  if (!(std::fabs(cur.tu) > 0.0)) return false;
  const double guess = cur.x + (wall - cur.u) * cur.tx / cur.tu;
  if (!settle(wall, guess, cur.tu, cur.tx, out)) return false;
  const double cu = wall - cur.u, cx = out.x - cur.x, chord = std::hypot(cu, cx);
  const bool near = chord <= 1.5 * ds;
  // The chord of a smooth piece of curve lies between its end tangents: a
  // chord far off either is a landing on another piece (over a fold pair).
  auto off = [&](double tu, double tx) {
    return chord > 0.0 && (cu * tu + cx * tx) / chord < std::cos(max_turn);
  };
  return near && sign_of(out.tu) == sign_of(cur.tu) && !off(cur.tu, cur.tx) &&
         !off(out.tu, out.tx);
}

// The last valid u between a valid `good` and an invalid `bad`.
double Tracer::last_valid(double good, double bad) const noexcept {
  for (int i = 0; i < 200; ++i) {
    const double mid = good + 0.5 * (bad - good);
    if (mid == good || mid == bad) break;
    (valid_at(mid) ? good : bad) = mid;
  }
  return good;
}

bool Tracer::locate_fold(const Node& a, const Node& b, Node& f) const noexcept {
  const double s = a.e.rx / (a.e.rx - b.e.rx);
  double u = a.u + s * (b.u - a.u), x = a.x + s * (b.x - a.x);
  double last = INFINITY;
  bool converged = false;
  for (int k = 0; k < fold_iterations && !converged; ++k) {
    const Eval e = eval(u, x);
    if (!e.finite) return false;
    const Curvature c = curvature(u, x);
    const double rxx = c.r_xx, rxu = c.r_xtheta;  // r_xtheta: here the derivative in u
    const double det = e.ru * rxx - e.rx * rxu;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
    const double du = (e.rx * e.rx - e.r * rxx) / det;
    const double dx = (e.r * rxu - e.ru * e.rx) / det;
    const double step = std::hypot(du, dx);
    // Below 1e-9 a step that no longer halves is the noise of R and R_x.
    if (step <= std::min(o_.tol, fold_tol_cap) || (step < 1e-9 && !(step <= 0.5 * last)))
      converged = true;
    last = step;
    u += du;
    x += dx;
  }
  if (!converged) return false;
  f.u = u;
  f.x = x;
  f.e = eval(u, x);
  if (!f.e.finite || !(std::fabs(f.e.r) <= scan_root_bound)) return false;
  const double chord = std::hypot(b.u - a.u, b.x - a.x);
  if (!(std::hypot(u - a.u, x - a.x) <= 2.0 * chord + 1e-9)) return false;
  // Through the fold the tangent is (0, +-1) along the travel in x.
  f.tu = 0.0;
  f.tx = sign_of(a.tx + b.tx) != 0.0 ? sign_of(a.tx + b.tx) : 1.0;
  return true;
}

void Tracer::scan(Scan& s, double u) const noexcept {
  s.u = u;
  s.n = 0;
  if (!valid(u)) return;
  // The scan's roots start traces, settled to tol there: they are found
  // to scan_tol_cap, so that a loose tol does not lose them to the jump test.
  const std::int64_t found = adaptive_equilibria(path_.at(u), std::min(o_.tol, scan_tol_cap),
                                                o_.grid, scan_root_bound, s.x, max_scan_roots);
  s.n = static_cast<int>(std::min<std::int64_t>(found, max_scan_roots));
  for (int j = 0; j < s.n; ++j) s.seen[j] = false;
}

bool Tracer::mark(Scan& s, double x) noexcept {
  int best = -1;
  for (int j = 0; j < s.n; ++j)
    if (std::fabs(s.x[j] - x) <= match_distance &&
        (best < 0 || std::fabs(s.x[j] - x) < std::fabs(s.x[best] - x)))
      best = j;
  if (best < 0) return false;
  s.seen[best] = true;
  hit_scan_ = static_cast<int>(&s - scans_);
  hit_root_ = best;
  return true;
}

// Marks the equilibria of the interior scans that the chord a -> b passes
// (a and b with their tangents along the travel, no fold between); the
// number of scans crossed.
int Tracer::cross(const Node& a, const Node& b) noexcept {
  int crossed = 0;
  hit_scan_ = hit_root_ = -1;
  const double h = std::hypot(b.u - a.u, b.x - a.x);
  for (int k = 1; k + 1 < n_scans_; ++k) {
    Scan& s = scans_[k];
    if (!((s.u - a.u) * (s.u - b.u) < 0.0 || (s.u == b.u && a.u != b.u))) continue;
    ++crossed;
    // z(v) = (2v^3 - 3v^2 + 1) a + (v^3 - 2v^2 + v) h t_a + (3v^2 - 2v^3) b + (v^3 - v^2) h t_b.
    auto at = [&](double v, double za, double ta, double zb, double tb) {
      const double v2 = v * v, v3 = v2 * v;
      return (2.0 * v3 - 3.0 * v2 + 1.0) * za + (v3 - 2.0 * v2 + v) * h * ta +
             (3.0 * v2 - 2.0 * v3) * zb + (v3 - v2) * h * tb;
    };
    double lo = 0.0, hi = 1.0;
    const double side = sign_of(b.u - a.u);
    for (int i = 0; i < 60; ++i) {
      const double mid = 0.5 * (lo + hi);
      ((at(mid, a.u, a.tu, b.u, b.tu) - s.u) * side < 0.0 ? lo : hi) = mid;
    }
    mark(s, at(0.5 * (lo + hi), a.x, a.tx, b.x, b.tx));
  }
  return crossed;
}

void Tracer::emit(const Node& n, std::int32_t branch) noexcept {
  const double slope = n.e.rx;
  sink_.point(points_++, BranchPoint{theta(n.u), n.x, n.e.pr, n.e.pa, slope, branch,
                                     std::fabs(1.0 - slope) < 1.0});
}

TraceEnd Tracer::trace(Node cur, bool record, BranchOrigin found, int own_scan,
                       int own_root) noexcept {
  BranchRecord rec{BranchStatus::complete, found, points_, 0, -1, theta(cur.u), theta(cur.u)};
  std::int32_t branch = -1;
  auto begin = [&](const Node& first, std::int32_t previous) {
    if (!record) return;
    branch = static_cast<std::int32_t>(branches_++);
    rec = BranchRecord{BranchStatus::complete, found, points_, 0, previous, theta(first.u),
                       theta(first.u)};
    emit(first, branch);
  };
  auto finish = [&](BranchStatus status, const Node& last, double theta_end) {
    if (record) {
      rec.status = status;
      rec.points = points_ - rec.first_point;
      rec.theta_end = theta_end;
      sink_.branch(branch, rec);
    }
    return TraceEnd{status, last};
  };
  auto step_to = [&](const Node& n) {
    ++steps_;
    if (record) emit(n, branch);
  };

  begin(cur, -1);
  double ds = std::min(o_.first_step, step_cap(cur.u));
  bool have_k = false;
  double ku = 0.0, kx = 0.0;
  double last_sign = sign_of(cur.tu);
  for (;;) {
    if (steps_ >= o_.max_points) return finish(BranchStatus::budget, cur, theta(cur.u));
    double pu = cur.u + ds * cur.tu, px = cur.x + ds * cur.tx;
    if (have_k) {
      pu += 0.5 * ds * ds * ku;
      px += 0.5 * ds * ds * kx;
    }
    // The wall a predictor or corrected point lies beyond: the end of the
    // valid region (range_end false) or an end of the range.
    double wall = NAN;
    bool range_end = true;
    auto beyond = [&](double u) {
      if (valid_end_ < L_ && u > valid_end_) {
        wall = valid_end_;
        range_end = false;
      } else if (u < 0.0 || u > L_) {
        wall = u < 0.0 ? 0.0 : L_;
      }
      return !std::isnan(wall);
    };
    Node n{};
    bool ok = false;
    if (!beyond(pu)) {
      ok = correct(pu, px, cur, n);
      if (ok && beyond(n.u)) ok = false;
    }
    if (!std::isnan(wall)) {
      if (!range_end && wall == cur.u)
        return finish(BranchStatus::left_valid_region, cur, theta(wall));
      if (land(cur, wall, ds, n)) {
        if (n.x < 0.0 || n.x > 1.0)
          return finish(BranchStatus::left_unit_interval, cur, theta(cur.u));
        cross(cur, n);
        if (range_end && n_scans_ > 0) mark(scans_[wall == L_ ? n_scans_ - 1 : 0], n.x);
        step_to(n);
        const BranchStatus s = !range_end        ? BranchStatus::left_valid_region
                               : wall == L_ ? BranchStatus::complete
                                             : BranchStatus::reached_start;
        return finish(s, n, theta(wall));
      }
      if ((ds *= 0.5) < min_step)
        return finish(range_end ? BranchStatus::stalled : BranchStatus::left_valid_region, cur,
                      range_end ? theta(cur.u) : theta(wall));
      continue;
    }
    if (!ok) {
      if ((ds *= 0.25) < min_step) return finish(BranchStatus::stalled, cur, theta(cur.u));
      continue;
    }
    if (n.x < 0.0 || n.x > 1.0) {
      const double edge = n.x < 0.0 ? 0.0 : 1.0;
      const double v = (edge - cur.x) / (n.x - cur.x);
      return finish(BranchStatus::left_unit_interval, cur, theta(cur.u + v * (n.u - cur.u)));
    }

    const double miss = std::hypot(n.u - pu, n.x - px);
    const double chord = std::hypot(n.u - cur.u, n.x - cur.x);
    const double turn = std::acos(std::clamp(n.tu * cur.tu + n.tx * cur.tx, -1.0, 1.0));
    // A corrector that converged far from its predictor, or onto a tangent
    // turned by more than max_turn, may have crossed to another piece of
    // the curve (over a pair of folds, say): the step is retried shorter.
    if (turn > max_turn || miss > 0.5 * ds) {
      if ((ds *= 0.25) < min_step) return finish(BranchStatus::stalled, cur, theta(cur.u));
      continue;
    }
    const double s = sign_of(n.tu);
    if (s != 0.0 && last_sign != 0.0 && s != last_sign) {
      Node f{};
      if (!locate_fold(cur, n, f)) return finish(BranchStatus::fold_unresolved, cur, theta(cur.u));
      if (stop_at_fold_) return finish(BranchStatus::fold, f, theta(f.u));
      cross(cur, f);
      cross(f, n);
      if (record) {
        emit(f, branch);
        sink_.fold(folds_++, BranchFold{theta(f.u), f.x, branch, branch + 1});
        const std::int32_t before = branch;
        finish(BranchStatus::fold, f, theta(f.u));
        begin(f, before);
      }
    } else {
      cross(cur, n);
    }
    const bool closed = hit_scan_ >= 0 && hit_scan_ == own_scan && hit_root_ == own_root;
    step_to(n);
    if (closed) return finish(BranchStatus::closed, n, theta(n.u));
    if (s != 0.0) last_sign = s;

    ku = (n.tu - cur.tu) / chord;
    kx = (n.tx - cur.tx) / chord;
    have_k = chord > 0.0;
    const double f_miss = miss > 0.0 ? std::cbrt(m_target_ / miss) : 2.0;
    const double f_turn = turn > 0.0 ? angle_target / turn : 2.0;
    ds = std::min(step_cap(n.u), ds * std::clamp(std::min(f_miss, f_turn), 0.5, 2.0));
    cur = n;
  }
}

FollowResult Tracer::follow(double x0) noexcept {
  FollowResult out{BranchStatus::stalled, NAN, NAN, NAN};
  stop_at_fold_ = true;
  n_scans_ = 0;
  Node n{};
  if (!settle(0.0, x0, 1.0, 0.0, n)) return out;
  // A short segment is crossed in one step: the predictor aimed just past
  // its end lands there (land's checks keep it on the branch), else the
  // step shrinks as any other.
  if (n.tu > 0.0 && o_.first_step >= L_) {
    o_.first_step = std::fmin(1.01 * (L_ - n.u) / n.tu, 1e3);
    o_.max_step = std::fmax(o_.max_step, o_.first_step);
  }
  const TraceEnd end = trace(n, false, BranchOrigin::start_scan, -1, -1);
  out.status = end.status;
  if (end.status == BranchStatus::complete) out.x = end.last.x;
  if (end.status == BranchStatus::fold) {
    out.fold_t = end.last.u;
    out.fold_x = end.last.x;
  }
  return out;
}

BranchCounts Tracer::run() noexcept {
  valid_end_ = valid_at(L_) ? L_ : last_valid(0.0, L_);
  const int interior = static_cast<int>(o_.scans);
  n_scans_ = interior + 2;
  scan(scans_[0], 0.0);
  for (int k = 1; k <= interior; ++k)
    scan(scans_[k], L_ * static_cast<double>(k) / static_cast<double>(interior + 1));
  scan(scans_[interior + 1], L_);

  // A start at (u, x) moving towards increasing u (dir 1) or decreasing
  // u (-1), x settled at that theta first.
  auto start = [&](double u, double x, double dir, Node& n) {
    if (settle(u, x, dir, 0.0, n)) return true;
    n.u = u;
    n.x = x;
    n.e = eval(u, x);
    return orient(n.e, dir, 0.0, n.tu, n.tx);
  };
  auto out_of_budget = [&] { return steps_ >= o_.max_points; };

  Scan& first = scans_[0];
  for (int j = 0; j < first.n && !out_of_budget(); ++j) {
    if (first.seen[j]) continue;
    first.seen[j] = true;
    Node n{};
    if (start(0.0, first.x[j], 1.0, n)) trace(n, true, BranchOrigin::start_scan, 0, j);
  }
  Scan& last = scans_[interior + 1];
  for (int j = 0; j < last.n && !out_of_budget(); ++j) {
    if (last.seen[j]) continue;
    last.seen[j] = true;
    Node n{};
    if (start(L_, last.x[j], -1.0, n)) trace(n, true, BranchOrigin::end_scan, interior + 1, j);
  }
  for (int k = 1; k <= interior; ++k) {
    Scan& s = scans_[k];
    for (int j = 0; j < s.n && !out_of_budget(); ++j) {
      if (s.seen[j]) continue;
      s.seen[j] = true;
      Node n{};
      if (!start(s.u, s.x[j], -1.0, n)) continue;
      const TraceEnd back = trace(n, false, BranchOrigin::interior_scan, k, j);
      if (back.status == BranchStatus::closed) {
        Node fwd = n;
        fwd.tu = -fwd.tu;
        fwd.tx = -fwd.tx;
        trace(fwd, true, BranchOrigin::interior_scan, k, j);
      } else {
        Node e = back.last;
        e.tu = -e.tu;
        e.tx = -e.tx;
        trace(e, true, BranchOrigin::interior_scan, -1, -1);
      }
    }
  }
  return BranchCounts{points_, folds_, branches_, first.n};
}

}  // namespace

BranchCounts follow_branches(const Params& p, int q, double from, double to,
                             const BranchOptions& options, BranchSink& sink) noexcept {
  Tracer t(Path::quantity(p, q, from, to), options, sink);
  return t.run();
}

Curvature residual_curvature(const Params& p, int q, double theta, double x) noexcept {
  return curvature_at(p, q, theta, x);
}

FollowResult follow_segment(const Params& start, double x0, const Params& end,
                            const BranchOptions& options) noexcept {
  struct None final : BranchSink {
    void point(std::int64_t, const BranchPoint&) noexcept override {}
    void fold(std::int64_t, const BranchFold&) noexcept override {}
    void branch(std::int64_t, const BranchRecord&) noexcept override {}
  } none;
  Tracer t(Path::segment(start, end), options, none);
  return t.follow(x0);
}

}  // namespace kzrv
