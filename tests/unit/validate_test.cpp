#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>

#include "model/parameters.hpp"
#include "model/validate.hpp"

namespace {

using kzrv::Params;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The second moments that the cases below change; the means and thresholds
// are fixed here and varied separately.
struct Moments {
  double svva = 1.0, svaa = 0.5, svwa = 0.3, sawa = 0.2, swwa = 1.0, svvb = 1.0, svwb = 0.5;
};

Params params(const Moments& m) {
  return Params{0.1, 0.2, 0.0, 0.3, m.svva, m.svaa, m.svwa, m.sawa, m.swwa,
                0.0, 1.0, 1.0, m.svvb, m.svwb};
}

struct Case {
  const char* name;
  Moments m;
  std::int32_t code;
};

Moments with(void (*f)(Moments&)) {
  Moments m;
  f(m);
  return m;
}

// Codes -2 to -5 each imply a negative 2 x 2 principal minor of party A's
// covariance matrix, so with finite values -7 overrides them; they come out
// only when a NaN elsewhere in that matrix keeps the eigenvalue test from
// failing.
const Case cases[] = {
    {"admissible", Moments{}, 1},
    {"svvb < 0", with([](Moments& m) { m.svvb = -1; }), -1},
    {"swwa < 0 makes M indefinite", with([](Moments& m) { m.swwa = -1; }), -7},
    {"svva < 0: -1, then -7", with([](Moments& m) { m.svva = -1; }), -7},
    {"-1 skips the correlation tests",
     with([](Moments& m) { m.svvb = -1, m.svaa = 2, m.sawa = nan; }), -1},
    {"svva = 0 without covariances", with([](Moments& m) { m.svva = 0, m.svaa = 0, m.svwa = 0; }), 1},
    {"svva = 0 with a covariance: -2, then -7", with([](Moments& m) { m.svva = 0; }), -7},
    {"correlation 0.8", with([](Moments& m) { m.svva = 0.25, m.svaa = 0.4, m.svwa = 0, m.sawa = 0; }), 1},
    {"svwb = 2", with([](Moments& m) { m.svwb = 2; }), -6},
    {"svwb = -1 exactly", with([](Moments& m) { m.svwb = -1; }), 1},
    {"svwb = 1 exactly", with([](Moments& m) { m.svwb = 1; }), 1},
    {"pairwise fine, eigenvalues 1.9, 1.9, -0.8",
     with([](Moments& m) { m.svaa = 0.9, m.svwa = 0.9, m.sawa = -0.9; }), -7},
    {"-7 overrides -6", with([](Moments& m) { m.svaa = 0.9, m.svwa = 0.9, m.sawa = -0.9, m.svwb = 2; }), -7},
    {"finite -3 becomes -7", with([](Moments& m) { m.svaa = 2; }), -7},
    {"swwa = 0 without covariances", with([](Moments& m) { m.swwa = 0, m.sawa = 0, m.svwa = 0; }), 1},
    {"svvb = 0 without covariance", with([](Moments& m) { m.svvb = 0, m.svwb = 0; }), 1},
    {"svvb = 0 with covariance", with([](Moments& m) { m.svvb = 0, m.svwb = 1e-300; }), -6},
    // Order of the correlation tests, with a NaN in M.
    {"-3", with([](Moments& m) { m.svaa = 2, m.sawa = nan; }), -3},
    {"-4 replaces -3", with([](Moments& m) { m.svaa = 2, m.svwa = 2, m.sawa = nan; }), -4},
    {"-4 alone", with([](Moments& m) { m.svwa = 1.5, m.svaa = nan; }), -4},
    {"-5 replaces -3", with([](Moments& m) { m.svaa = 2, m.sawa = 2, m.svwa = nan; }), -5},
    {"-5 replaces -4", with([](Moments& m) { m.svwa = 2, m.sawa = 2, m.svaa = nan; }), -5},
    {"-6 replaces -3", with([](Moments& m) { m.svaa = 2, m.sawa = nan, m.svwb = 2; }), -6},
    {"-6 replaces -5", with([](Moments& m) { m.sawa = 2, m.svaa = nan, m.svwb = 2; }), -6},
    {"-2 with NaN", with([](Moments& m) { m.svva = 0, m.svaa = nan, m.svwa = 0; }), -2},
    {"-5 replaces -2", with([](Moments& m) { m.svva = 0, m.svaa = nan, m.sawa = 2; }), -5},
    {"-6 replaces -2", with([](Moments& m) { m.svva = 0, m.svwa = nan, m.svwb = 2; }), -6},
    // A NaN fails no sign or bound test; in the zero test it is non-zero.
    {"svva NaN", with([](Moments& m) { m.svva = nan; }), 1},
    {"svva NaN, no covariances", with([](Moments& m) { m.svva = nan, m.svaa = 0, m.svwa = 0; }), 1},
    {"svaa NaN", with([](Moments& m) { m.svaa = nan; }), 1},
    {"swwa NaN", with([](Moments& m) { m.swwa = nan; }), 1},
    {"svvb NaN", with([](Moments& m) { m.svvb = nan; }), 1},
    {"svwb NaN", with([](Moments& m) { m.svwb = nan; }), 1},
    {"svvb NaN, svwb = 2", with([](Moments& m) { m.svvb = nan, m.svwb = 2; }), 1},
    {"svva = 0, svwa NaN", with([](Moments& m) { m.svva = 0, m.svaa = 0, m.svwa = nan; }), -2},
    {"svva = 0, svaa NaN", with([](Moments& m) { m.svva = 0, m.svaa = nan, m.svwa = 0; }), -2},
};

TEST(Validate, Codes) {
  for (const Case& c : cases) EXPECT_EQ(kzrv::validate(params(c.m)), c.code) << c.name;
}

struct ValidateRow {
  double set[14];
  std::int32_t code;
};

const ValidateRow validate_table[] = {
#include "reference/validate_table.inc"
};

TEST(Validate, AgreesWithHighPrecisionCodes) {
  // Random and perturbed sets whose every bound and eigenvalue sign mpmath
  // decides with a margin of 1e-9, in the standard layout and reversed.
  kzrv::Layout rev{};
  for (int q = 0; q < kzrv::quantity_count; ++q) rev.position[q] = kzrv::pset_size - q;
  std::map<std::int32_t, int> counts;
  for (const ValidateRow& row : validate_table) {
    double reversed[14];
    for (int i = 0; i < 14; ++i) reversed[13 - i] = row.set[i];
    EXPECT_EQ(kzrv::validate(row.set, kzrv::Layout::standard()), row.code)
        << "svva " << row.set[4] << " svaa " << row.set[5] << " svwa " << row.set[6] << " sawa "
        << row.set[7] << " swwa " << row.set[8] << " svvb " << row.set[12] << " svwb " << row.set[13];
    EXPECT_EQ(kzrv::validate(reversed, rev), row.code);
    ++counts[row.code];
  }
  for (const auto& [code, n] : counts) std::printf("validate code %2d: %d sets\n", code, n);
  // Codes -2 to -5 imply a negative principal minor, so with finite values
  // -7 replaces them; every other code must be in the table.
  for (std::int32_t code : {1, -1, -6, -7}) EXPECT_GT(counts[code], 0) << "code " << code;
}

TEST(Validate, MeansAndThresholdsNeverChangeTheCode) {
  const double values[] = {0.0, -0.0, 1e300, -1e300, inf, -inf, nan, -3.5, 1e-310};
  for (const Case& c : cases) {
    const Params base = params(c.m);
    for (double Params::*q : {&Params::msa, &Params::mva, &Params::maa, &Params::mwa, &Params::mcb,
                               &Params::mvb, &Params::mwb}) {
      for (double v : values) {
        Params p = base;
        p.*q = v;
        EXPECT_EQ(kzrv::validate(p), c.code) << c.name << " " << v;
      }
    }
    Params all = base;
    all.msa = all.mva = all.maa = all.mwa = all.mcb = all.mvb = all.mwb = nan;
    EXPECT_EQ(kzrv::validate(all), c.code) << c.name;
  }
}

TEST(Validate, ThroughLayouts) {
  // The standard layout and a permutation of it (positions reversed) give
  // the codes of the resolved sets.
  kzrv::Layout rev{};
  for (int q = 0; q < kzrv::quantity_count; ++q) rev.position[q] = kzrv::pset_size - q;
  for (const Case& c : cases) {
    const Params p = params(c.m);
    const double standard[14] = {p.msa,  p.mva,  p.maa,  p.mwa, p.svva, p.svaa, p.svwa,
                                 p.sawa, p.swwa, p.mcb,  p.mvb, p.mwb,  p.svvb, p.svwb};
    double reversed[14];
    for (int i = 0; i < 14; ++i) reversed[13 - i] = standard[i];
    EXPECT_EQ(kzrv::validate(standard, kzrv::Layout::standard()), c.code) << c.name;
    EXPECT_EQ(kzrv::validate(reversed, rev), c.code) << c.name;
  }
}

TEST(Validate, PositionOutsideTheSetIsMinusEightFirst) {
  // -8 comes before every other test, for any index variable, means
  // included, and whatever the set holds.
  const Params bad = params(with([](Moments& m) { m.svva = -1; }));
  const double sets[2][14] = {{0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5},
                              {bad.msa, bad.mva, bad.maa, bad.mwa, bad.svva, bad.svaa, bad.svwa,
                               bad.sawa, bad.swwa, bad.mcb, bad.mvb, bad.mwb, bad.svvb, bad.svwb}};
  EXPECT_EQ(kzrv::validate(sets[0], kzrv::Layout::standard()), 1);
  EXPECT_EQ(kzrv::validate(sets[1], kzrv::Layout::standard()), -7);
  for (int q = 0; q < kzrv::quantity_count; ++q) {
    for (std::int32_t pos : {0, -1, 15, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()}) {
      kzrv::Layout l = kzrv::Layout::standard();
      l.position[q] = pos;
      EXPECT_EQ(kzrv::validate(sets[0], l), -8) << q << " " << pos;
      EXPECT_EQ(kzrv::validate(sets[1], l), -8) << q << " " << pos;
    }
  }
  kzrv::Layout zero{};  // the registry as loaded
  EXPECT_EQ(kzrv::validate(sets[0], zero), -8);
  kzrv::Layout dup = kzrv::Layout::standard();
  dup.position[kzrv::q_msa] = 14;  // a duplicate in range is not -8
  EXPECT_EQ(kzrv::validate(sets[0], dup), 1);
}

}  // namespace
