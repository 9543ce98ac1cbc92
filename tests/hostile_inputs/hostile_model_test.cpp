// The model routines called by a hostile host: special values in every
// position of a parameter set and of the scalar arguments, hostile
// registries, hostile batch sizes and tolerances.  Parameter sets are heap
// blocks of exactly 14 doubles (the sanitizer and memcheck runs report any
// read beyond them); every output lies between guard cells.
#include <algorithm>
#include <array>

#include "support/host_library.hpp"
#include "hostile_inputs/hostile.hpp"

namespace {

using hostile::bounded;
using hostile::Guarded;
using hostile::nan;
using hostile::probability_or_nan;
using hostile::same_bits;
using hostile::unchanged;
using hostile::show;
using hostile::specials;

// msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
const std::array<double, 14> valid = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3,
                                      0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5};

// The five-point method's error, twice (pa is a sum of two).
constexpr double err = 3e-7;

struct Model {
  decltype(get_pr_kzrv__)* pr;
  decltype(get_pc_kzrv__)* pc;
  decltype(get_pf_numerator_kzrv__)* pfn;
  decltype(get_pf_prior_kzrv__)* prior;
  decltype(eq_pfrc_kzrv__)* eq;
  decltype(eq_pfrc_kzrv_func__)* func;
  decltype(isok_pset__)* isok;
  decltype(solve_eq_kzrv__)* solve;
  explicit Model(const HostLibrary& lib)
      : pr(lib.fn<decltype(get_pr_kzrv__)>("get_pr_kzrv__")),
        pc(lib.fn<decltype(get_pc_kzrv__)>("get_pc_kzrv__")),
        pfn(lib.fn<decltype(get_pf_numerator_kzrv__)>("get_pf_numerator_kzrv__")),
        prior(lib.fn<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__")),
        eq(lib.fn<decltype(eq_pfrc_kzrv__)>("eq_pfrc_kzrv__")),
        func(lib.fn<decltype(eq_pfrc_kzrv_func__)>("eq_pfrc_kzrv_func__")),
        isok(lib.fn<decltype(isok_pset__)>("isok_pset__")),
        solve(lib.fn<decltype(solve_eq_kzrv__)>("solve_eq_kzrv__")) {}
};

// Every single-argument model routine on one set at one scalar argument:
// outputs are probabilities or NaN (the residual x minus one), written only
// into their cell, and the set is not written.
void check_routines(const Model& m, HostLibrary& lib, const std::vector<double>& set, double x,
                    const std::string& label) {
  const std::vector<double> before = set;
  const std::string at = label + " at " + show(x);
  Guarded<double> out(1, 0.0), eqout(3, 0.0);
  bounded("get_pr_kzrv__ " + at, [&] { return m.pr(&x, set.data(), out.data()); });
  EXPECT_TRUE(out.guards_intact() && probability_or_nan(out[0], 0.0)) << "pr " << at << " " << out[0];
  bounded("get_pc_kzrv__ " + at, [&] { return m.pc(&x, set.data(), out.data()); });
  EXPECT_TRUE(out.guards_intact() && probability_or_nan(out[0], err)) << "pc " << at << " " << out[0];
  bounded("get_pf_numerator_kzrv__ " + at, [&] { return m.pfn(&x, set.data(), out.data()); });
  EXPECT_TRUE(out.guards_intact() && probability_or_nan(out[0], err)) << "pfn " << at << " " << out[0];
  bounded("get_pf_prior_kzrv__ " + label, [&] { return m.prior(set.data(), out.data()); });
  EXPECT_TRUE(out.guards_intact() && probability_or_nan(out[0], 0.0)) << "prior " << label;
  bounded("eq_pfrc_kzrv__ " + at, [&] { return m.eq(&x, set.data(), eqout.data()); });
  EXPECT_TRUE(eqout.guards_intact()) << at;
  EXPECT_TRUE(std::isnan(eqout[0]) || std::isnan(x) || std::isinf(x) ||
              (eqout[0] >= x - 1.0 - err && eqout[0] <= x + err))
      << "residual " << at << " " << eqout[0];
  EXPECT_TRUE(probability_or_nan(eqout[1], 0.0) && probability_or_nan(eqout[2], err)) << at;
  const std::int32_t code = bounded("isok_pset__ " + label, [&] { return m.isok(set.data()); });
  EXPECT_TRUE(code == 1 || (code >= -8 && code <= -1)) << label << " " << code;
  // The one-argument residual on the same set in g_pset.
  std::copy(set.begin(), set.end(), lib.g_pset());
  const double r = bounded("eq_pfrc_kzrv_func__ " + at, [&] { return m.func(&x); });
  EXPECT_TRUE(same_bits(r, eqout[0])) << at;
  EXPECT_TRUE(std::equal(set.begin(), set.end(), lib.g_pset(), unchanged<double>)) << at;
  EXPECT_TRUE(std::equal(set.begin(), set.end(), before.begin(), unchanged<double>)) << "set written: " << at;
}

const double beliefs[] = {0.0, -0.0, 0.3, 1.0, nan, hostile::inf, -hostile::inf, hostile::denorm, 1e300, -2.0};

TEST(HostileModel, SpecialValueInEveryPositionOfTheSet) {
  HostLibrary lib;
  lib.init();
  Model m(lib);
  for (int pos = 0; pos < 14; ++pos)
    for (const double v : specials) {
      std::vector<double> set(valid.begin(), valid.end());
      set[static_cast<std::size_t>(pos)] = v;
      for (const double x : beliefs)
        check_routines(m, lib, set, x, "position " + std::to_string(pos + 1) + " = " + show(v));
    }
  for (const double v : specials) {
    const std::vector<double> set(14, v);
    for (const double x : beliefs) check_routines(m, lib, set, x, "every position " + show(v));
  }
}

// Means and thresholds far out, with admissible covariances: the events are
// well defined, so the probabilities are numbers, not NaN.
TEST(HostileModel, HugeMeansGiveProbabilities) {
  HostLibrary lib;
  lib.init();
  Model m(lib);
  for (const double big : {1e155, 1e200, 1e300, 1.7e308})
    for (int pos : {0, 1, 2, 3})  // msa, mva, maa, mwa
      for (const double sign : {1.0, -1.0})
        for (const double q : {0.0, 0.25, 0.5, 1.0}) {
          std::vector<double> set(valid.begin(), valid.end());
          set[static_cast<std::size_t>(pos)] = sign * big;
          const std::string label = "position " + std::to_string(pos + 1) + " = " + show(sign * big) + " q " + show(q);
          double pc = nan, pfn = nan;
          m.pc(&q, set.data(), &pc);
          m.pfn(&q, set.data(), &pfn);
          EXPECT_FALSE(std::isnan(pc)) << label;
          EXPECT_FALSE(std::isnan(pfn)) << label;
          EXPECT_LE(pc + pfn, 1.0 + err) << label;
        }
}

// Every mean, threshold and variance at one extreme scale s, the
// correlation terms 0: B's argument is x (s - s) + (1 - x)(s - s) = 0
// over its deviation, so pr = 1/2 at every belief above 0; h = k_c = k_f =
// 0, rho_c = q / (sqrt(s + 1) sqrt((1 - q)^2 s + q^2)) -> 0 and rho_f =
// q / sqrt((1 - q)^2 + q^2) = 1/sqrt(2) at q = 1/2, so pc = 1/4 and pfn =
// 1/4 + asin(rho_f) / (2 pi) = 3/8: the posterior, and x*, is 3/5.  The
// standardised quantities are ordinary numbers whatever s.
TEST(HostileModel, EveryScaleAtItsExtremeHasItsClosedForm) {
  HostLibrary lib;
  lib.init();
  Model m(lib);
  for (const double s : {1e155, 1e200, 1.7976931348623157e308}) {
    const double set[14] = {s, s, s, s, s, 0.0, 0.0, 0.0, s, s, s, s, s, 0.0};
    const std::int32_t one = 1;
    const double tol = 1e-10;
    Guarded<double> out(4, 0.0);
    bounded("solve_eq_kzrv__ at scale " + show(s), [&] { return m.solve(&one, set, &tol, out.data()); });
    EXPECT_TRUE(out.guards_intact());
    EXPECT_NEAR(out[0], 0.6, 1e-7) << show(s);  // the five-point method's error
    EXPECT_EQ(out[1], 0.5) << show(s);
    EXPECT_NEAR(out[2], 0.625, err) << show(s);
    EXPECT_EQ(out[3], 0.5) << show(s);
  }
}

// Index variables outside 1..14 are refused (-8, and -1 everywhere from the
// batch solver) without reading outside the set; duplicates are positions
// like any other.
TEST(HostileModel, HostileRegistries) {
  HostLibrary lib;
  Model m(lib);
  const std::int32_t out_of_range[] = {0, 15, -5, std::numeric_limits<std::int32_t>::max(),
                                       std::numeric_limits<std::int32_t>::min()};
  const std::vector<double> set(valid.begin(), valid.end());
  const std::int32_t one = 1;
  const double tol = 1e-10;
  for (int which = 0; which < 14; ++which)
    for (const std::int32_t bad : out_of_range) {
      lib.init();
      *lib.registry(which) = bad;
      const std::string label = std::string(HostLibrary::registry_names[which]) + " = " + std::to_string(bad);
      EXPECT_EQ(m.isok(set.data()), -8) << label;
      Guarded<double> results(4, 0.0);
      bounded("solve_eq_kzrv__ " + label, [&] { return m.solve(&one, set.data(), &tol, results.data()); });
      EXPECT_TRUE(results.guards_intact()) << label;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)], -1.0) << label;
      for (const double x : beliefs) check_routines(m, lib, set, x, label);
    }
  // Right after loading: all 0.
  HostLibrary fresh;
  Model f(fresh);
  for (const double x : beliefs) check_routines(f, fresh, set, x, "registry at load");
  // Duplicates: every index the same position, or two quantities sharing one.
  for (const std::int32_t p : {1, 5, 9, 14}) {
    for (int i = 0; i < 14; ++i) *lib.registry(i) = p;
    for (const double x : beliefs) check_routines(m, lib, set, x, "every index " + std::to_string(p));
    Guarded<double> results(4, 0.0);
    bounded("solve_eq_kzrv__ duplicates", [&] { return m.solve(&one, set.data(), &tol, results.data()); });
    EXPECT_TRUE(results.guards_intact());
  }
  lib.init();
  *lib.registry(4) = *lib.registry(8);  // svva read at swwa's position
  for (const double x : beliefs) check_routines(m, lib, set, x, "svva = swwa");
}

// Batch sizes: n <= 0 reads and writes nothing (null arrays are fine);
// a large batch writes exactly its 4 n results.
TEST(HostileModel, BatchSizes) {
  HostLibrary lib;
  lib.init();
  Model m(lib);
  const double tol = 1e-10;
  std::copy(valid.begin(), valid.end(), lib.g_pset());
  for (const std::int32_t n : {0, -1, -1000, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(bounded("solve n " + std::to_string(n), [&] { return m.solve(&n, nullptr, &tol, nullptr); }), 0);
    Guarded<double> results(4, 7.0);
    m.solve(&n, valid.data(), &tol, results.data());
    EXPECT_TRUE(results.guards_intact());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)], 7.0);
    EXPECT_TRUE(std::equal(valid.begin(), valid.end(), lib.g_pset()));
  }
  // 100000 sets, the first invalid: all 400000 results -1, nothing beyond.
  {
    const std::int32_t n = 100000;
    std::vector<double> psets(14 * static_cast<std::size_t>(n));
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) std::copy(valid.begin(), valid.end(), psets.begin() + 14 * static_cast<std::ptrdiff_t>(j));
    psets[13] = 2.0;  // |corr(v_B, w_B)| > 1
    Guarded<double> results(4 * static_cast<std::size_t>(n), 7.0);
    bounded("solve n 100000, first invalid", [&] { return m.solve(&n, psets.data(), &tol, results.data()); });
    EXPECT_TRUE(results.guards_intact());
    EXPECT_TRUE(std::all_of(results.data(), results.data() + results.size(), [](double v) { return v == -1.0; }));
  }
  // 2000 valid sets, varied: every column in range, nothing beyond.
  {
    const std::int32_t n = 2000;
    std::vector<double> psets;
    for (int j = 0; j < n; ++j) {
      std::array<double, 14> s = valid;
      s[0] = -2.0 + 4.0 * (j % 17) / 16.0;   // msa
      s[9] = -2.0 + 4.0 * (j % 13) / 12.0;   // mcb
      s[5] = -0.5 + (j % 7) / 6.0;            // svaa
      psets.insert(psets.end(), s.begin(), s.end());
    }
    Guarded<double> results(4 * static_cast<std::size_t>(n), 7.0);
    bounded("solve n 2000", [&] { return m.solve(&n, psets.data(), &tol, results.data()); });
    EXPECT_TRUE(results.guards_intact());
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
      const double* col = results.data() + 4 * j;
      if (col[0] == -1.0) {
        ADD_FAILURE() << "set " << j << " judged invalid";
        break;
      }
      EXPECT_TRUE(col[0] >= 0.0 && col[0] <= 1.0) << j;
      EXPECT_TRUE(probability_or_nan(col[1], 0.0) && probability_or_nan(col[2], err) &&
                  probability_or_nan(col[3], 0.0)) << j;
    }
  }
}

// Tolerances NaN, negative, 0, infinite and denormal, on admissible sets
// with special means: the root finder's answer stays in [0, 1].
TEST(HostileModel, HostileTolerances) {
  HostLibrary lib;
  lib.init();
  Model m(lib);
  const std::int32_t one = 1;
  for (const double tol : {nan, -1.0, -hostile::inf, 0.0, -0.0, hostile::inf, hostile::denorm, 1e300})
    for (int pos : {-1, 0, 1, 9, 10, 11})
      for (const double v : specials) {
        std::vector<double> set(valid.begin(), valid.end());
        if (pos >= 0) set[static_cast<std::size_t>(pos)] = v;
        Guarded<double> results(4, 7.0);
        const std::string label = "tol " + show(tol) + " position " + std::to_string(pos + 1) + " = " + show(v);
        bounded("solve " + label, [&] { return m.solve(&one, set.data(), &tol, results.data()); });
        EXPECT_TRUE(results.guards_intact()) << label;
        EXPECT_TRUE(results[0] >= 0.0 && results[0] <= 1.0) << label << " x* " << results[0];
        EXPECT_TRUE(probability_or_nan(results[1], 0.0) && probability_or_nan(results[2], err) &&
                    probability_or_nan(results[3], 0.0)) << label;
      }
}

}  // namespace
