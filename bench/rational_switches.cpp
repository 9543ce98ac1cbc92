// The measurement behind the switches of normal/bivariate_rational.cpp: the
// worst error of each Gauss-Legendre rule of the rational arcsine form, per
// |r|, over a dense (h, k) grid, and the worst relative error of the tail
// form against its reach rho.
//
// References, in long double (64-bit significands, expl), by composite
// 20-point Gauss-Legendre that is converged far below the doubles' errors:
//   the arcsine integral 1/pi int_0^U exp(E(u)) / (1 + u^2) du on 16 equal
//   panels of [0, U] (32 panels change it by less than 1e-19);
//   the tail integral int_-1^r phi2(h, k; s) ds in its tau form on panels
//   growing geometrically from w0 / 64 up to where the exponent has fallen
//   by 90 below its start.
// The integrand is even in (h, k) -> (-h, -k) and symmetric in h, k, and
// the integral is odd under (k, r) -> (-k, -r), so h >= |k| and r > 0 cover
// every point; the tail form is measured at r < 0, h + k > 0.
//
// Usage: kzrv_rational_switches [step]   (grid step of h and k, default 1/16)
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "normal/bivariate_rational.hpp"

namespace {

// Gauss-Legendre with 20 points on [-1, 1] in long double: nodes and
// weights of the positive half (the roots of P_20, to 21 digits).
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

template <class F>
long double panel(F f, long double a, long double b) {
  const long double c = (a + b) / 2, d = (b - a) / 2;
  long double s = 0;
  for (int i = 0; i < 10; ++i) s += gw[i] * (f(c - d * gx[i]) + f(c + d * gx[i]));
  return s * d;
}

long double arcsine_reference(double h, double k, double r) {
  const long double lr = r;
  const long double U = lr / (1 + sqrtl((1 - lr) * (1 + lr)));
  const long double hs = ((long double)h * h + (long double)k * k) / 2, hk2 = 2.0L * h * k;
  auto f = [&](long double u) {
    const long double p = 1 + u * u, m = (1 - u) * (1 + u);
    return expl(-p * (hs * p - hk2 * u) / (m * m)) / p;
  };
  long double s = 0;
  for (int j = 0; j < 16; ++j) s += panel(f, U * j / 16, U * (j + 1) / 16);
  return s / 3.14159265358979323846264338327950288L;
}

long double tail_reference(double h, double k, double r) {
  const long double sk = (long double)h + k, dk = (long double)h - k, lr = r;
  const long double beta = sk * sk / 4, gamma = dk * dk / 4;
  const long double w0 = (1 - lr) / (1 + lr), t0 = 1 / (1 + lr);
  const long double lambda = beta - gamma / (w0 * w0);
  const long double e0 = -beta / (1 + lr) - gamma / (1 - lr);
  auto f = [&](long double tau) {
    const long double w = w0 + 2 * tau;
    return expl(e0 - lambda * tau - 2 * gamma * tau * tau / (w * w0 * w0)) / ((t0 + tau) * sqrtl(w));
  };
  const long double end = 90 / lambda;
  long double a = 0, b = w0 / 64 < end / 64 ? w0 / 64 : end / 64, s = 0;
  while (a < end) {
    s += panel(f, a, b);
    a = b;
    b = 1.5L * b;
  }
  return s / (2 * 3.14159265358979323846264338327950288L);
}

constexpr int rules[5] = {4, 8, 12, 16, 20};

}  // namespace

int main(int argc, char** argv) {
  const double step = argc > 1 ? std::atof(argv[1]) : 1.0 / 16;
  const double hmax = 8.0;
  std::vector<std::pair<double, double>> grid;
  for (double h = 0; h <= hmax; h += step)
    for (double k = -h; k <= h; k += step) grid.emplace_back(h, k);

  // Rules: |r| in steps of 1/1024 up to 0.97.
  const int nr = 994;
  std::vector<double> worst(static_cast<std::size_t>(nr) * 5, 0.0);
  auto work = [&](int t, int nt) {
    for (int i = t; i < nr; i += nt) {
      const double r = (i + 1) / 1024.0;
      for (const auto& [h, k] : grid) {
        const long double ref = arcsine_reference(h, k, r);
        for (int j = 0; j < 5; ++j) {
          const double v = kzrv::detail::rational_arcsine_integral(rules[j], h, k, r);
          const double e = static_cast<double>(fabsl(v - ref));
          double& w = worst[static_cast<std::size_t>(i) * 5 + j];
          if (e > w) w = e;
        }
      }
    }
  };
  const int nt = 6;
  std::vector<std::thread> th;
  for (int t = 0; t < nt; ++t) th.emplace_back(work, t, nt);
  for (auto& x : th) x.join();

  std::printf("grid: h, k on [-%g, %g] in steps of %g (%zu points up to symmetry)\n", hmax, hmax,
              step, grid.size());
  std::printf("rule: the largest |r| (step 1/1024) up to which the worst error stays below\n");
  for (double bound : {5e-17, 1e-16, 1.3e-16, 2e-16}) {
    std::printf("  %.2g:", bound);
    for (int j = 0; j < 5; ++j) {
      int last = -1;
      for (int i = 0; i < nr; ++i) {
        if (worst[static_cast<std::size_t>(i) * 5 + j] < bound) last = i;
        else break;
      }
      std::printf("  %2d points %.4f", rules[j], last < 0 ? 0.0 : (last + 1) / 1024.0);
    }
    std::printf("\n");
  }
  for (double r : {0.085, 0.47, 0.73, 0.86, 0.92, 0.95}) {
    const int i = static_cast<int>(r * 1024) - 1;
    std::printf("  worst at |r| = %.4f:", (i + 1) / 1024.0);
    for (int j = 0; j < 5; ++j) std::printf("  %2d: %.2g", rules[j], worst[static_cast<std::size_t>(i) * 5 + j]);
    std::printf("\n");
  }

  // The tail form: worst relative error per band of its reach, on h, k in
  // steps of 1/8 and r in steps of 1/200 with points near -1.
  const double bands[] = {2, 4, 6, 8, 10, 12, 16, 24, 48, 1e300};
  std::vector<double> rs;
  for (int i = 1; i < 200; ++i) rs.push_back(-i / 200.0), rs.push_back(i / 200.0);
  for (double e : {1e-3, 1e-4, 1e-6, 1e-8, 1e-10, 1e-12}) rs.push_back(-1.0 + e), rs.push_back(1.0 - e);
  // per thread: 10 bands x (err, h, k, r), the tail form then the arcsine form
  std::vector<std::array<double, 100>> per(nt);  // and 80 + band: the tail form's worst absolute error
  auto tails = [&](int t) {
    auto& out = per[static_cast<std::size_t>(t)];
    out.fill(0.0);
    for (std::size_t i = static_cast<std::size_t>(t); i < rs.size(); i += nt) {
      const double r = rs[i];
      for (double h = -hmax; h <= hmax; h += 0.125)
        for (double k = -hmax; k <= hmax; k += 0.125) {
          if (!(h + k > 0)) continue;
          double reach;
          const double v = kzrv::detail::rational_tail(h, k, r, &reach);
          if (!(reach > 0)) continue;
          const long double ref = tail_reference(h, k, r);
          if (!(ref > 1e-300L)) continue;
          const double e = static_cast<double>(fabsl((v - ref) / ref));
          int b = 0;
          while (reach >= bands[b]) ++b;
          if (e > out[4 * b]) out[4 * b] = e, out[4 * b + 1] = h, out[4 * b + 2] = k, out[4 * b + 3] = r;
          out[80 + b] = std::fmax(out[80 + b], static_cast<double>(fabsl(v - ref)));
          if (std::fabs(r) < kzrv::rational_arcsine_below) {
            const double va = kzrv::detail::rational_arcsine_integral(20, h, k, r) +
                              0.5 * std::erfc(h / std::sqrt(2.0)) * 0.5 * std::erfc(k / std::sqrt(2.0));
            const double ea = static_cast<double>(fabsl((va - ref) / ref));
            if (ea > out[40 + 4 * b]) out[40 + 4 * b] = ea, out[41 + 4 * b] = h, out[42 + 4 * b] = k, out[43 + 4 * b] = r;
          }
        }
    }
  };
  th.clear();
  for (int t = 0; t < nt; ++t) th.emplace_back(tails, t);
  for (auto& x : th) x.join();
  for (int form = 0; form < 2; ++form) {
    double rel[10] = {}, at[10][3] = {};
    for (const auto& out : per)
      for (int b = 0; b < 10; ++b) {
        const double* o = out.data() + 40 * form + 4 * b;
        if (o[0] > rel[b]) rel[b] = o[0], at[b][0] = o[1], at[b][1] = o[2], at[b][2] = o[3];
      }
    std::printf("%s: worst relative error by reach rho (h, k step 1/8, |r| = 0.005 .. 0.995 step 1/200, "
                "1 - |r| = 1e-3 .. 1e-12, both signs)\n", form == 0 ? "tail form" : "arcsine form (20 points), |r| < 0.95");
    double lo = 0;
    for (int b = 0; b < 10; ++b) {
      double abs_err = 0;
      for (const auto& out : per) abs_err = std::fmax(abs_err, out[80 + b]);
      std::printf("  rho in [%g, %g): %.3g at (%g, %g, %g)", lo, bands[b], rel[b], at[b][0], at[b][1], at[b][2]);
      if (form == 0) std::printf("  (worst absolute error %.3g)", abs_err);
      std::printf("\n");
      lo = bands[b];
    }
  }
}
