// Prints a hash of the bits of bivariate_rational (the dispatched code and
// the base code) on 10^6 seeded points over every regime, and whether the
// machine has AVX2: the same program built for the base of the
// architecture and with -mavx2 must print the same hashes
// (compare_bits.cmake).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "normal/bivariate_rational.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/random_sets.hpp"

int main() {
  kzrv::sets::RandomSets g(3);
  std::uint64_t dispatched = 1469598103934665603u, base = dispatched;
  for (int i = 0; i < 1000000; ++i) {
    const double h = g.uniform(-9.0, 9.0), k = g.uniform(-9.0, 9.0);
    const double r = i % 3 == 0 ? g.uniform(-1.0, 1.0)
                                : (i % 2 ? 1.0 : -1.0) * (1.0 - std::pow(10.0, -g.uniform(0.0, 9.0)));
    dispatched = (dispatched ^ kzrv::test::result_bits(kzrv::bivariate_rational(h, k, r))) * 1099511628211u;
    base = (base ^ kzrv::test::result_bits(kzrv::detail::bivariate_rational_base(h, k, r))) * 1099511628211u;
  }
#if defined(__x86_64__) || defined(__i386__)
  const int avx2 = __builtin_cpu_supports("avx2") ? 1 : 0;
#else
  const int avx2 = 0;
#endif
  std::printf("%d %016llx %016llx\n", avx2, static_cast<unsigned long long>(dispatched),
              static_cast<unsigned long long>(base));
  return dispatched == base ? 0 : 1;
}
