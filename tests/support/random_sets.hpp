// Seeded random parameter sets of the two-party model that pass validation,
// for the tests and the benchmarks that need many sets.
//
// The same seed gives the same sets on every platform and compiler: the
// generator is splitmix64 and the doubles are formed from its top 53 bits,
// so nothing depends on the standard library's distributions.
//
// Party A's covariance of (v, a, w) is S0 = B B' + 0.1 I for a random 3 x 3
// B with entries in [-1, 1), scaled by 1 / S0(2, 2) so that var a = 1: its
// smallest eigenvalue is at least 0.1 / S0(2, 2) >= 0.1 / 3.1 > 0.03, far
// from the validation's sign test.  Party B's variance of v lies in
// [0.2, 2] and its correlation with w in [-0.9, 0.9].  Means and thresholds
// lie in [-1, 1], except mwb in [-1, 1.5].  About one set in six has
// mvb < mcb and mva < msa, so that party A never acts at belief 0 (the
// residual is NaN there); about one in twelve has mvb = mcb (pr(0) = 1/2).
//
// Sets are in the standard layout: msa mva maa mwa svva svaa svwa sawa swwa
// mcb mvb mwb svvb svwb.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kzrv::sets {

class RandomSets {
 public:
  explicit RandomSets(std::uint64_t seed) noexcept : state_(seed) {}

  // The next set, 14 doubles in the standard layout.
  void next(double* set) noexcept {
    double b[3][3];
    for (auto& row : b)
      for (double& e : row) e = uniform(-1.0, 1.0);
    double s[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double sum = i == j ? 0.1 : 0.0;
        for (int k = 0; k < 3; ++k) sum += b[i][k] * b[j][k];
        s[i][j] = sum;
      }
    const double scale = s[1][1];
    for (auto& row : s)
      for (double& e : row) e /= scale;
    s[1][1] = 1.0;

    double msa = uniform(-1.0, 1.0), mva = uniform(-1.0, 1.0);
    const double maa = uniform(-1.0, 1.0), mwa = uniform(-1.0, 1.0);
    const double mcb = uniform(-1.0, 1.0);
    const double kind = uniform(0.0, 1.0);
    double mvb;
    if (kind < 1.0 / 12.0) {
      mvb = mcb;  // pr(0) = 1/2
    } else if (kind < 1.0 / 12.0 + 1.0 / 6.0) {
      mvb = mcb - uniform(0.05, 1.0);  // pr(0) = 0 ...
      if (mva > msa) std::swap(mva, msa);  // ... and A never acts there
      if (mva == msa) mva = msa - 0.5;
    } else {
      mvb = uniform(-1.0, 1.0);
    }
    const double mwb = uniform(-1.0, 1.5);
    const double svvb = uniform(0.2, 2.0);
    const double svwb = uniform(-0.9, 0.9) * std::sqrt(svvb);

    const double out[14] = {msa,     mva,     maa,     mwa,  s[0][0], s[0][1], s[0][2],
                            s[1][2], s[2][2], mcb,     mvb,  mwb,     svvb,    svwb};
    for (int i = 0; i < 14; ++i) set[i] = out[i];
  }

  // The next set as an array.
  std::array<double, 14> next() noexcept {
    std::array<double, 14> s;
    next(s.data());
    return s;
  }

  // n sets, column after column (14 x n, column-major).
  std::vector<double> table(std::size_t n) {
    std::vector<double> sets(14 * n);
    for (std::size_t j = 0; j < n; ++j) next(sets.data() + 14 * j);
    return sets;
  }

  // A double in [0, 1) from the top 53 bits, and one in [lo, hi).
  double uniform() noexcept { return static_cast<double>(bits() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }

  std::uint64_t bits() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

}  // namespace kzrv::sets

namespace kzrv::sets {

// n sets from seed, 14 x n column-major.
inline std::vector<double> random_valid_sets(std::size_t n, std::uint64_t seed) {
  return RandomSets(seed).table(n);
}

}  // namespace kzrv::sets
