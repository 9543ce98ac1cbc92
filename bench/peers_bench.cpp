// Peers in the same run, used as black boxes and only here: the bivariate
// upper probability through Boost.Math's Owen's T against bvnd (time, and
// the largest error against the high-precision table), Eigen's direct 3 x 3
// symmetric eigensolver against kaiser on the validation's matrices, and
// Boost.Math's TOMS 748 against zeroin on the model's residual at the same
// tolerance (residual evaluations per set, and time).
#include <algorithm>
#include <memory>

#include "bench/common.hpp"
#include "model/equilibrium.hpp"
#include "normal/bvn.hpp"
#include "numeric/kaiser.hpp"
#include "numeric/zeroin.hpp"
#include "normal/bvnd.hpp"

#if KZRV_BENCH_BOOST
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/owens_t.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#endif
#if KZRV_BENCH_EIGEN
#include <Eigen/Dense>
#endif

namespace kzrv_bench {
namespace {

#if KZRV_BENCH_BOOST
// P(X > h, Y > k) = P(X < a, Y < b) at a = -h, b = -k, by Owen's T:
//   P = Phi(a)/2 + Phi(b)/2 - T(a, (b - r a)/(a s)) - T(b, (a - r b)/(b s)) - beta,
//   s = sqrt(1 - r^2), beta = 0 if ab > 0 or (ab = 0 and a + b >= 0), else 1/2.
// For h, k != 0 and |r| < 1.
double owens_upper(double h, double k, double r) {
  const double a = -h, b = -k;
  const double s = std::sqrt((1.0 - r) * (1.0 + r));
  const double pa = 0.5 * boost::math::erfc(-a / std::sqrt(2.0));
  const double pb = 0.5 * boost::math::erfc(-b / std::sqrt(2.0));
  const double beta = (a * b > 0.0 || (a * b == 0.0 && a + b >= 0.0)) ? 0.0 : 0.5;
  return 0.5 * pa + 0.5 * pb - boost::math::owens_t(a, (b - r * a) / (a * s)) -
         boost::math::owens_t(b, (a - r * b) / (b * s)) - beta;
}

struct TableRow {
  double h, k, r, upper;
  const char* group;
};
const TableRow bvnd_table[] = {
#include "tests/reference/bvnd_table.inc"
};
#endif

constexpr double tol = 1e-10;

}  // namespace

void register_peers() {
#if KZRV_BENCH_BOOST
  {
    // Accuracy on the table rows where the Owen's T form applies.
    double err_owen = 0.0, err_bvnd = 0.0, err_bvn = 0.0;
    int rows = 0;
    for (const TableRow& t : bvnd_table) {
      if (t.h == 0.0 || t.k == 0.0 || !(std::fabs(t.r) < 1.0)) continue;
      ++rows;
      err_owen = std::max(err_owen, std::fabs(owens_upper(t.h, t.k, t.r) - t.upper));
      err_bvnd = std::max(err_bvnd, std::fabs(kzrv::bvnd(t.h, t.k, t.r) - t.upper));
      err_bvn = std::max(err_bvn, std::fabs(kzrv::bvn(t.h, t.k, t.r) - t.upper));
    }
    // Time on the inputs of every regime of bvnd.
    auto t = std::make_shared<std::vector<Triple>>(triples(4096, 0.0, 0.999, 0, 51));
    add("peer/owens_t_bivariate", t->size(), [t] {
      double s = 0.0;
      for (const Triple& x : *t) s += owens_upper(x.h, x.k, x.r);
      return s;
    }, nullptr, {{"max_err", err_owen}, {"table_rows", rows}});
    add("peer/bvnd_same_inputs", t->size(), [t] {
      double s = 0.0;
      for (const Triple& x : *t) s += kzrv::bvnd(x.h, x.k, x.r);
      return s;
    }, nullptr, {{"max_err", err_bvnd}, {"table_rows", rows}});
    add("peer/bvn_same_inputs", t->size(), [t] {
      double s = 0.0;
      for (const Triple& x : *t) s += kzrv::bvn(x.h, x.k, x.r);
      return s;
    }, nullptr, {{"max_err", err_bvn}, {"table_rows", rows}});
  }
#endif

#if KZRV_BENCH_EIGEN
  {
    constexpr std::size_t n = 4096;
    const std::vector<double> sets = kzrv::sets::random_valid_sets(n, 43);
    auto ms = std::make_shared<std::vector<Eigen::Matrix3d>>(n);
    for (std::size_t j = 0; j < n; ++j) {
      const kzrv::Params p = kzrv::resolve(sets.data() + 14 * j, kzrv::Layout::standard());
      (*ms)[j] << p.svva, p.svaa, p.svwa, p.svaa, 1.0, p.sawa, p.svwa, p.sawa, p.swwa;
    }
    add("peer/eigen_computeDirect_3x3", n, [ms] {
      double s = 0.0;
      Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> es;
      for (const auto& m : *ms) {
        es.computeDirect(m);
        s += es.eigenvalues()(0);
      }
      return s;
    });
  }
#endif

#if KZRV_BENCH_BOOST
  {
    // Sets whose residual changes sign strictly between 0 and 1.
    constexpr std::size_t n = 2000;
    auto ps = std::make_shared<std::vector<kzrv::Params>>();
    kzrv::sets::RandomSets g(52);
    while (ps->size() < n) {
      const auto s = g.next();
      const kzrv::Params p = kzrv::resolve(s.data(), kzrv::Layout::standard());
      if (kzrv::equilibrium_residual(0.0, p).residual < 0.0 &&
          kzrv::equilibrium_residual(1.0, p).residual > 0.0)
        ps->push_back(p);
    }
    // zeroin stops when |c - b| <= 2 (tol/2 max(|b|, |c|) + tol/2); TOMS 748
    // is given the same test on its bracket.
    auto stop = [](double a, double b) {
      return std::fabs(b - a) <= 2.0 * (0.5 * tol * std::max(std::fabs(a), std::fabs(b)) +
                                        0.5 * tol);
    };
    double ev_zeroin = 0.0, ev_toms = 0.0;
    for (const kzrv::Params& p : *ps) {
      kzrv::zeroin([&](double x) { ev_zeroin += 1.0; return kzrv::equilibrium_residual(x, p).residual; },
                   0.0, 1.0, tol, tol);
      std::uintmax_t it = 200;
      boost::math::tools::toms748_solve(
          [&](double x) { ev_toms += 1.0; return kzrv::equilibrium_residual(x, p).residual; }, 0.0,
          1.0, stop, it);
    }
    ev_zeroin /= static_cast<double>(n);
    ev_toms /= static_cast<double>(n);
    add("peer/zeroin_residual", n, [ps] {
      double s = 0.0;
      for (const kzrv::Params& p : *ps)
        s += kzrv::zeroin([&p](double x) { return kzrv::equilibrium_residual(x, p).residual; },
                          0.0, 1.0, tol, tol);
      return s;
    }, nullptr, {{"evals_per_set", ev_zeroin}});
    add("peer/toms748_residual", n, [ps, stop] {
      double s = 0.0;
      for (const kzrv::Params& p : *ps) {
        std::uintmax_t it = 200;
        const auto r = boost::math::tools::toms748_solve(
            [&p](double x) { return kzrv::equilibrium_residual(x, p).residual; }, 0.0, 1.0, stop,
            it);
        s += r.first;
      }
      return s;
    }, nullptr, {{"evals_per_set", ev_toms}});
  }
#endif
}

}  // namespace kzrv_bench
