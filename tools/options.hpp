// The command line of kzrv: one table of whole options, as a user reads
// them in the help: each with its names, the kind of its value, its help,
// the commands that take it, its default (from the library) and the
// function that applies it to the run's Options.  What is left to one
// function is the rules between options and the library's own rules: what
// a solve, a scan, the branches, a map or the certified scan accept
// (kzrv_options_problem, kzrv_branch_options_problem,
// kzrv_map_options_problem, kzrv_certified_options_problem), refused in the library's words after
// the option they are about.  Nothing of those rules is written here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kzrv.h"
#include "kzrv_certified.h"
#include "output/rows.hpp"

namespace kzrv_cli {

enum class Command { solve, equilibria, check, residual, branches, map };
enum class Progress { automatic, on, off };
// The table kzrv branches writes.
enum class BranchTable { points, folds, branches };
// The table kzrv map writes.
enum class MapTable { points, cusps, curves, regions };

// One axis of a map: a quantity (enum kzrv_quantity) and its range.
struct Axis {
  std::int32_t quantity = -1;
  double from = 0.0, to = 0.0;
};

struct Options {
  Command command = Command::solve;
  std::string file;            // "-" for standard input
  bool file_given = false;     // without FILE: standard input unless it is a terminal
  bool example = false;        // the built-in example batch instead of FILE
  Format format = Format::csv;
  std::string output;          // -o FILE; "" for standard output
  bool skip_bad_rows = false;  // --on-error skip
  kzrv_options library{};      // tol, threads, method, grid
  bool sensitivities = false;
  std::int64_t row = 0;        // 0: every row; residual: 0 is the first; branches, map: 1 by default
  std::int64_t points = 201;  // residual: the beliefs, as on every surface
  Progress progress = Progress::automatic;
  // equilibria --certified (available when this kzrv was built with libkzrv_certified)
  bool certified = false;
  kzrv_certified_options certified_options{};  // threads: per range, set by the command
  // branches
  std::int32_t quantity = -1;  // enum kzrv_quantity
  double start = 0.0, stop = 0.0;
  kzrv_branch_options branch{};
  BranchTable table = BranchTable::points;
  // map
  Axis x, y;
  kzrv_map_options map{};
  MapTable map_table = MapTable::points;
};

// Whether this kzrv can run the certified scan (it was linked with libkzrv_certified).
bool certified_available();

// The commands and their options as the help gives them, for the full
// reference (kzrv help --man, --rst): read from the one option table.
struct OptionDoc {
  std::string names;  // "-o, --output"; "FILE" for the operand
  std::string value;  // "FLOAT", "csv|json"; empty for a switch
  std::string help;   // with its default, as the help says it
  bool required = false;
};
struct CommandDoc {
  Command command;
  std::string name, summary;
  std::vector<OptionDoc> options;
};
std::vector<CommandDoc> command_docs();

// The options of a run, or nothing when the command line asked for help or
// the version (printed then).  A wrong command line is a Failure with
// status exit_usage.
std::optional<Options> parse_command_line(int argc, char** argv);

}  // namespace kzrv_cli
