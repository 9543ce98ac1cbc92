// The filtered certified scan against the ball arithmetic alone, on many
// sets over four threads: how many sets disagree, and how many the filter
// decided alone.  For tests/certified/filter_test.cpp and the long run of
// bench/certified_filter_agreement.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <flint/flint.h>

#include "certified/scan.hpp"
#include "model/validate.hpp"

namespace kzrv::certified::testing {

// The same items: as many, of the same kinds (and signs, where simple),
// each pair overlapping.
inline bool agree(const std::vector<Item>& x, const std::vector<Item>& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Item &a = x[i], &b = y[i];
    if (a.kind != b.kind || a.lo > b.hi || b.lo > a.hi) return false;
    if (a.kind == Kind::simple && (a.sign_lo != b.sign_lo || a.sign_hi != b.sign_hi)) return false;
  }
  return true;
}

struct Outcome {
  std::int64_t sets = 0, disagree = 0, filter_alone = 0, first_disagreement = -1;
};

inline Outcome compare(const std::vector<double>& sets) {
  const std::int64_t n = static_cast<std::int64_t>(sets.size() / 14);
  std::atomic<std::int64_t> next{0}, valid{0}, disagree{0}, alone{0}, first{-1};
  const Budget budget{4000, 4000000, 0.0};
  auto work = [&] {
    for (std::int64_t j; (j = next.fetch_add(1)) < n;) {
      const CheckedSet c = check_set(&sets[14 * j], Layout::standard());
      if (c.code != valid_set) continue;
      ++valid;
      Tally tally;
      const auto filtered = certified_scan(c.p, budget, Path::filtered, &tally);
      const auto balls = certified_scan(c.p, budget, Path::balls_only);
      if (!agree(filtered, balls)) {
        ++disagree;
        std::int64_t none = -1;
        first.compare_exchange_strong(none, j);
      }
      if (tally.balls == 0) ++alone;
    }
    flint_cleanup();
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < 4; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  return Outcome{valid.load(), disagree.load(), alone.load(), first.load()};
}

}  // namespace kzrv::certified::testing
