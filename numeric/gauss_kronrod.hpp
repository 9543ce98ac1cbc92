// Adaptive Gauss-Kronrod quadrature of a real function on a finite interval.
//
// krnrdd applies the 23-point Kronrod extension K23 of the 11-point
// Gauss-Legendre rule G11 to [a, b]:
//   result = h sum_j wgk_j (f(c - h x_j) + f(c + h x_j)),   c = (a+b)/2, h = (b-a)/2,
//   abserr = 3 |h (sumK - sumG)|,
// G11 being exact for polynomials of degree 21 and K23 for degree 35, so
// the error estimate is three times the gap between the two rules.
//
// adoned is globally adaptive on a table of at most 100 subintervals held
// on the stack: it always bisects the entry of largest error estimate
// (lowest index among equal ones), charges both halves with half the
// disagreement between the parent's estimate and the sum of its halves,
// and stops once the summed error estimates are at most tol (a NaN sum
// stops it too) or the table is full.  The whole-interval estimate is
// never accepted: there is at least one bisection, so a call costs 3 to
// 199 rule applications (69 to 4,577 evaluations).  The result is the sum
// of the Kronrod estimates of the current subintervals.
//
// The rule's tables are the stored decimals below, several of which differ
// in their last digits from correctly rounded Gauss-Legendre values; they
// are used as they stand.  f is called with the abscissa by value, centre
// first and then, from the outermost node inwards, left before right: a
// caller that counts or records evaluations sees that order.
#pragma once

#include <array>
#include <cmath>

namespace kzrv {

namespace gauss_kronrod {

// Abscissae on [0, 1]: xgk[0] the centre, then from the outermost node
// inwards; even indices 2..10 are the Gauss nodes.
inline constexpr std::array<double, 12> xgk = {
    0.0,
    0.9963696138895427,
    0.978228658146057,
    0.9416771085780681,
    0.8870625997680953,
    0.8160574566562211,
    0.7301520055740492,
    0.6305995201619651,
    0.5190961292068118,
    0.3979441409523776,
    0.269543155952345,
    0.1361130007993617,
};

// Kronrod weights, wgk[j] for xgk[j].
inline constexpr std::array<double, 12> wgk = {
    0.1365777947111183,
    0.00976544104596129,
    0.02715655468210443,
    0.04582937856442671,
    0.06309742475037484,
    0.07866457193222764,
    0.09295309859690074,
    0.1058720744813894,
    0.1167395024610472,
    0.1251587991003195,
    0.1312806842298057,
    0.1351935727998845,
};

// Gauss weights, wg[k] for xgk[2k].
inline constexpr std::array<double, 6> wg = {
    0.2729250867779007,
    0.05566856711617449,
    0.1255803694649048,
    0.1862902109277352,
    0.2331937645919914,
    0.2628045445102478,
};

inline constexpr int max_intervals = 100;

// 0.5 (u + v) and 0.5 (v - u).  Finite ends near the top of the range make
// the sum or the difference overflow; halving each end first gives the
// same value without it (halving is exact there), so every node stays
// between the ends.  Elsewhere the value is the written form's, bit for bit.
inline double half_sum(double u, double v) {
  const double m = 0.5 * (u + v);
  return std::isinf(m) && std::isfinite(u) && std::isfinite(v) ? 0.5 * u + 0.5 * v : m;
}
inline double half_difference(double u, double v) {
  const double h = 0.5 * (v - u);
  return std::isinf(h) && std::isfinite(u) && std::isfinite(v) ? 0.5 * v - 0.5 * u : h;
}

}  // namespace gauss_kronrod

struct KronrodEstimate {
  double result;  // K23 estimate of the integral from a to b
  double abserr;  // error estimate, never negative
};

// One application of the 23-point rule to [a, b]; a > b gives the signed
// integral.
template <class F>
KronrodEstimate krnrdd(double a, double b, F& f) {
  using gauss_kronrod::wg;
  using gauss_kronrod::wgk;
  using gauss_kronrod::xgk;
  const double half = gauss_kronrod::half_difference(a, b);
  const double centre = gauss_kronrod::half_sum(a, b);
  const double f0 = f(centre);
  double sumg = wg[0] * f0;
  double sumk = wgk[0] * f0;
  for (int j = 1; j <= 11; ++j) {
    const double dx = half * xgk[j];
    const double left = f(centre - dx);
    const double right = f(centre + dx);
    const double fpair = left + right;
    sumk = sumk + wgk[j] * fpair;
    if (j % 2 == 0) sumg = sumg + wg[j / 2] * fpair;
  }
  return {half * sumk, 3.0 * std::fabs(half * (sumk - sumg))};
}

// Integral of f from a to b, adaptive to the absolute tolerance tol on the
// sum of the error estimates (not reported when not met).
template <class F>
double adoned(F& f, double a, double b, double tol) {
  struct Interval {
    double left, right, integral, error;
  };
  std::array<Interval, gauss_kronrod::max_intervals> table;  // entries 0..n-1 in use

  KronrodEstimate est = krnrdd(a, b, f);
  table[0] = {a, b, est.result, est.abserr};
  int n = 1;
  int m = 0;  // entry to bisect next
  double total;
  for (;;) {
    // Bisect entry m: it keeps the left half, the right half is appended.
    Interval& lo = table[m];
    Interval& hi = table[n];
    ++n;
    hi.right = lo.right;
    const double mid = gauss_kronrod::half_sum(lo.right, lo.left);
    hi.left = mid;
    lo.right = mid;
    const double old = lo.integral;
    est = krnrdd(lo.left, lo.right, f);
    lo.integral = est.result;
    lo.error = est.abserr;
    est = krnrdd(hi.left, hi.right, f);
    hi.integral = est.result;
    hi.error = est.abserr;
    // The halves' own estimates miss what the parent and its halves
    // disagree on; each half carries half of that.
    const double corr = 0.5 * std::fabs(old - lo.integral - hi.integral);
    lo.error = lo.error + corr;
    hi.error = hi.error + corr;

    m = 0;
    double err = 0.0;
    total = 0.0;
    for (int i = 0; i < n; ++i) {
      if (table[i].error > table[m].error) m = i;
      err = err + table[i].error;
      total = total + table[i].integral;
    }
    if (!(err > tol && n < gauss_kronrod::max_intervals)) break;
  }
  return total;
}

}  // namespace kzrv
