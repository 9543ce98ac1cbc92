// Model routines: the equilibrium residual, its one-argument form on the
// working set g_pset, and the batch solver.
//
// The batch solver copies each set into g_pset position by position,
// validates it, and finds its equilibrium belief on [0, 1].  The registry
// and g_pset cannot change while a batch runs (the residual is the
// library's own function, not a host's), so each set is resolved once,
// right after its copy, and the root finder's residual works on the
// resolved values: the same numbers eq_pfrc_kzrv_func__ would read.
#include <cstddef>

#include "export/legacy.hpp"
#include "model/equilibrium.hpp"
#include "model/validate.hpp"

extern "C" {

KZRV_EXPORT std::int32_t eq_pfrc_kzrv__(const double* x, const double* pset, double* eqout) {
  const kzrv::Residual r = kzrv::equilibrium_residual(*x, kzrv::legacy::lookup(pset));
  eqout[0] = r.residual;
  eqout[1] = r.pr;
  eqout[2] = r.pa;
  return 0;
}

KZRV_EXPORT double eq_pfrc_kzrv_func__(const double* x) {
  double eqout[3];
  eq_pfrc_kzrv__(x, kzrv::legacy::g_pset, eqout);
  return eqout[0];
}

KZRV_EXPORT std::int32_t solve_eq_kzrv__(const std::int32_t* n, const double* psets,
                                         const double* tol, double* results) {
  using kzrv::legacy::g_pset;
  const std::int32_t count = *n;
  if (count <= 0) return 0;
  const std::size_t sets = static_cast<std::size_t>(count);
  for (std::size_t j = 0; j < sets; ++j) {
    const double* set = psets + j * kzrv::pset_size;
    for (int i = 0; i < kzrv::pset_size; ++i) g_pset[i] = set[i];
    const kzrv::Layout layout = kzrv::legacy::registry();
    if (kzrv::validate(g_pset, layout) < 0) {
      for (std::size_t k = 0; k < 4 * sets; ++k) results[k] = -1.0;
      return 0;
    }
    const kzrv::Equilibrium e = kzrv::solve_equilibrium(kzrv::resolve(g_pset, layout), *tol);
    double* out = results + 4 * j;
    out[0] = e.x;
    out[1] = e.pr;
    out[2] = e.pa;
    out[3] = e.prior;
  }
  return 0;
}

}  // extern "C"
