// The transcendental calls of the library's routines, as a record of their
// arguments.
//
// The trace library is a second build of the numerical core in which exp,
// sin, asin, sqrt and pow are real calls (no inline square root) and every
// call is rerouted at link time (--wrap) through a recorder before it
// reaches the C library.  Its core symbols stay hidden, so it sits beside
// the benchmarked core in one process; only the entry points below are
// visible.  Replaying the recorded arguments through the same functions is
// the floor of a routine: its transcendental calls and nothing else.
#pragma once

#include <cstddef>
#include <vector>

#define KZRV_TRACE_API __attribute__((visibility("default")))

namespace kzrv_trace {

struct Calls {
  std::vector<double> exp, sin, asin, sqrt, pow_x, pow_y;
  std::size_t total() const noexcept {
    return exp.size() + sin.size() + asin.size() + sqrt.size() + pow_x.size();
  }
};

// Records into calls (appending) until stop().
KZRV_TRACE_API void record(Calls* calls) noexcept;
KZRV_TRACE_API void stop() noexcept;

// The traced routines (the core's, with its arguments).
KZRV_TRACE_API double phid(double z) noexcept;
KZRV_TRACE_API double bvn(double h, double k, double r) noexcept;
KZRV_TRACE_API double bvnd(double h, double k, double r) noexcept;
KZRV_TRACE_API double tvnd(const double limit[3], const double correl[3]) noexcept;
KZRV_TRACE_API double residual(double x, const double* set) noexcept;
KZRV_TRACE_API int validate(const double* set) noexcept;
KZRV_TRACE_API void kaiser3(const double* m) noexcept;
// One set of the batch solver: validation, then the solve.
KZRV_TRACE_API void solve(const double* set, double tol) noexcept;
// The same solve as zeroin over the plain residual, then the residual at x*.
KZRV_TRACE_API void solve_plain(const double* set, double tol) noexcept;

}  // namespace kzrv_trace
