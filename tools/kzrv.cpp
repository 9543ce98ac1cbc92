// kzrv: solves parameter sets of the two-party belief model from the
// command line.
//
//   kzrv solve    [FILE|-] [--tol T] [--threads N]
//                                            equilibrium belief of each set
//   kzrv equilibria [FILE|-] [--row K] [--grid N] [--tol T]
//                                            every equilibrium of each set
//   kzrv check    [FILE|-]                   validation code of each set
//   kzrv residual [FILE|-] [--row K] [--points N]
//                                            residual, pr and pa over beliefs
//
// Input is CSV: a header naming the 14 quantities by their index-variable
// names in any order, then one parameter set a line.  Blank lines and
// lines starting with '#' are skipped.  Without FILE the built-in example
// batch is used; '-' reads standard input.  The registry of lib_kZRV is
// set from the header, so each set is passed to the library exactly as
// the file lays it out.
//
// This program is a host of lib_kZRV and libkzrv like any other: it uses
// only the routines and data of lib_kzrv.h and kzrv.h.  `solve` goes set by
// set through lib_kZRV's batch routine, or with --threads through libkzrv's
// threaded batch, which reports each row's validation code and the
// residual around the root itself; both give the same output.  libkzrv
// takes the file's column order as its layout argument.
#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "example_batch.hpp"
#include "kzrv.h"
#include "lib_kzrv.h"

namespace {

constexpr int n_quantities = 14;

constexpr std::array<const char*, n_quantities> quantity_names = {
    "msa", "mva", "maa", "mwa", "svva", "svaa", "svwa",
    "sawa", "swwa", "mcb", "mvb", "mwb", "svvb", "svwb"};

std::array<std::int32_t*, n_quantities> registry_variables() {
  return {&global_variables_MP_msa,  &global_variables_MP_mva,  &global_variables_MP_maa,
          &global_variables_MP_mwa,  &global_variables_MP_svva, &global_variables_MP_svaa,
          &global_variables_MP_svwa, &global_variables_MP_sawa, &global_variables_MP_swwa,
          &global_variables_MP_mcb,  &global_variables_MP_mvb,  &global_variables_MP_mwb,
          &global_variables_MP_svvb, &global_variables_MP_svwb};
}

const char* validation_meaning(std::int32_t code) {
  switch (code) {
    case 1: return "admissible";
    case -1: return "a variance is negative";
    case -2: return "party A's v has no variance but a covariance";
    case -3: return "correlation of party A's v and a beyond +-1";
    case -4: return "correlation of party A's v and w beyond +-1";
    case -5: return "correlation of party A's a and w beyond +-1";
    case -6: return "correlation of party B's v and w beyond +-1";
    case -7: return "party A's covariance matrix is not positive semidefinite";
    case -8: return "index registry outside 1 to 14";
    default: return "unknown validation code";
  }
}

// Bad input: the message names the source, the line and the column.
struct InputError {
  std::string message;
};

// Parameter sets as read, each in the column order of the file.
struct Batch {
  std::array<std::int32_t, n_quantities> position{};  // 1-based column of each quantity
  std::vector<double> values;                         // 14 per set
  std::size_t size() const { return values.size() / n_quantities; }
  const double* set(std::size_t i) const { return values.data() + i * n_quantities; }
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(trim(line.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  return fields;
}

bool skipped(std::string_view line) {
  line = trim(line);
  return line.empty() || line.front() == '#';
}

Batch read_batch(std::istream& in, const std::string& source) {
  Batch batch;
  std::string line;
  long number = 0;
  bool have_header = false;
  while (std::getline(in, line)) {
    ++number;
    std::string_view view(line);
    if (number == 1 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);  // UTF-8 BOM
    if (skipped(view)) continue;
    const std::vector<std::string_view> fields = split_fields(view);

    if (!have_header) {
      have_header = true;
      std::array<std::size_t, n_quantities> column{};  // 1-based, 0 = absent
      for (std::size_t c = 0; c < fields.size(); ++c) {
        int q = 0;
        while (q < n_quantities && fields[c] != quantity_names[q]) ++q;
        if (q == n_quantities) {
          std::string list;
          for (const char* name : quantity_names) {
            if (!list.empty()) list += ' ';
            list += name;
          }
          throw InputError{fmt::format("{}, line {}, column {}: unknown column '{}' (the columns are: {})",
                                       source, number, c + 1, fields[c], list)};
        }
        if (column[q] != 0)
          throw InputError{fmt::format("{}, line {}, column {}: duplicated column '{}' (also column {})",
                                       source, number, c + 1, fields[c], column[q])};
        column[q] = c + 1;
      }
      std::string missing;
      for (int q = 0; q < n_quantities; ++q)
        if (column[q] == 0) missing += fmt::format("{}'{}'", missing.empty() ? "" : ", ", quantity_names[q]);
      if (!missing.empty())
        throw InputError{fmt::format("{}, line {}: missing column {}", source, number, missing)};
      for (int q = 0; q < n_quantities; ++q) batch.position[q] = static_cast<std::int32_t>(column[q]);
      continue;
    }

    if (fields.size() != n_quantities)
      throw InputError{fmt::format("{}, line {}: {} fields, but the header names {} columns", source,
                                   number, fields.size(), n_quantities)};
    for (std::size_t c = 0; c < fields.size(); ++c) {
      const std::string text(fields[c]);
      const char* name = "";
      for (int q = 0; q < n_quantities; ++q)
        if (static_cast<std::size_t>(batch.position[q]) == c + 1) name = quantity_names[q];
      if (text.empty())
        throw InputError{fmt::format("{}, line {}, column {} ({}): empty field", source, number, c + 1, name)};
      errno = 0;
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      if (end != text.c_str() + text.size())
        throw InputError{fmt::format("{}, line {}, column {} ({}): not a number: '{}'", source, number,
                                     c + 1, name, text)};
      if (!std::isfinite(value))
        throw InputError{fmt::format("{}, line {}, column {} ({}): not a finite number: '{}'", source,
                                     number, c + 1, name, text)};
      batch.values.push_back(value);
    }
  }
  if (!have_header) throw InputError{fmt::format("{}: no header line", source)};
  return batch;
}

Batch load(const std::string& file) {
  if (file.empty()) {
    std::istringstream in(kzrv_cli::example_batch);
    return read_batch(in, kzrv_cli::example_batch_name);
  }
  if (file == "-") return read_batch(std::cin, "<stdin>");
  std::ifstream in(file);
  if (!in) throw InputError{fmt::format("{}: cannot open: {}", file, std::strerror(errno))};
  return read_batch(in, file);
}

// The library reads every quantity through its index variable: point them
// at the columns of the file.
void set_registry(const Batch& batch) {
  init_kzrv_dll__();
  const auto vars = registry_variables();
  for (int q = 0; q < n_quantities; ++q) *vars[q] = batch.position[q];
}

// A field of CSV output, quoted when it has to be.
std::string csv_field(std::string_view s) {
  if (s.find_first_of(",\"\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// A progress bar on standard error, for long batches on a terminal only.
class Progress {
 public:
  explicit Progress(std::size_t total)
      : total_(total), enabled_(total >= 2000 && ::isatty(STDERR_FILENO) == 1) {}
  ~Progress() {
    if (enabled_ && shown_ >= 0) fmt::print(stderr, "\r{:60}\r", "");
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(std::size_t done) {
    if (!enabled_) return;
    const int percent = static_cast<int>(100 * done / total_);
    if (percent == shown_) return;
    shown_ = percent;
    const int width = 40, filled = percent * width / 100;
    fmt::print(stderr, "\rsolving [{:=<{}}{:<{}}] {:3}%", "", filled, "", width - filled, percent);
    std::fflush(stderr);
  }

 private:
  std::size_t total_;
  bool enabled_;
  int shown_ = -1;
};

// Shortest round-trip decimal form; every NaN prints as "nan".
std::string num(double v) { return std::isnan(v) ? std::string("nan") : fmt::format("{}", v); }

struct ResidualAt {
  double residual, pr, pa;
};

ResidualAt residual_at(double x, const double* set) {
  double out[3];
  eq_pfrc_kzrv__(&x, set, out);
  return {out[0], out[1], out[2]};
}

// One output line of `solve`.
struct SolvedRow {
  std::int32_t code;
  double x, pr, pa, prior, residual;  // residual at x
  double r0, r1, pa0;                 // residual at 0 and 1, pa at 0
};

void print_solved(std::size_t row, const SolvedRow& s) {
  if (s.code < 0) {
    fmt::print("{},,,,,,,{}\n", row,
               csv_field(fmt::format("invalid set: code {}, {}", s.code, validation_meaning(s.code))));
    return;
  }
  const double r0 = s.r0, r1 = s.r1;
  const bool sign_change = (r0 <= 0.0 && r1 >= 0.0) || (r0 >= 0.0 && r1 <= 0.0);
  std::string note;
  if (std::isnan(r0) && s.pa0 == 0.0)
    note = "residual is NaN at belief 0 because party A never acts there: x is not a root";
  else if (std::isnan(r0) || std::isnan(r1))
    note = fmt::format("residual is NaN at belief {}", std::isnan(r0) ? 0 : 1);
  else if (!sign_change)
    note = "no sign change on [0, 1]: x is the end with the smaller residual";
  else if (std::isnan(s.residual))
    note = "residual is NaN at x";
  fmt::print("{},{},{},{},{},{},{},{}\n", row, num(s.x), num(s.pr), num(s.pa), num(s.prior),
             num(s.residual), sign_change ? "yes" : "no", csv_field(note));
}

// Set by set through lib_kZRV.
void solve_legacy(const Batch& batch, double tol) {
  Progress progress(batch.size());
  const std::int32_t one = 1;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    progress.update(i);
    const double* set = batch.set(i);
    SolvedRow s{};
    s.code = isok_pset__(set);
    if (s.code >= 0) {
      // One set at a time: the batch routine blanks every result of a batch
      // in which any set is invalid.
      double result[4];
      solve_eq_kzrv__(&one, set, &tol, result);
      const ResidualAt at_x = residual_at(result[0], set), at_0 = residual_at(0.0, set),
                       at_1 = residual_at(1.0, set);
      s = SolvedRow{s.code,       result[0],      result[1],      result[2], result[3],
                    at_x.residual, at_0.residual, at_1.residual, at_0.pa};
    }
    print_solved(i + 1, s);
  }
}

// All sets at once through libkzrv's threaded batch.  A row whose ends
// bracket a sign change needs nothing more; the others are looked at again
// at 0 and 1 to say why x is not a root.
void solve_threaded(const Batch& batch, double tol, std::int32_t threads) {
  const std::size_t n = batch.size();
  std::vector<double> results(5 * n);
  std::vector<std::int32_t> flags(3 * n);
  if (kzrv_solve_batch(static_cast<std::int64_t>(n), batch.values.data(), batch.position.data(),
                       tol, threads, results.data(), flags.data()) != 0)
    throw InputError{"the threaded batch refused its arguments"};
  for (std::size_t i = 0; i < n; ++i) {
    const double* r = &results[5 * i];
    const std::int32_t* f = &flags[3 * i];
    SolvedRow s{f[0], r[0], r[1], r[2], r[3], r[4], -1.0, 1.0, 1.0};
    if (s.code >= 0 && f[1] == 0) {
      s.r0 = kzrv_residual(0.0, batch.set(i), batch.position.data(), nullptr, &s.pa0);
      s.r1 = kzrv_residual(1.0, batch.set(i), batch.position.data(), nullptr, nullptr);
    }
    print_solved(i + 1, s);
  }
}

int run_solve(const std::string& file, double tol, std::int32_t threads) {
  const Batch batch = load(file);
  set_registry(batch);
  fmt::print("row,x,pr,pa,prior,residual,sign_change,note\n");
  if (threads < 0)
    solve_legacy(batch, tol);
  else
    solve_threaded(batch, tol, threads);
  return 0;
}

// Every root of each set (or of one row), one line a root.
int run_equilibria(const std::string& file, std::size_t row, std::int64_t grid, double tol) {
  const Batch batch = load(file);
  if (row > batch.size())
    throw InputError{fmt::format("--row {}: the input has {} parameter set{}", row, batch.size(),
                                 batch.size() == 1 ? "" : "s")};
  fmt::print("row,root,x,pr,pa,residual,note\n");
  const std::size_t first = row == 0 ? 0 : row - 1, last = row == 0 ? batch.size() : row;
  std::vector<double> roots;
  for (std::size_t i = first; i < last; ++i) {
    const double* set = batch.set(i);
    const std::int32_t* layout = batch.position.data();
    std::int64_t count = kzrv_equilibria(set, layout, tol, grid, 0, nullptr);
    if (count < 0) {
      fmt::print("{},,,,,,{}\n", i + 1,
                 csv_field(fmt::format("invalid set: code {}, {}", count,
                                       validation_meaning(static_cast<std::int32_t>(count)))));
      continue;
    }
    if (count == 0) {
      fmt::print("{},,,,,,no sign change of the residual on the grid\n", i + 1);
      continue;
    }
    roots.assign(static_cast<std::size_t>(4 * count), 0.0);
    count = kzrv_equilibria(set, layout, tol, grid, count, roots.data());
    const bool nan0 = std::isnan(kzrv_residual(0.0, set, layout, nullptr, nullptr));
    for (std::int64_t k = 0; k < count; ++k) {
      const double* r = &roots[static_cast<std::size_t>(4 * k)];
      fmt::print("{},{},{},{},{},{},{}\n", i + 1, k + 1, num(r[0]), num(r[1]), num(r[2]), num(r[3]),
                 nan0 && k == 0 ? "residual is NaN at belief 0: the scan starts just above 0" : "");
    }
  }
  return 0;
}

int run_check(const std::string& file) {
  const Batch batch = load(file);
  set_registry(batch);
  fmt::print("row,code,meaning\n");
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const std::int32_t code = isok_pset__(batch.set(i));
    fmt::print("{},{},{}\n", i + 1, code, csv_field(validation_meaning(code)));
  }
  return 0;
}

int run_residual(const std::string& file, std::size_t row, int points) {
  const Batch batch = load(file);
  if (row < 1 || row > batch.size())
    throw InputError{fmt::format("--row {}: the input has {} parameter set{}", row, batch.size(),
                                 batch.size() == 1 ? "" : "s")};
  set_registry(batch);
  const double* set = batch.set(row - 1);
  const std::int32_t code = isok_pset__(set);
  if (code < 0)
    fmt::print(stderr, "kzrv: warning: row {} is an invalid set: code {}, {}\n", row, code,
               validation_meaning(code));
  fmt::print("x,residual,pr,pa\n");
  for (int i = 0; i < points; ++i) {
    const double x = i == points - 1 ? 1.0 : static_cast<double>(i) / (points - 1);
    const ResidualAt r = residual_at(x, set);
    fmt::print("{},{},{},{}\n", num(x), num(r.residual), num(r.pr), num(r.pa));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Equilibrium beliefs of the two-party model, solved with lib_kZRV.\n"
               "Input: CSV with a header naming the 14 quantities (msa mva maa mwa svva svaa\n"
               "svwa sawa swwa mcb mvb mwb svvb svwb) in any order, one parameter set a line.\n"
               "Without FILE the built-in example batch is used; '-' reads standard input.",
               "kzrv"};
  app.require_subcommand(1);

  std::string file;
  double tol = 1e-10;
  std::int32_t threads = -1;
  auto* solve = app.add_subcommand("solve", "Solve each set for its equilibrium belief x");
  solve->add_option("file", file, "CSV input, '-' for standard input");
  solve->add_option("--tol", tol, "tolerance of the root finder (absolute and relative)")
      ->capture_default_str();
  solve->add_option("--threads", threads,
                    "solve through libkzrv's batch on N threads (0 = one per core)")
      ->check(CLI::Range(0, 4096));

  std::size_t eq_row = 0;
  std::int64_t grid = 1000;
  auto* equilibria = app.add_subcommand(
      "equilibria", "List every equilibrium belief of each set: the roots of the residual on [0, 1]");
  equilibria->add_option("file", file, "CSV input, '-' for standard input");
  equilibria->add_option("--row", eq_row, "only this parameter set (1 = the first)")
      ->check(CLI::PositiveNumber);
  equilibria->add_option("--grid", grid, "number of intervals of the scan over [0, 1]")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{100000000}));
  equilibria->add_option("--tol", tol, "tolerance of the root finder (absolute and relative)")
      ->capture_default_str();

  auto* check = app.add_subcommand("check", "Print each set's validation code and its meaning");
  check->add_option("file", file, "CSV input, '-' for standard input");

  std::size_t row = 1;
  int points = 11;
  auto* residual = app.add_subcommand("residual",
                                      "Tabulate the residual, pr and pa over beliefs in [0, 1] for one set");
  residual->add_option("file", file, "CSV input, '-' for standard input");
  residual->add_option("--row", row, "the parameter set (1 = the first)")->capture_default_str();
  residual->add_option("--points", points, "number of beliefs, evenly spaced from 0 to 1")
      ->capture_default_str()
      ->check(CLI::Range(2, 1000000));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  try {
    int status = 0;
    if ((*solve || *equilibria) && (!(tol >= 0.0) || !std::isfinite(tol)))
      throw InputError{fmt::format("--tol {}: must be a finite number >= 0", tol)};
    if (*solve) {
      status = run_solve(file, tol, threads);
    } else if (*equilibria) {
      status = run_equilibria(file, eq_row, grid, tol);
    } else if (*check) {
      status = run_check(file);
    } else {
      status = run_residual(file, row, points);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      fmt::print(stderr, "kzrv: error writing the output\n");
      return 1;
    }
    return status;
  } catch (const InputError& e) {
    std::fflush(stdout);
    fmt::print(stderr, "kzrv: {}\n", e.message);
    return 1;
  }
}
