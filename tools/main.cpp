// kzrv: solves parameter sets of the two-party belief model from the
// command line; a host of libkzrv like any other, using only kzrv.h.
//
// Exit status: 0 done; 1 an input, output or data error ended the run (the
// message says where, and how much output was written); 2 the command line
// is wrong; 3 done, but bad rows were skipped (--on-error skip).
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "commands.hpp"
#include "kzrv.h"
#include "output.hpp"
#include "session.hpp"
#include "text.hpp"

namespace {

using namespace kzrv_cli;

constexpr std::string_view commands_list = "solve, equilibria, check, residual, help";

// A closed standard descriptor would be taken by the next file opened, and
// the output would go into it.  Each is held by /dev/null opened the wrong
// way round instead, so reading or writing it still fails (EBADF).
void hold_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
}

Failure usage(std::string message) { return Failure{std::move(message), exit_usage}; }

// A whole number >= low from an option's text.
std::int64_t whole_number(std::string_view option, const std::string& text, std::int64_t low) {
  std::size_t i = text.size() > 0 && text[0] == '+' ? 1 : 0;
  bool digits = i < text.size();
  for (std::size_t k = i; k < text.size(); ++k) digits = digits && text[k] >= '0' && text[k] <= '9';
  if (!digits) {
    const bool negative = text.size() > 1 && text[0] == '-' &&
                          text.find_first_not_of("0123456789", 1) == std::string::npos;
    if (negative) throw usage(fmt::format("{} {}: must be a whole number >= {}", option, escaped(text, 40), low));
    throw usage(fmt::format("{} {}: not a whole number", option, excerpt(text)));
  }
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) throw usage(fmt::format("{} {}: too large", option, escaped(text, 40)));
  if (v < low)
    throw usage(option == "--row" ? fmt::format("{} {}: rows are numbered from 1", option, v)
                         : fmt::format("{} {}: must be a whole number >= {}", option, v, low));
  return v;
}

std::int64_t bounded(std::string_view option, const std::string& text, std::int64_t low, std::int64_t high) {
  const std::int64_t v = whole_number(option, text, low);
  if (v > high) throw usage(fmt::format("{} {}: at most {}", option, v, high));
  return v;
}

double tolerance(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size())
    throw usage(fmt::format("--tol {}: not a number", excerpt(text)));
  if (!std::isfinite(v) || !(v >= 0.0))
    throw usage(fmt::format("--tol {}: must be a finite number >= 0", escaped(text, 40)));
  return v;
}

std::string version_text() {
  return fmt::format("kzrv {} (libkzrv {})\n", KZRV_CLI_VERSION, kzrv_version_string());
}

void print(const std::string& text) {
  Sink sink("");
  sink.append(text);
  sink.commit();
}

struct Texts {
  std::string file, tol, threads, row, grid, points, format = "csv", on_error = "stop", method = "legacy", output;
};

int run(int argc, char** argv) {
  CLI::App app{"Equilibrium beliefs of the two-party belief model, solved with libkzrv.\n"
               "Input: CSV with a header naming the 14 quantities (msa mva maa mwa svva svaa svwa\n"
               "sawa swwa mcb mvb mwb svvb svwb) in any order, one parameter set a line; other\n"
               "columns are carried to the output.  Without FILE standard input is read (unless\n"
               "it is a terminal); '-' reads standard input; --example solves the built-in batch.",
               "kzrv"};
  app.set_version_flag("--version", version_text());
  Texts t;
  Options o;
  bool example = false, sensitivities = false;

  const auto common = [&](CLI::App* sub, bool threads) {
    sub->add_option("file", t.file, "CSV input ('-': standard input)");
    sub->add_flag("--example", example, "read the built-in example batch");
    sub->add_option("--format", t.format, "csv or json (JSON Lines, one object a set)");
    sub->add_option("-o,--output", t.output, "write to FILE (complete or not at all) instead of standard output");
    sub->add_option("--on-error", t.on_error,
                    "stop: the first bad row ends the run; skip: bad rows are written with their error");
    if (threads) sub->add_option("--threads", t.threads, "threads (0 = one per core; at most the cores)");
  };
  auto* solve = app.add_subcommand("solve", "Solve each set for its equilibrium belief x*");
  common(solve, true);
  solve->add_option("--tol", t.tol, "root finder tolerance, absolute and relative (1e-10)");
  solve->add_option("--method", t.method, "legacy or refined");
  solve->add_flag("--sensitivities", sensitivities, "add dx*, dpr*, dpa* by each quantity (refined method)");

  auto* equilibria = app.add_subcommand("equilibria", "List every equilibrium belief of each set");
  common(equilibria, true);
  equilibria->add_option("--row", t.row, "only this parameter set (1 = the first)");
  equilibria->add_option("--grid", t.grid, "intervals of the scan over [0, 1] (1000)");
  equilibria->add_option("--tol", t.tol, "root finder tolerance (1e-10)");
  equilibria->add_option("--method", t.method, "legacy or refined");
  equilibria->add_flag("--sensitivities", sensitivities, "add dx*, dpr*, dpa* of each root (refined method)");

  auto* check = app.add_subcommand("check", "Each set's validation code and its meaning");
  common(check, true);

  auto* residual = app.add_subcommand("residual", "The residual, pr and pa over beliefs in [0, 1] for one set");
  common(residual, false);
  residual->add_option("--row", t.row, "the parameter set (1 = the first)");
  residual->add_option("--points", t.points, "beliefs, evenly spaced from 0 to 1 (11)");

  app.add_subcommand("help", "Show this help, or a command's: kzrv help [COMMAND]");

  // The command comes first; name an unknown one plainly.
  if (argc < 2) throw usage(fmt::format("a command is required ({}); see 'kzrv help'", commands_list));
  const std::string_view first = argv[1];
  if (!first.empty() && first[0] != '-' && first != "solve" && first != "equilibria" && first != "check" &&
      first != "residual" && first != "help")
    throw usage(fmt::format("unknown command {} (the commands are {})", excerpt(first), commands_list));

  // kzrv help [COMMAND], before the parser would take COMMAND for a command to run.
  if (first == "help") {
    if (argc == 2) {
      print(app.help());
      return 0;
    }
    for (CLI::App* sub : {solve, equilibria, check, residual})
      if (argc == 3 && sub->get_name() == argv[2]) {
        print(sub->help("kzrv"));
        return 0;
      }
    if (argc > 3) throw usage("help: one command at most");
    throw usage(fmt::format("help: unknown command {} (the commands are {})", excerpt(argv[2]), commands_list));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    print(app.help());
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    print(app.help("", CLI::AppFormatMode::All));
    return 0;
  } catch (const CLI::Success&) {
    print(version_text());
    return 0;
  } catch (const CLI::ParseError& e) {
    throw usage(fmt::format("{}; see 'kzrv help'", escaped(e.what(), 300)));
  }
  if (app.get_subcommands().empty())
    throw usage(fmt::format("a command is required ({}); see 'kzrv help'", commands_list));

  CLI::App* sub = app.get_subcommands().front();
  o.file = t.file;
  o.file_given = sub->get_option("file")->count() > 0;
  o.example = example;
  o.output = t.output;
  if (sub->get_option("--output")->count() > 0 && t.output.empty())
    throw usage("the output file name (-o) is empty");
  if (t.format == "csv")
    o.format = Format::csv;
  else if (t.format == "json")
    o.format = Format::json;
  else
    throw usage(fmt::format("--format {}: csv or json", excerpt(t.format)));
  if (t.on_error == "stop" || t.on_error == "skip")
    o.skip_bad_rows = t.on_error == "skip";
  else
    throw usage(fmt::format("--on-error {}: stop or skip", excerpt(t.on_error)));
  if (t.method == "legacy")
    o.method = KZRV_METHOD_LEGACY;
  else if (t.method == "refined")
    o.method = KZRV_METHOD_REFINED;
  else
    throw usage(fmt::format("--method {}: legacy or refined", excerpt(t.method)));
  o.sensitivities = sensitivities;
  if (!t.tol.empty()) o.tol = tolerance(t.tol);
  if (!t.threads.empty()) o.threads = whole_number("--threads", t.threads, 0);
  if (!t.row.empty()) o.row = whole_number("--row", t.row, 1);
  if (!t.grid.empty()) o.grid = bounded("--grid", t.grid, 1, 100000000);
  if (!t.points.empty()) o.points = bounded("--points", t.points, 2, 1000000);

  if (sub == solve) return run_solve(o);
  if (sub == equilibria) return run_equilibria(o);
  if (sub == check) return run_check(o);
  return run_residual(o);
}

}  // namespace

int main(int argc, char** argv) {
  hold_closed_standard_descriptors();
  try {
    return run(argc, argv);
  } catch (const Failure& f) {
    note_to_stderr("kzrv: " + f.message + "\n");
    return f.status;
  } catch (const std::bad_alloc&) {
    note_to_stderr("kzrv: out of memory\n");
  } catch (const std::exception& e) {
    note_to_stderr(std::string("kzrv: ") + escaped(e.what()) + "\n");
  }
  return exit_failure;
}
