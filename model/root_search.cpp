#include "model/root_search.hpp"

#include <bit>
#include <cstdint>

#include "model/refined_residual.hpp"
#include "numeric/zeroin.hpp"

namespace kzrv {
namespace {

// The last evaluations of one search, by the bits of their point.
class RecentEvaluations {
 public:
  void add(double x, const Residual& r) noexcept {
    // The index wraps at 32, so the 33rd evaluation overwrites the first.
    entries_[count_++ % size] = Entry{std::bit_cast<std::uint64_t>(x), r};
  }
  const Residual* find(double x) const noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const unsigned kept = count_ < size ? count_ : size;
    // Goes from the newest entry backwards; count_ - i cannot drop below zero because kept is at
    // most count_.
    for (unsigned i = 1; i <= kept; ++i) {
      const Entry& e = entries_[(count_ - i) % size];
      if (e.bits == bits) return &e.r;
    }
    return nullptr;
  }

 private:
  static constexpr unsigned size = 32;
  struct Entry {
    std::uint64_t bits;
    Residual r;
  };
  Entry entries_[size];
  unsigned count_ = 0;
};

}  // namespace

RootSearch search_root(const PreparedResidual& residual, double tol) noexcept {
  const SearchInterval<Residual> start = search_interval(residual);
  const double lo = start.lo;
  const Residual at_lo = start.at_lo;

  RecentEvaluations seen;
  unsigned calls = 0;
  double r1 = 0.0;
  const double x = zeroin(
      [&](double b) {
        // The first evaluation is the lower end, already evaluated.
        const Residual r = calls == 0 ? at_lo : residual(b);
        seen.add(b, r);
        // Relies on zeroin evaluating its upper end second; another order would put the wrong
        // residual in r1 and spoil the bracket flag.
        if (calls == 1) r1 = r.residual;
        ++calls;
        return r.residual;
      },
      lo, 1.0, tol, tol);
  const Residual* found = seen.find(x);
  return RootSearch{x,  found != nullptr ? *found : residual(x), lo, at_lo.residual, r1,
                    start.nan_at_zero, start.defined};
}

EquilibriumReport report_equilibrium(const Params& p, double tol) noexcept {
  const PreparedResidual residual(p);
  const RootSearch s = search_root(residual, tol);
  return report_search(s.x, s.at.pr, s.at.pa, s.at.residual, s.r_lo, s.r1, s.nan_at_zero,
                       s.defined, residual.prior(), tol, s.lo, model_slope(p, s.x),
                       five_point_error);
}

SearchAnswer answer_equilibrium(const Params& p, double tol) noexcept {
  const PreparedResidual residual(p);
  const RootSearch s = search_root(residual, tol);
  return search_answer(s.x, s.at.pr, s.at.pa, s.at.residual, s.r_lo, s.r1, s.nan_at_zero,
                       s.defined, residual.prior());
}

}  // namespace kzrv
