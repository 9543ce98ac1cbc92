// Seeded random parameter sets that pass validation (code 1), for the
// benchmarks and the tests.
//
// The generator is self-contained (splitmix64, doubles from the top 53
// bits), so a seed gives the same sets with every compiler and standard
// library.  Means and thresholds are uniform on [-2, 2].  Party A's
// covariance of (v_A, a_A, w_A) is D C D with D = diag(sd_v, 1, sd_w),
// sd uniform on [0.2, 2], and C the correlation matrix of three rows of a
// random lower-triangular factor normalised to unit length (diagonal at
// least 0.3, so C stays clear of singular).  Party B's correlation is
// uniform on [-0.95, 0.95].  A draw that the validation still rejects is
// drawn again.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/parameters.hpp"
#include "model/validate.hpp"

namespace kzrv::sets {

class RandomSets {
 public:
  explicit RandomSets(std::uint64_t seed) noexcept : state_(seed) {}

  // A uniform double on [0, 1).
  double uniform() noexcept {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z = z ^ (z >> 31);
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  double uniform(double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }

  // The next valid set in the standard layout (position = quantity + 1).
  std::array<double, pset_size> next() noexcept {
    for (;;) {
      const std::array<double, pset_size> s = draw();
      const Params p = resolve(s.data(), Layout::standard());
      if (validate(p) == valid_set) return s;
    }
  }

 private:
  std::array<double, pset_size> draw() noexcept {
    // Rows of a lower-triangular factor, in the order v, a, w.
    double l[3][3] = {};
    for (int i = 0; i < 3; ++i) {
      double norm = 0.0;
      for (int j = 0; j < i; ++j) {
        l[i][j] = uniform(-1.0, 1.0);
        norm += l[i][j] * l[i][j];
      }
      l[i][i] = uniform(0.3, 1.0);
      norm += l[i][i] * l[i][i];
      norm = std::sqrt(norm);
      for (int j = 0; j <= i; ++j) l[i][j] /= norm;
    }
    auto corr = [&l](int i, int j) {
      return l[i][0] * l[j][0] + l[i][1] * l[j][1] + l[i][2] * l[j][2];
    };
    const double sd_v = uniform(0.2, 2.0);
    const double sd_w = uniform(0.2, 2.0);
    const double sd_vb = uniform(0.2, 2.0);

    std::array<double, pset_size> s{};
    s[q_msa] = uniform(-2.0, 2.0);
    s[q_mva] = uniform(-2.0, 2.0);
    s[q_maa] = uniform(-2.0, 2.0);
    s[q_mwa] = uniform(-2.0, 2.0);
    s[q_svva] = sd_v * sd_v;
    s[q_svaa] = sd_v * corr(0, 1);
    s[q_svwa] = sd_v * sd_w * corr(0, 2);
    s[q_sawa] = sd_w * corr(1, 2);
    s[q_swwa] = sd_w * sd_w;
    s[q_mcb] = uniform(-2.0, 2.0);
    s[q_mvb] = uniform(-2.0, 2.0);
    s[q_mwb] = uniform(-2.0, 2.0);
    s[q_svvb] = sd_vb * sd_vb;
    s[q_svwb] = sd_vb * uniform(-0.95, 0.95);
    return s;
  }

  std::uint64_t state_;
};

// n valid sets, 14 x n by columns, as the batch solver takes them.
inline std::vector<double> random_valid_sets(std::size_t n, std::uint64_t seed) {
  RandomSets g(seed);
  std::vector<double> out(pset_size * n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::array<double, pset_size> s = g.next();
    for (int i = 0; i < pset_size; ++i) out[j * pset_size + i] = s[i];
  }
  return out;
}

}  // namespace kzrv::sets
