// The recorder behind the --wrap'ed transcendental functions, and the
// traced entry points.
#include "bench/trace.hpp"

#include "model/equilibrium.hpp"
#include "model/parameters.hpp"
#include "model/validate.hpp"
#include "normal/bvn.hpp"
#include "normal/phid.hpp"
#include "numeric/kaiser.hpp"
#include "numeric/zeroin.hpp"
#include "normal/bvnd.hpp"
#include "normal/tvnd.hpp"

namespace {
// Null means calls pass straight through unrecorded. The pointer is one plain global without
// locking, so record from a single thread at a time.
kzrv_trace::Calls* active = nullptr;
}

extern "C" {
// With --wrap, the linker binds each __real_ name to the original function and sends calls of the
// plain name to __wrap_. Calling exp inside __wrap_exp could therefore recurse.
double __real_exp(double);
double __real_sin(double);
double __real_asin(double);
double __real_sqrt(double);
double __real_pow(double, double);

double __wrap_exp(double x) {
  if (active) active->exp.push_back(x);
  return __real_exp(x);
}
double __wrap_sin(double x) {
  if (active) active->sin.push_back(x);
  return __real_sin(x);
}
double __wrap_asin(double x) {
  if (active) active->asin.push_back(x);
  return __real_asin(x);
}
double __wrap_sqrt(double x) {
  if (active) active->sqrt.push_back(x);
  return __real_sqrt(x);
}
// Both vectors grow together, so pow_x[i] and pow_y[i] belong to the same call, and counting pow_x
// alone counts the calls.
double __wrap_pow(double x, double y) {
  if (active) {
    active->pow_x.push_back(x);
    active->pow_y.push_back(y);
  }
  return __real_pow(x, y);
}
}  // extern "C"

namespace kzrv_trace {

// Only the pointer is kept, so calls must outlive the recording, up to stop() or the next
// record().
void record(Calls* calls) noexcept { active = calls; }
void stop() noexcept { active = nullptr; }

double phid(double z) noexcept { return kzrv::phid(z); }
double bvn(double h, double k, double r) noexcept { return kzrv::bvn(h, k, r); }

double bvnd(double h, double k, double r) noexcept { return kzrv::bvnd(h, k, r); }

double tvnd(const double limit[3], const double correl[3]) noexcept {
  return kzrv::tvnd(limit, correl);
}

double residual(double x, const double* set) noexcept {
  return kzrv::equilibrium_residual(x, kzrv::resolve(set, kzrv::Layout::standard())).residual;
}

int validate(const double* set) noexcept {
  return kzrv::validate(set, kzrv::Layout::standard());
}

// The matrix is copied because m is const while kaiser is handed writable storage; its results are
// discarded.
void kaiser3(const double* m) noexcept {
  double u[9], ev[3], trace, evsum;
  for (int i = 0; i < 9; ++i) u[i] = m[i];
  kzrv::kaiser(kzrv::StridedMatrix{u, 1, 3}, 3, 3, kzrv::StridedVector{ev, 1}, trace, evsum);
}

// A negative code ends the run here, so a rejected set records only what its validation called.
void solve(const double* set, double tol) noexcept {
  if (kzrv::validate(set, kzrv::Layout::standard()) < 0) return;
  kzrv::solve_equilibrium(kzrv::resolve(set, kzrv::Layout::standard()), tol);
}

void solve_plain(const double* set, double tol) noexcept {
  if (kzrv::validate(set, kzrv::Layout::standard()) < 0) return;
  const kzrv::Params p = kzrv::resolve(set, kzrv::Layout::standard());
  const double x = kzrv::zeroin(
      [&p](double b) { return kzrv::equilibrium_residual(b, p).residual; }, 0.0, 1.0, tol, tol);
  // The value is unused; this evaluation is made for the calls it adds to the record.
  kzrv::equilibrium_residual(x, p);
}

}  // namespace kzrv_trace
