// The commands of kzrv.  Each builds its column table and its Work and
// runs the one block loop; each returns the exit status, failures are
// thrown as Failure.
#pragma once

#include "options.hpp"

namespace kzrv_cli {

int run_solve(const Options& options);
int run_equilibria(const Options& options);
int run_check(const Options& options);
int run_residual(const Options& options);
int run_branches(const Options& options);
int run_map(const Options& options);
// equilibria --certified
int run_certified(const Options& options);

}  // namespace kzrv_cli
