// Module eigen: kaiser, on the host's array views.
#include "export/legacy.hpp"
#include "numeric/kaiser.hpp"

extern "C" {

KZRV_EXPORT std::int32_t eigen_MP_kaiser_(kzrv_matrix_view* amat, const std::int32_t* nrow,
                                          const std::int32_t* n, kzrv_vector_view* evals,
                                          double* trace, double* evsum, std::int32_t* fault) {
  // Both views wrap the host's own storage through its strides, without a copy; the sizes come
  // from nrow and n.
  const kzrv::StridedMatrix a{amat->base, amat->dim[0].stride, amat->dim[1].stride};
  const kzrv::StridedVector e{evals->base, evals->dim[0].stride};
  *fault = kzrv::kaiser(a, *nrow, *n, e, *trace, *evsum);
  // Always 0: the outcome of kaiser is reported through fault alone.
  return 0;
}

}  // extern "C"
