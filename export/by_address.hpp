// A host's scalar function seen by the core's integrators: each call hands
// the function the address of the caller's own copy of the abscissa, so the
// host never sees the integrator's working variables.
#pragma once

#include "export/legacy.hpp"

namespace kzrv::legacy {

struct ByAddress {
  kzrv_scalar_fn f;
  double operator()(double x) const {
    const double local = x;
    return f(&local);
  }
};

}  // namespace kzrv::legacy
