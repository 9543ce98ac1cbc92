// isok_pset__ and eigen_MP_kaiser_ as a host sees them.
#include <cmath>
#include <cstring>
#include <limits>

#include "support/host_library.hpp"
#include "tests/support/bits.hpp"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using kzrv::test::same_bits;

// Sets in the standard layout with their codes.
struct SetCase {
  double set[14];
  std::int32_t code;
};
// msa mva maa mwa svva svaa svwa sawa swwa mcb mvb mwb svvb svwb
const SetCase set_cases[] = {
    {{0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5}, 1},
    {{0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, -1.0, 0.5}, -1},
    {{0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 0.3, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5}, -3},
    {{0.1, 0.2, 0.0, 0.3, 1.0, 2.0, 2.0, nan, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5}, -4},
    {{0.1, 0.2, 0.0, 0.3, 1.0, nan, 2.0, 2.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5}, -5},
    {{0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0}, -6},
    {{0.1, 0.2, 0.0, 0.3, 1.0, 0.9, 0.9, -0.9, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5}, -7},
    {{0.1, 0.2, 0.0, 0.3, 0.0, 0.0, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5}, 1},
    {{0.1, 0.2, 0.0, 0.3, 0.0, nan, 0.0, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.5}, -2},
};

TEST(HostValidate, CodesUnderDefaultAndPermutedRegistry) {
  HostLibrary lib;
  auto isok = lib.fn<decltype(isok_pset__)>("isok_pset__");
  // Right after loading every index variable is 0.
  EXPECT_EQ(isok(set_cases[0].set), -8);
  lib.init();
  for (const SetCase& c : set_cases) {
    double copy[14];
    std::memcpy(copy, c.set, sizeof copy);
    EXPECT_EQ(isok(copy), c.code);
    EXPECT_EQ(std::memcmp(copy, c.set, sizeof copy), 0) << "the set is only read";
  }
  for (const Permutation& perm : {swap_msa_mva, reversed}) {
    perm.apply(lib);
    for (const SetCase& c : set_cases) {
      double set[14];
      perm.permute(c.set, set);
      EXPECT_EQ(isok(set), c.code);
    }
    lib.init();
  }
  // One index variable outside 1..14 is -8 before anything else.
  for (int i = 0; i < 14; ++i) {
    for (std::int32_t pos : {0, 15, -3}) {
      *lib.registry(i) = pos;
      EXPECT_EQ(isok(set_cases[0].set), -8) << i << " " << pos;
      EXPECT_EQ(isok(set_cases[6].set), -8) << i << " " << pos;
    }
    lib.init();
  }
  EXPECT_EQ(isok(set_cases[0].set), 1);
}

TEST(HostKaiser, SectionOfALargerArrayThroughViews) {
  HostLibrary lib;
  auto kaiser = lib.fn<decltype(eigen_MP_kaiser_)>("eigen_MP_kaiser_");
  // A symmetric 3 x 3 matrix, first contiguous (strides 1 and 3) ...
  const double a[9] = {2.0, -1.0, 0.5, -1.0, 3.0, 0.25, 0.5, 0.25, 1.0};
  double u0[9], ev0[3], trace0 = 0, evsum0 = 0;
  std::memcpy(u0, a, sizeof u0);
  kzrv_matrix_view m0{u0, {{1, 3}, {3, 3}}};
  kzrv_vector_view e0{ev0, {{1, 3}}};
  std::int32_t three = 3, fault0 = -1;
  EXPECT_EQ(kaiser(&m0, &three, &three, &e0, &trace0, &evsum0, &fault0), 0);
  EXPECT_EQ(fault0, 0);
  EXPECT_NEAR(trace0, 6.0, 1e-15);

  // ... then as every other row of a 10 x 6 array by columns, columns taken
  // from the last backwards (column stride -20), the vector with stride -2.
  double big[60], vec[8];
  for (int i = 0; i < 60; ++i) big[i] = 1000.0 + i;
  for (int i = 0; i < 8; ++i) vec[i] = -1000.0 - i;
  double* base = big + 1 + 2 * 20;  // element (1, 1) of the section
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) base[2 * i - 20 * j] = a[i + 3 * j];
  kzrv_matrix_view m{base, {{2, 3}, {-20, 3}}};
  kzrv_vector_view e{vec + 6, {{-2, 3}}};
  std::int32_t nrow = 5, fault = -1;
  double trace = 0, evsum = 0;
  EXPECT_EQ(kaiser(&m, &nrow, &three, &e, &trace, &evsum, &fault), 0);
  EXPECT_EQ(fault, fault0);
  EXPECT_TRUE(same_bits(trace, trace0));
  EXPECT_TRUE(same_bits(evsum, evsum0));
  bool touched[60] = {};
  for (int j = 0; j < 3; ++j) {
    EXPECT_TRUE(same_bits(vec[6 - 2 * j], ev0[j])) << j;
    for (int i = 0; i < 3; ++i) {
      const int at = 41 + 2 * i - 20 * j;
      EXPECT_TRUE(same_bits(big[at], u0[i + 3 * j])) << i << "," << j;
      touched[at] = true;
    }
  }
  for (int i = 0; i < 60; ++i)
    if (!touched[i]) {
      EXPECT_EQ(big[i], 1000.0 + i) << i;
    }
  for (int i : {0, 1, 3, 5, 7}) EXPECT_EQ(vec[i], -1000.0 - i) << i;

  // Code 1 writes nothing but the code.
  for (std::int32_t bad_n : {0, -1, 6}) {
    double before[60], vbefore[8];
    std::memcpy(before, big, sizeof before);
    std::memcpy(vbefore, vec, sizeof vbefore);
    double t = 7.0, s = 8.0;
    std::int32_t f = -1;
    EXPECT_EQ(kaiser(&m, &nrow, &bad_n, &e, &t, &s, &f), 0);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(t, 7.0);
    EXPECT_EQ(s, 8.0);
    EXPECT_EQ(std::memcmp(before, big, sizeof before), 0);
    EXPECT_EQ(std::memcmp(vbefore, vec, sizeof vbefore), 0);
  }
}

}  // namespace
