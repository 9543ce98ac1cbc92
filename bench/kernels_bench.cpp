// Phi, the two bivariate methods and the trivariate distribution function,
// per regime, each beside its floor.
#include "model/parameters.hpp"
#include "bench/common.hpp"
#include "normal/bvn.hpp"
#include "normal/phid.hpp"
#include "normal/bvnd.hpp"
#include "normal/bivariate_rational.hpp"
#include "normal/trivariate_plackett.hpp"
#include "normal/tvnd.hpp"

namespace kzrv_bench {
namespace {

// Each regime draws its inputs from a fixed seed, runs the traced twin of a kernel over them once
// to record its transcendental calls, and hands the real kernel and that record to add(). All this
// happens at registration, outside the timed loops, which start only when main runs the
// benchmarks. One iteration covers a whole input set, and the counter divides by its size: 4096
// calls in 40.96 us show as 10 ns per call.
constexpr std::size_t n_inputs = 4096;

void phid_regime(const std::string& name, double lo, double hi, std::uint64_t seed) {
  kzrv::sets::RandomSets g(seed);
  // Shared ownership, because the closure given to add() runs long after this function has
  // returned.
  auto z = std::make_shared<std::vector<double>>(n_inputs);
  for (double& v : *z) v = (g.uniform() < 0.5 ? -1.0 : 1.0) * g.uniform(lo, hi);
  kzrv_trace::Calls* c = new_trace();
  // Only the traced calls may stand between record and stop, since whatever is recorded here is
  // replayed as the floor.
  kzrv_trace::record(c);
  for (double v : *z) kzrv_trace::phid(v);
  kzrv_trace::stop();
  add("phid/" + name, z->size(), [z] {
    // The sum is returned so that add() can pass it to DoNotOptimize, which keeps the calls from
    // being removed as dead code.
    double s = 0.0;
    for (double v : *z) s += kzrv::phid(v);
    return s;
  }, c);
}

// lo and hi bound |r|, not r; sign fixes the sign of r, and 0 mixes both. The kernel and its
// traced twin see the same triples.
template <class Kernel, class Traced>
void bivariate_regime(const std::string& name, double lo, double hi, int sign,
                      std::uint64_t seed, Kernel kernel, Traced traced) {
  auto t = std::make_shared<std::vector<Triple>>(triples(n_inputs, lo, hi, sign, seed));
  kzrv_trace::Calls* c = new_trace();
  kzrv_trace::record(c);
  for (const Triple& x : *t) traced(x.h, x.k, x.r);
  kzrv_trace::stop();
  // An empty trace registers no floor, as there would be nothing to replay.
  add(name, t->size(), [t, kernel] {
    double s = 0.0;
    for (const Triple& x : *t) s += kernel(x.h, x.k, x.r);
    return s;
  }, c->total() > 0 ? c : nullptr);
}

}  // namespace

void register_kernels() {
  phid_regime("central", 0.0, 7.0, 1);
  phid_regime("tail", 7.1, 37.0, 2);
  phid_regime("beyond_37", 37.5, 60.0, 3);

  auto bvn = [](double h, double k, double r) { return kzrv::bvn(h, k, r); };
  constexpr double s5 = kzrv::bvn_arcsine_below;
  bivariate_regime("bvn/arcsine", 0.0, s5, 0, 11, bvn, kzrv_trace::bvn);
  bivariate_regime("bvn/high_r_pos", s5, 1.0, 1, 12, bvn, kzrv_trace::bvn);
  bivariate_regime("bvn/high_r_neg", s5, 1.0, -1, 13, bvn, kzrv_trace::bvn);

  auto bvnd = [](double h, double k, double r) { return kzrv::bvnd(h, k, r); };
  constexpr double s6 = kzrv::bvnd_six_points_below, s12 = kzrv::bvnd_twelve_points_below,
                   s20 = kzrv::bvnd_arcsine_below;
  bivariate_regime("bvnd/arcsine_6", 0.0, s6, 0, 21, bvnd, kzrv_trace::bvnd);
  bivariate_regime("bvnd/arcsine_12", s6, s12, 0, 22, bvnd, kzrv_trace::bvnd);
  bivariate_regime("bvnd/arcsine_20", s12, s20, 0, 23, bvnd, kzrv_trace::bvnd);
  bivariate_regime("bvnd/high_r_pos", s20, 1.0, 1, 24, bvnd, kzrv_trace::bvnd);
  bivariate_regime("bvnd/high_r_neg", s20, 1.0, -1, 25, bvnd, kzrv_trace::bvnd);

  // The rational arcsine method per regime (no floor: it calls no traced
  // function but erfc), and both methods on the same 10^6 random points,
  // h, k uniform on [-3, 3], r uniform on [-1, 1].
  auto rational = [](double h, double k, double r) { return kzrv::bivariate_rational(h, k, r); };
  auto untraced = [](double, double, double) {};
  const double* rb = kzrv::rational_rule_below;
  bivariate_regime("bivariate_rational/4_points", 0.0, rb[0], 0, 41, rational, untraced);
  bivariate_regime("bivariate_rational/8_points", rb[0], rb[1], 0, 42, rational, untraced);
  bivariate_regime("bivariate_rational/12_points", rb[1], rb[2], 0, 43, rational, untraced);
  bivariate_regime("bivariate_rational/16_points", rb[2], rb[3], 0, 44, rational, untraced);
  bivariate_regime("bivariate_rational/20_points", rb[3], kzrv::rational_arcsine_below, 0, 45,
                   rational, untraced);
  bivariate_regime("bivariate_rational/high_r", kzrv::rational_arcsine_below, 1.0, 0, 46,
                   rational, untraced);
  {
    auto t = std::make_shared<std::vector<Triple>>(triples(1000000, 0.0, 1.0, 0, 47));
    add("random_1e6/bvnd", t->size(), [t] {
      double s = 0.0;
      for (const Triple& x : *t) s += kzrv::bvnd(x.h, x.k, x.r);
      return s;
    });
    add("random_1e6/bivariate_rational", t->size(), [t] {
      double s = 0.0;
      for (const Triple& x : *t) s += kzrv::bivariate_rational(x.h, x.k, x.r);
      return s;
    });
  }

  // Limits uniform on [-3, 3]; correlations those of party A's (v, a, w)
  // in random valid sets.
  {
    constexpr std::size_t n = 256;
    kzrv::sets::RandomSets g(31);
    auto in = std::make_shared<std::vector<std::array<double, 6>>>(n);
    for (auto& v : *in) {
      const auto s = g.next();
      const double sv = std::sqrt(s[kzrv::q_svva]), sw = std::sqrt(s[kzrv::q_swwa]);
      v = {g.uniform(-3.0, 3.0), g.uniform(-3.0, 3.0), g.uniform(-3.0, 3.0),
           s[kzrv::q_svaa] / sv, s[kzrv::q_svwa] / (sv * sw), s[kzrv::q_sawa] / sw};
    }
    kzrv_trace::Calls* c = new_trace();
    kzrv_trace::record(c);
    for (const auto& v : *in) kzrv_trace::tvnd(v.data(), v.data() + 3);
    kzrv_trace::stop();
    add("tvnd/random", n, [in] {
      double s = 0.0;
      for (const auto& v : *in) s += kzrv::tvnd(v.data(), v.data() + 3);
      return s;
    }, c);
    // libkzrv's trivariate on the same points: its ratio to tvnd/random.
    add("trivariate_plackett/random", n, [in] {
      double s = 0.0;
      for (const auto& v : *in) s += kzrv::trivariate_plackett(v.data(), v.data() + 3);
      return s;
    });
  }
}

}  // namespace kzrv_bench
