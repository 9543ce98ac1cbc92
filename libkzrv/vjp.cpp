// The vector-Jacobian product of the solve: every set on its own
// (model/adjoint.hpp), on the threads of libkzrv/batch.hpp.
#include <cstdint>

#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"
#include "model/adjoint.hpp"
#include "model/names.hpp"
#include "model/solve_set.hpp"
#include "model/validate.hpp"

#define KZRV_DERIVATIVE(name, NAME, value, description)                                  \
  static_assert(int{KZRV_DERIVATIVE_##NAME} == static_cast<int>(kzrv::Derivative::name), \
                "kzrv.h numbers the derivatives as the core");
#include "model/tables/derivatives.inc"
#undef KZRV_DERIVATIVE
static_assert(int{KZRV_COTANGENTS} == kzrv::adjoint_outputs);

namespace {

using kzrv::capi::Span;

// The product at a row that kzrv_solve wrote (an invalid set has none,
// whatever the row says).
kzrv::Derivative at_row(const double* pset, const kzrv::Layout& layout, const double* values,
                        const std::int32_t* info, const double* c, int outputs,
                        double* g) noexcept {
  const kzrv::CheckedSet set = kzrv::check_set(pset, layout);
  const auto status = set.code < 0 ? kzrv::Status::invalid : static_cast<kzrv::Status>(info[1]);
  return kzrv::solved_vjp(kzrv::RefinedResidual(set.p),
                          kzrv::SolvedRow{values[0], values[4], status, info[3] != 0}, c, outputs,
                          g);
}

}  // namespace

KZRV_API const char* kzrv_derivative_name(std::int32_t derivative) {
  return kzrv::derivative_name(derivative);
}

KZRV_API std::int32_t kzrv_solve_vjp(std::int64_t n, const double* psets,
                                     const std::int32_t* layout, const kzrv_options* options,
                                     const double* results, const std::int32_t* info,
                                     std::int32_t outputs, const double* cotangents,
                                     double* gradients, std::int32_t* derivative) {
  kzrv_options o;
  if (kzrv::capi::read_options(options, true, o) != nullptr) return KZRV_ERROR_ARGUMENT;
  if (outputs < 1 || outputs > KZRV_COTANGENTS) return KZRV_ERROR_ARGUMENT;
  if ((results == nullptr) != (info == nullptr)) return KZRV_ERROR_ARGUMENT;
  constexpr std::int64_t d = sizeof(double);
  constexpr std::int64_t pset_bytes = kzrv::pset_size * d;
  if (n < 0 || n > kzrv::capi::max_items(pset_bytes)) return KZRV_ERROR_ARGUMENT;
  if (n == 0) return 0;
  if (psets == nullptr || cotangents == nullptr || gradients == nullptr || derivative == nullptr)
    return KZRV_ERROR_ARGUMENT;
  const Span spans[] = {{psets, n * pset_bytes},
                        kzrv::capi::layout_span(layout),
                        {results, results == nullptr ? 0 : n * KZRV_VALUES_WIDTH * d},
                        {info, info == nullptr ? 0 : n * KZRV_INFO_WIDTH * 4},
                        {cotangents, n * outputs * d},
                        {gradients, n * kzrv::quantity_count * d},
                        {derivative, n * static_cast<std::int64_t>(sizeof(std::int32_t))}};
  if (kzrv::capi::overlap(spans)) return KZRV_ERROR_ARGUMENT;
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  const kzrv::SolveOptions so = kzrv::capi::solve_options(o);
  auto work = [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t j = first; j < last; ++j) {
      const double* c = cotangents + j * outputs;
      double* g = gradients + j * kzrv::quantity_count;
      kzrv::Derivative r = kzrv::Derivative::none;
      if (results == nullptr)
        kzrv::solve_set(psets + j * kzrv::pset_size, l, so, kzrv::SolveProduct{c, outputs, g, &r});
      else
        r = at_row(psets + j * kzrv::pset_size, l, results + j * KZRV_VALUES_WIDTH,
                   info + j * KZRV_INFO_WIDTH, c, outputs, g);
      derivative[j] = static_cast<std::int32_t>(r);
    }
  };
  kzrv::capi::for_each_chunk(n, o.threads, work, kzrv::capi::solve_chunk_least);
  return 0;
}
