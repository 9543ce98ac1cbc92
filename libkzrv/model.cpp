// The model's probabilities, the residual and the validation, with the
// layout as an argument; the validation also over a batch, with every
// argument by address for hosts that pass nothing else.
#include <cstddef>

#include "libkzrv/api.hpp"
#include "model/equilibrium.hpp"
#include "model/joint_action.hpp"
#include "model/prior.hpp"
#include "model/refined_residual.hpp"
#include "model/response.hpp"
#include "model/validate.hpp"

using kzrv::capi::params_of;

// Like the other single evaluations below, this adds no check of its own and has no way to return
// a code; kzrv_validate is the call that reports a bad set.
KZRV_API double kzrv_pr(double x, const double* pset, const std::int32_t* layout) {
  return kzrv::response_probability(x, params_of(pset, layout));
}

KZRV_API double kzrv_prior(const double* pset, const std::int32_t* layout) {
  return kzrv::pf_prior(params_of(pset, layout));
}

KZRV_API double kzrv_pc(double q, const double* pset, const std::int32_t* layout) {
  return kzrv::pc(q, params_of(pset, layout));
}

KZRV_API double kzrv_pfn(double q, const double* pset, const std::int32_t* layout) {
  return kzrv::pfn(q, params_of(pset, layout));
}

KZRV_API double kzrv_residual(double x, const double* pset, const std::int32_t* layout,
                              double* pr, double* pa) {
  // One evaluation yields the residual and both probabilities, so asking for pr and pa costs no
  // second call. Either pointer may be null.
  const kzrv::Residual r = kzrv::equilibrium_residual(x, params_of(pset, layout));
  if (pr != nullptr) *pr = r.pr;
  if (pa != nullptr) *pa = r.pa;
  return r.residual;
}

KZRV_API double kzrv_residual_refined(double x, const double* pset, const std::int32_t* layout,
                                      double* pr, double* pa, double* slope) {
  // The evaluator is built anew from the set on each call and used for a single x; slope comes
  // from that same evaluation.
  const kzrv::RefinedPoint r = kzrv::RefinedResidual(params_of(pset, layout))(x);
  if (pr != nullptr) *pr = r.pr;
  if (pa != nullptr) *pa = r.pa;
  if (slope != nullptr) *slope = r.slope;
  return r.residual;
}

KZRV_API std::int32_t kzrv_validate(const double* pset, const std::int32_t* layout) {
  return kzrv::check_set(pset, kzrv::capi::layout_of(layout)).code;
}

KZRV_API std::int32_t kzrv_validate_sets(const std::int32_t* n, const double* psets,
                                         const std::int32_t* layout, std::int32_t* codes) {
  // A null n is an error, but a count of zero or less is an empty batch that succeeds without
  // touching codes, unlike the batch solves, which refuse a negative n.
  if (n == nullptr) return KZRV_ERROR_ARGUMENT;
  if (*n <= 0) return 0;
  if (psets == nullptr || codes == nullptr) return KZRV_ERROR_ARGUMENT;
  const kzrv::Layout l = kzrv::capi::layout_of(layout);
  // j is widened before the multiplication so that the offset into a large batch does not overflow
  // 32 bits. A bad set does not stop the loop: the outcome is in codes, and the return value stays
  // 0.
  for (std::int32_t j = 0; j < *n; ++j)
    codes[j] = kzrv::check_set(psets + static_cast<std::ptrdiff_t>(j) * kzrv::pset_size, l).code;
  return 0;
}
