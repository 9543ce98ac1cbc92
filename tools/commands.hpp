// The subcommands of kzrv.  Each reads its input as a stream of blocks,
// computes a block (on several threads where asked), writes it and goes
// on, so output starts at once and memory does not grow with the input.
#pragma once

#include <cstdint>
#include <string>

#include "output.hpp"

namespace kzrv_cli {

struct Options {
  std::string file;           // "-" for standard input
  bool file_given = false;    // without FILE: standard input unless it is a terminal
  bool example = false;       // the built-in example batch instead of FILE
  Format format = Format::csv;
  std::string output;         // -o FILE; "" for standard output
  bool skip_bad_rows = false; // --on-error skip
  double tol = 1e-10;
  std::int64_t threads = 0;   // 0: one per core
  std::int32_t method = 0;    // enum kzrv_method
  bool sensitivities = false;
  std::int64_t row = 0;       // 0: every row (equilibria); residual: the row, from 1
  std::int64_t grid = 1000;
  std::int64_t points = 11;
};

// Each returns the exit status; failures are thrown as Failure.
int run_solve(const Options& options);
int run_equilibria(const Options& options);
int run_check(const Options& options);
int run_residual(const Options& options);

}  // namespace kzrv_cli
