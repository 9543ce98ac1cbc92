// The Gauss-Kronrod integrator and the
// trivariate normal.  The trivariate hand-over values live in the call, or
// in the caller's kzrv_handover, never in shared storage; the integrator
// passes the host's context with every abscissa.
#include <limits>

#include "libkzrv/api.hpp"
#include "numeric/gauss_kronrod.hpp"
#include "normal/trivariate_plackett.hpp"
#include "normal/tvnd.hpp"

namespace {

struct WithContext {
  kzrv_function f;
  void* context;
  double operator()(double x) const { return f(x, context); }
};

// A NaN limit or correlation has no probability (the method would read a
// NaN correlation as 0 in some of its branches).
bool any_nan(const double* limit, const double* correl) noexcept {
  for (int i = 0; i < 3; ++i)
    if (limit[i] != limit[i] || correl[i] != correl[i]) return true;
  return false;
}

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

}  // namespace

KZRV_API double kzrv_tvnd(const double* limit, const double* correl) {
  return kzrv::trivariate_plackett(limit, correl);
}

// The hand-over values change as tvnd_ changes them, whatever the result.
KZRV_API double kzrv_tvnd_handover(const double* limit, const double* correl, kzrv_handover* ho) {
  kzrv::TrivariateHandover local{ho->b2p, ho->b3p, ho->rho, ho->rho21, ho->rho31};
  const double p = kzrv::tvnd(limit, correl, local);
  *ho = kzrv_handover{local.b2p, local.b3p, local.rho, local.rho21, local.rho31};
  return any_nan(limit, correl) ? not_a_number : p;
}

KZRV_API double kzrv_trvfnd(double t, const kzrv_handover* ho) {
  return kzrv::trvfnd(t, kzrv::TrivariateHandover{ho->b2p, ho->b3p, ho->rho, ho->rho21, ho->rho31});
}

KZRV_API double kzrv_krnrdd(double a, double b, kzrv_function f, void* context, double* abserr) {
  WithContext g{f, context};
  const kzrv::KronrodEstimate est = kzrv::krnrdd(a, b, g);
  if (abserr != nullptr) *abserr = est.abserr;
  return est.result;
}

KZRV_API double kzrv_adoned(kzrv_function f, void* context, double a, double b, double tol) {
  WithContext g{f, context};
  return kzrv::adoned(g, a, b, tol);
}
