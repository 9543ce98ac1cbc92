// kzrv_validate_sets, the by-address validation of a batch: per set the
// code of kzrv_validate and of lib_kZRV's isok_pset__, on seeded valid sets
// mixed with sets made invalid one quantity at a time and with special
// values; layouts passed, defaulted and out of range; argument errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "capi_support.hpp"
#include "tests/support/random_sets.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr Permutation unmoved{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};

// Sets for the codes that a random change rarely leaves standing: a
// pairwise code survives only where a NaN hides party A's eigenvalues.
constexpr double fixed_sets[][14] = {
    {0.1, 0.2, 0.0, 0.3, 0.0, nan, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5},   // -2
    {0.1, 0.2, 0.0, 0.3, 0.0, 0.0, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5},   // 1
    {0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 0.3, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5},   // -3
    {0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 2.0, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5},   // -4
    {0.1, 0.2, 0.0, 0.3, 1.0, nan, 2.0, 2.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5},   // -5
    {0.1, 0.2, 0.0, 0.3, 1.0, 0.9, 0.9, -0.9, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5},  // -7
};

// The fixed sets, then seeded sets in the standard layout: every third one
// has one quantity replaced by a value in [-3, 3) or by a special value,
// which makes many of them invalid.
std::vector<double> mixed_sets(std::uint64_t seed, std::size_t n) {
  kzrv::sets::RandomSets gen(seed);
  const double special[] = {0.0, -0.0, inf, -inf, nan, -1e-300};
  std::vector<double> sets;
  for (const auto& s : fixed_sets) sets.insert(sets.end(), s, s + 14);
  const std::size_t first = sets.size() / 14;
  sets.resize(14 * (first + n));
  for (std::size_t j = first; j < first + n; ++j) {
    double* s = &sets[14 * j];
    gen.next(s);
    if (j % 3 == 2) {
      const std::size_t q = static_cast<std::size_t>(gen.bits() % 14);
      s[q] = j % 15 == 2 ? special[j / 15 % 6] : gen.uniform(-3.0, 3.0);
    }
  }
  return sets;
}

std::vector<std::int32_t> validate_sets(const std::vector<double>& sets,
                                        const std::int32_t* layout) {
  const std::int32_t n = static_cast<std::int32_t>(sets.size() / 14);
  std::vector<std::int32_t> codes(sets.size() / 14, 77);
  EXPECT_EQ(kzrv_validate_sets(&n, sets.data(), layout, codes.data()), 0);
  return codes;
}

TEST(ValidateSets, AsValidateAndLegacy) {
  HostLibrary lib;
  auto isok = lib.fn<decltype(isok_pset__)>("isok_pset__");
  const std::vector<double> sets = mixed_sets(20240612, 30000);
  const std::size_t n = sets.size() / 14;
  std::map<std::int32_t, std::size_t> seen, seen_legacy;
  for (const Permutation* perm : {&unmoved, &reversed}) {
    perm->apply(lib);
    std::int32_t layout[14];
    capi_test::layout_of(*perm, layout);
    std::vector<double> moved(sets.size());
    for (std::size_t j = 0; j < n; ++j) perm->permute(&sets[14 * j], &moved[14 * j]);
    const std::vector<std::int32_t> codes = validate_sets(moved, layout);
    std::size_t differ = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double* s = &moved[14 * j];
      const std::int32_t want = kzrv_validate(s, layout);
      bool finite = true;
      for (int i = 0; i < 14; ++i) finite = finite && std::isfinite(s[i]);
      const std::int32_t legacy = isok(s);
      // isok_pset__'s code, except for a value that is not a finite number.
      const std::int32_t expect = finite ? legacy : KZRV_BAD_NONFINITE;
      if ((codes[j] != want || codes[j] != expect) && differ++ == 0)
        ADD_FAILURE() << "set " << j << ": " << codes[j] << ", kzrv_validate " << want
                      << ", isok_pset__ " << legacy;
      ++seen[codes[j]];
      ++seen_legacy[legacy];
    }
    EXPECT_EQ(differ, 0u);
  }
  // The table reaches every code a set can have: with finite values a
  // pairwise code of party A is overridden by its indefinite matrix.
  for (std::int32_t code : {1, -1, -6, -7, -9}) EXPECT_GT(seen[code], 0u) << code;
  for (std::int32_t code : {1, -1, -2, -3, -4, -5, -6, -7}) EXPECT_GT(seen_legacy[code], 0u) << code;
}

TEST(ValidateSets, DefaultLayout) {
  const std::vector<double> sets = mixed_sets(7, 600);
  const std::int32_t standard[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const std::vector<std::int32_t> codes = validate_sets(sets, nullptr);
  EXPECT_EQ(validate_sets(sets, standard), codes);
  for (std::size_t j = 0; j < codes.size(); ++j)
    EXPECT_EQ(codes[j], kzrv_validate(&sets[14 * j], nullptr)) << j;
}

TEST(ValidateSets, LayoutOutsideOneToFourteen) {
  const std::vector<double> sets = mixed_sets(8, 30);
  for (std::int32_t bad : {0, 15, -1, std::numeric_limits<std::int32_t>::min()}) {
    std::int32_t layout[14];
    for (int i = 0; i < 14; ++i) layout[i] = i + 1;
    layout[KZRV_SVWB] = bad;
    for (std::int32_t code : validate_sets(sets, layout)) EXPECT_EQ(code, KZRV_BAD_LAYOUT) << bad;
  }
}

TEST(ValidateSets, ArgumentsAndEmptyBatches) {
  const std::vector<double> sets = mixed_sets(9, 0);
  std::int32_t codes[4] = {77, 77, 77, 77};
  for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(kzrv_validate_sets(&n, sets.data(), nullptr, codes), 0);
    EXPECT_EQ(kzrv_validate_sets(&n, nullptr, nullptr, nullptr), 0);
  }
  const std::int32_t three = 3;
  EXPECT_EQ(kzrv_validate_sets(nullptr, sets.data(), nullptr, codes), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_validate_sets(&three, nullptr, nullptr, codes), KZRV_ERROR_ARGUMENT);
  EXPECT_EQ(kzrv_validate_sets(&three, sets.data(), nullptr, nullptr), KZRV_ERROR_ARGUMENT);
  for (std::int32_t c : codes) EXPECT_EQ(c, 77);
  // Exactly n codes are written.
  EXPECT_EQ(kzrv_validate_sets(&three, sets.data(), nullptr, codes), 0);
  EXPECT_EQ(codes[3], 77);
}

}  // namespace
