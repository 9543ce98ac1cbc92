// zeroin_: the bracketing root finder for a host's function.  The host's
// function receives the address of the root finder's own variable that
// holds the point, never the address of ax or bx.
#include "export/legacy.hpp"
#include "numeric/zeroin.hpp"

extern "C" {

KZRV_EXPORT double zeroin_(kzrv_scalar_fn f, const double* ax, const double* bx,
                           const double* abstol, const double* reltol) {
  return kzrv::zeroin([f](const double& x) { return f(&x); }, *ax, *bx, *abstol, *reltol);
}

}  // extern "C"
