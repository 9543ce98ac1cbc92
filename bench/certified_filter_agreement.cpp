// The filtered certified scan against the ball arithmetic alone on many
// seeded sets (tests/support/random_sets.hpp, seed 21), four threads:
//
//   build/<preset>/tests/certified/certified_filter_agreement [N]
//
// Prints the sets compared, those that disagree (the first of them) and
// the share the float filter decided alone.
#include <cstdio>
#include <cstdlib>

#include "certified/agreement.hpp"
#include "support/random_sets.hpp"

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const auto o = kzrv::certified::testing::compare(kzrv::sets::random_valid_sets(n, 21));
  std::printf("%lld valid sets of %zu; disagreements %lld (first at set %lld); the filter alone "
              "decided %lld (%.2f%%)\n",
              (long long)o.sets, n, (long long)o.disagree, (long long)o.first_disagreement,
              (long long)o.filter_alone, 100.0 * double(o.filter_alone) / double(o.sets));
  return 0;
}
