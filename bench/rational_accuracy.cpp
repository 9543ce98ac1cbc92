// The worst absolute error of bivariate_rational and of bvnd over 10^6
// random points (h, k uniform on [-3, 3], r uniform on [-1, 1], the
// points of the random_1e6 benchmarks), against a long-double reference.
//
// The reference (64-bit significands, expl, erfcl), converged far below
// the doubles' errors by composite 20-point Gauss-Legendre:
//   |r| < 0.95  Q(h) Q(k) + 1/pi int_0^U exp(E(u)) / (1 + u^2) du on 16
//               panels (the rational arcsine form);
//   |r| >= 0.95 Plackett's identity from the nearer perfect correlation,
//               with s = +-sqrt(1 - x^2),
//                 r > 0: Q(max(h, k)) - 1/(2 pi) int_0^a exp(-(h - k)^2 / (2 x^2) - h k / (1 + r_x)) / r_x dx,
//                 r < 0: max(0, Q(h) - Q(-k)) + 1/(2 pi) int_0^a exp(-(h + k)^2 / (2 x^2) + h k / (1 + r_x)) / r_x dx,
//               r_x = sqrt(1 - x^2), a = sqrt(1 - r^2), on panels halving
//               towards x = 0.
// Before the run the reference is checked against the mpmath table of the
// tests (tests/reference/bivariate_rational_table.inc): its worst
// difference is printed.
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "normal/bivariate_rational.hpp"
#include "normal/bvnd.hpp"
#include "tests/support/random_sets.hpp"

namespace {

struct Row {
  double h, k, r, upper;
  const char* group;
};

const Row table[] = {
#include "tests/reference/bivariate_rational_table.inc"
};

constexpr long double gx[10] = {
    0.0765265211334973337546L, 0.227785851141645078080L, 0.373706088715419560673L,
    0.510867001950827098004L,  0.636053680726515025453L, 0.746331906460150792614L,
    0.839116971822218823395L,  0.912234428251325905868L, 0.963971927277913791268L,
    0.993128599185094924786L};
constexpr long double gw[10] = {
    0.152753387130725850698L,  0.149172986472603746788L,  0.142096109318382051329L,
    0.131688638449176626898L,  0.118194531961518417312L,  0.101930119817240435037L,
    0.0832767415767047487248L, 0.0626720483341090635695L, 0.0406014298003869413310L,
    0.0176140071391521183119L};
constexpr long double pi = 3.14159265358979323846264338327950288L;

template <class F>
long double panel(F f, long double a, long double b) {
  const long double c = (a + b) / 2, d = (b - a) / 2;
  long double s = 0;
  for (int i = 0; i < 10; ++i) s += gw[i] * (f(c - d * gx[i]) + f(c + d * gx[i]));
  return s * d;
}

long double q(long double z) { return erfcl(z / sqrtl(2.0L)) / 2; }

long double reference(double h0, double k0, double r0) {
  const long double h = h0, k = k0, r = r0;
  if (fabsl(r) < 0.95L) {
    const long double U = r / (1 + sqrtl((1 - r) * (1 + r)));
    const long double hs = (h * h + k * k) / 2, hk2 = 2 * h * k;
    auto f = [&](long double u) {
      const long double p = 1 + u * u, m = (1 - u) * (1 + u);
      return expl(-p * (hs * p - hk2 * u) / (m * m)) / p;
    };
    long double s = 0;
    for (int j = 0; j < 16; ++j) s += panel(f, U * j / 16, U * (j + 1) / 16);
    return q(h) * q(k) + s / pi;
  }
  const long double a = sqrtl((1 - r) * (1 + r));
  const long double b = r > 0 ? h - k : h + k, hk = r > 0 ? -h * k : h * k;
  auto f = [&](long double x) {
    if (x == 0) return 0.0L;
    const long double rx = sqrtl((1 - x) * (1 + x));
    return expl(-b * b / (2 * x * x) + hk / (1 + rx)) / rx;
  };
  long double s = 0, hi = a;
  for (int j = 0; j < 60; ++j, hi /= 2) s += panel(f, hi / 2, hi);
  s /= 2 * pi;
  if (r > 0) return q(h > k ? h : k) - s;
  const long double d = q(h) - q(-k);
  return (d > 0 ? d : 0) + s;
}

}  // namespace

int main() {
  double check = 0;
  for (const Row& row : table)
    if (std::fabs(row.r) < 1.0)
      check = std::fmax(check, static_cast<double>(fabsl(reference(row.h, row.k, row.r) - row.upper)));
  std::printf("long-double reference against the mpmath table (%zu rows): worst difference %.3g\n",
              sizeof table / sizeof table[0], check);

  constexpr int n = 1000000, nt = 6;
  kzrv::sets::RandomSets g(47);
  std::vector<double> h(n), k(n), r(n);
  for (int i = 0; i < n; ++i) {
    h[i] = g.uniform(-3.0, 3.0);
    k[i] = g.uniform(-3.0, 3.0);
    const double a = g.uniform(0.0, 1.0);
    r[i] = (g.uniform() < 0.5 ? -1 : 1) * a;
  }
  struct Worst {
    double rational = 0, bvnd = 0;
    int at_rational = 0, at_bvnd = 0;
  };
  std::vector<Worst> worst(nt);
  std::vector<std::thread> th;
  for (int t = 0; t < nt; ++t)
    th.emplace_back([&, t] {
      Worst& w = worst[static_cast<std::size_t>(t)];
      for (int i = t; i < n; i += nt) {
        const long double ref = reference(h[i], k[i], r[i]);
        const double er = static_cast<double>(fabsl(kzrv::bivariate_rational(h[i], k[i], r[i]) - ref));
        const double eb = static_cast<double>(fabsl(kzrv::bvnd(h[i], k[i], r[i]) - ref));
        if (er > w.rational) w.rational = er, w.at_rational = i;
        if (eb > w.bvnd) w.bvnd = eb, w.at_bvnd = i;
      }
    });
  for (auto& x : th) x.join();
  Worst all;
  for (const Worst& w : worst) {
    if (w.rational > all.rational) all.rational = w.rational, all.at_rational = w.at_rational;
    if (w.bvnd > all.bvnd) all.bvnd = w.bvnd, all.at_bvnd = w.at_bvnd;
  }
  const int i = all.at_rational, j = all.at_bvnd;
  std::printf("10^6 random points: worst absolute error bivariate_rational %.3g at (%.17g, %.17g, %.17g)\n",
              all.rational, h[i], k[i], r[i]);
  std::printf("                    worst absolute error bvnd               %.3g at (%.17g, %.17g, %.17g)\n",
              all.bvnd, h[j], k[j], r[j]);
}
