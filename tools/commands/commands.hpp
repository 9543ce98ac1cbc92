// The commands of kzrv.  Each builds its column table and its Work and
// runs the one block loop; each returns the exit status, failures are
// thrown as Failure.
#pragma once

#include <string>
#include <vector>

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

// The columns the command writes after the carried ones (the reference
// lists them): a table of the branches, for the quantity named q; the
// residual, with the refined method's slope.
std::vector<std::string> branches_column_names(BranchTable table, const std::string& q);
std::vector<std::string> residual_column_names(bool with_slope);

// The full reference of kzrv from its option table and its columns: a
// manual page (roff) or reStructuredText.
enum class ReferenceFormat { man, rst };
std::string reference(ReferenceFormat format);

}  // namespace kzrv_cli
