// The refined method in the tails against mpmath (tests/reference/gen_tails.py):
// its probabilities and complements relative-accurate, their logarithms
// where they underflow, and the equilibria there.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "model/refined_equilibrium.hpp"
#include "model/refined_residual.hpp"
#include "normal/accuracy.hpp"
#include "normal/bivariate_rational.hpp"
#include "normal/normal_tail.hpp"

namespace {

struct ModelRow {
  double set[14];
  double x, root;
  double pr, pr_c, pc, pfn, pa, pa_c;
  double log_pr, log1m_pr, log_pa, log1m_pa;
};
struct BivariateRow {
  double h, k, r, log_upper;
};
struct UpperRow {
  double z, upper, log_upper;
};

const ModelRow model[] = {
#define KZRV_TAILS_MODEL
#include "reference/tails_table.inc"
#undef KZRV_TAILS_MODEL
};
const BivariateRow bivariate[] = {
#define KZRV_TAILS_BIVARIATE
#include "reference/tails_table.inc"
#undef KZRV_TAILS_BIVARIATE
};
const UpperRow upper[] = {
#define KZRV_TAILS_UPPER
#include "reference/tails_table.inc"
#undef KZRV_TAILS_UPPER
};

kzrv::Params params(const double* s) { return kzrv::resolve(s, kzrv::Layout::standard()); }

// Relative error of a probability that is a normal double (0 otherwise:
// only its logarithm is compared).
double relative(double got, double exact) {
  return exact >= DBL_MIN ? std::fabs(got / exact - 1.0) : 0.0;
}

// The error of a logarithm: absolute (the probability's relative error)
// and relative to the logarithm, whichever is smaller.
double log_error(double got, double exact) {
  if (std::isinf(exact)) return got == exact ? 0.0 : HUGE_VAL;
  const double e = std::fabs(got - exact);
  return std::fmin(e, e / std::fabs(exact));
}

TEST(Tails, ProbabilitiesComplementsAndLogarithms) {
  double worst_p = 0.0, worst_log = 0.0;
  for (const ModelRow& row : model) {
    const kzrv::RefinedResidual residual(params(row.set));
    const kzrv::RefinedPoint p = residual(row.x);
    const kzrv::TailLogs l = residual.logs(row.x);
    // The same from the point a solve holds (its probabilities reused).
    const kzrv::TailLogs lp = residual.logs(row.x, &p);
    const double got[] = {p.pr, p.pc, p.pfn, p.pa, std::exp(l.log1m_pr), std::exp(l.log1m_pa)};
    const double exact[] = {row.pr, row.pc, row.pfn, row.pa, row.pr_c, row.pa_c};
    for (int i = 0; i < 6; ++i) {
      // Where pr underflows the point takes A's rule for pr = 0 (a mend of
      // its own); the logarithms below hold there.
      if (row.pr < DBL_MIN && i >= 1 && i <= 3) continue;
      const double e = relative(got[i], exact[i]);
      worst_p = std::fmax(worst_p, e);
      EXPECT_LE(e, kzrv::refined_tail_rel_error)
          << "quantity " << i << " at msa " << row.set[0] << " mcb " << row.set[9];
    }
    const double logs[] = {l.log_pr, l.log1m_pr, l.log_pa, l.log1m_pa,
                           lp.log_pr, lp.log1m_pr, lp.log_pa, lp.log1m_pa};
    const double exact_logs[] = {row.log_pr, row.log1m_pr, row.log_pa, row.log1m_pa,
                                 row.log_pr, row.log1m_pr, row.log_pa, row.log1m_pa};
    for (int i = 0; i < 8; ++i) {
      const double e = log_error(logs[i], exact_logs[i]);
      worst_log = std::fmax(worst_log, e);
      EXPECT_LE(e, kzrv::refined_tail_rel_error)
          << "log " << i << " at msa " << row.set[0] << " mcb " << row.set[9] << ": " << logs[i];
    }
  }
  std::printf("refined tails: probabilities and complements %.3g relative, logarithms %.3g\n",
              worst_p, worst_log);
}

TEST(Tails, EquilibriaWherePaIsTiny) {
  double worst = 0.0;
  for (const ModelRow& row : model) {
    if (std::isnan(row.root)) continue;
    const kzrv::RefinedReport r = kzrv::solve_refined(params(row.set), 0.0);
    EXPECT_EQ(r.report.status, kzrv::Status::root);
    const double e = std::fabs(r.report.eq.x - row.root);
    worst = std::fmax(worst, e);
    EXPECT_LE(e, kzrv::refined_tail_x_error) << "msa " << row.set[0] << " pa " << row.pa;
  }
  std::printf("refined tails: x* within %.3g of the exact root\n", worst);
}

TEST(Tails, LogarithmsOfTheKernels) {
  double worst_b = 0.0, worst_q = 0.0, worst_ql = 0.0;
  double worst_t = 0.0;
  for (const BivariateRow& row : bivariate) {
    // Neither the tail form nor the orthant beside it reaches: the
    // conditional form between them.
    using kzrv::detail::rational_tail_taken;
    const bool tail = rational_tail_taken(row.h, row.k, row.r) ||
                      rational_tail_taken(-row.h, row.k, -row.r) ||
                      rational_tail_taken(row.h, -row.k, -row.r);
    const double bound = kzrv::refined_tail_rel_error;
    const double e = log_error(kzrv::log_bivariate_rational(row.h, row.k, row.r), row.log_upper);
    (tail ? worst_b : worst_t) = std::fmax(tail ? worst_b : worst_t, e);
    EXPECT_LE(e, bound) << row.h << " " << row.k << " " << row.r;
    const double v = kzrv::bivariate_rational(row.h, row.k, row.r);
    if (row.log_upper > std::log(DBL_MIN)) {
      const double d = std::fabs(std::log(v) - row.log_upper);
      (tail ? worst_b : worst_t) = std::fmax(tail ? worst_b : worst_t, d);
      EXPECT_LE(d, bound) << row.h << " " << row.k << " " << row.r;
    }
  }
  std::printf("bivariate between the tail forms: %.3g\n", worst_t);
  for (const UpperRow& row : upper) {
    const double q = relative(kzrv::normal_upper(row.z), row.upper);
    const double l = log_error(kzrv::log_normal_upper(row.z), row.log_upper);
    worst_q = std::fmax(worst_q, q);
    worst_ql = std::fmax(worst_ql, l);
    EXPECT_LE(q, kzrv::normal_upper_rel_error) << row.z;
    EXPECT_LE(l, kzrv::normal_upper_rel_error) << row.z;
  }
  std::printf("log bivariate %.3g, Q %.3g relative, log Q %.3g\n", worst_b, worst_q, worst_ql);
}

}  // namespace
