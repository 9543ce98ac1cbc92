#include "options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include "input/table.hpp"
#include "output/sink.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::string_view commands_list = "solve, equilibria, check, residual, branches, help";

// Bits of the commands an option belongs to.
constexpr unsigned solve_bit = 1, equilibria_bit = 2, check_bit = 4, residual_bit = 8, branches_bit = 16;
constexpr unsigned all_commands = 31, batch_commands = 7, solver_commands = 3;

kzrv_options library_defaults() {
  kzrv_options o;
  kzrv_default_options(&o);
  return o;
}

kzrv_branch_options branch_defaults() {
  kzrv_branch_options o;
  kzrv_default_branch_options(&o);
  return o;
}

// The certified scan's defaults; only asked of a kzrv that has it.
kzrv_certified_options certified_defaults() {
  kzrv_certified_options o{};
#ifdef KZRV_HAVE_CERTIFIED
  kzrv_certified_default_options(&o);
#endif
  return o;
}

std::string quantity_list() {
  std::string names;
  for (std::int32_t q = 0; kzrv_quantity_name(q) != nullptr; ++q) names += (q == 0 ? "" : " ") + std::string(kzrv_quantity_name(q));
  return names;
}

struct Flag {
  const char* names;  // as CLI11 takes them: "--tol", "-o,--output", "file" (positional)
  const char* value;  // the kind of value, shown in the help; nullptr for a switch
  const char* help;
  unsigned commands;
  std::string (*default_text)();  // the default, shown in the help; nullptr or "": none
};

const Flag flags[] = {
    {"file", "FILE", "CSV input ('-': standard input; none: standard input unless it is a terminal)",
     all_commands, nullptr},
    {"--example", nullptr, "read the built-in example batch instead", all_commands, nullptr},
    {"--format", "csv|json", "CSV, or JSON Lines (one object a row)", all_commands, [] { return std::string("csv"); }},
    {"-o,--output", "FILE", "write to FILE (complete or not at all) instead of standard output", all_commands, nullptr},
    {"--on-error", "stop|skip",
     "a bad field: stop the run, or write its row with its error in a note column and go on", all_commands,
     [] { return std::string("stop"); }},
    {"--threads", "INT", "threads (0: one per usable core; never more than the cores)", batch_commands,
     [] { return fmt::format("{}", library_defaults().threads); }},
    {"--tol", "FLOAT", "root finder tolerance, absolute and relative", solver_commands,
     [] { return fmt::format("{}", library_defaults().tol); }},
    {"--method", "legacy|refined", "how x* is computed", solver_commands,
     [] { return std::string(kzrv_method_name(library_defaults().method)); }},
    {"--sensitivities", nullptr, "add dx*, dpr*, dpa* by each quantity (refined method)", solver_commands, nullptr},
    {"--grid", "INT", "intervals of the scan over the beliefs", equilibria_bit,
     [] { return fmt::format("{}", library_defaults().grid); }},
    {"--certified", nullptr, "the certified scan instead: intervals that hold every root, in ball arithmetic",
     equilibria_bit, nullptr},
    {"--max-intervals", "INT", "intervals enclosed per set by the certified scan", equilibria_bit,
     [] { return certified_available() ? fmt::format("{}", certified_defaults().max_intervals) : std::string(); }},
    {"--max-seconds", "FLOAT", "wall time per set of the certified scan", equilibria_bit,
     [] { return certified_available() ? fmt::format("{}", certified_defaults().max_seconds) : std::string(); }},
    {"--quantity", "NAME", "the quantity that moves (one of the 14 input columns)", branches_bit, nullptr},
    {"--from", "FLOAT", "its first value", branches_bit, nullptr},
    {"--to", "FLOAT", "its last value", branches_bit, nullptr},
    {"--row", "INT", "only this parameter set (1: the first)", equilibria_bit | residual_bit, nullptr},
    {"--row", "INT", "the parameter set whose equilibria are followed (1: the first)", branches_bit,
     [] { return std::string("1"); }},
    {"--table", "points|folds|branches", "the table written: the points of the branches, the folds, or the branches",
     branches_bit, [] { return std::string("points"); }},
    {"--tol", "FLOAT", "each point's distance to the curve r = 0 in the plane of the unit range and x",
     branches_bit, [] { return fmt::format("{}", branch_defaults().tol); }},
    {"--max-step", "FLOAT", "the longest step in that plane", branches_bit,
     [] { return fmt::format("{}", branch_defaults().max_step); }},
    {"--max-points", "INT", "the steps of all branches together", branches_bit,
     [] { return fmt::format("{}", branch_defaults().max_points); }},
    {"--grid", "INT", "intervals of each scan over the beliefs", branches_bit,
     [] { return fmt::format("{}", branch_defaults().grid); }},
    {"--scans", "INT", "interior scans, evenly spaced, for equilibria no branch passed", branches_bit,
     [] { return fmt::format("{}", branch_defaults().scans); }},
    {"--points", "INT", "beliefs, evenly spaced from 0 to 1", residual_bit, [] { return std::string("11"); }},
    {"--progress", nullptr, "show progress on standard error when it is a terminal, even with the output there",
     all_commands, nullptr},
    {"--no-progress", nullptr, "never show progress (by default it is shown when standard error is a terminal "
                               "and the output is not)", all_commands, nullptr},
};

// What the command line gave, as text: the options given, by table entry.
struct Given {
  Command command;
  std::map<std::string_view, std::string> texts;  // by the option's long name
  std::map<std::string_view, bool> switches;
  bool has(std::string_view name) const { return texts.count(name) > 0; }
  bool on(std::string_view name) const {
    const auto i = switches.find(name);
    return i != switches.end() && i->second;
  }
};

std::string_view long_name(const Flag& f) {
  const std::string_view n = f.names;
  const std::size_t comma = n.rfind(',');
  return comma == std::string_view::npos ? n : n.substr(comma + 1);
}

Failure usage(std::string message) { return Failure{std::move(message), exit_usage}; }

// A whole number from an option's text; its range is the caller's rule.
std::int64_t whole_number(std::string_view option, const std::string& text) {
  std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  bool digits = i < text.size();
  for (std::size_t k = i; k < text.size(); ++k) digits = digits && text[k] >= '0' && text[k] <= '9';
  if (!digits) throw usage(fmt::format("{} {}: not a whole number", option, excerpt(text)));
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) throw usage(fmt::format("{} {}: too large", option, escaped(text, 40)));
  return v;
}

std::int32_t small_number(std::string_view option, const std::string& text) {
  const std::int64_t v = whole_number(option, text);
  if (v > INT32_MAX || v < INT32_MIN) throw usage(fmt::format("{} {}: too large", option, escaped(text, 40)));
  return static_cast<std::int32_t>(v);
}

// A real number from an option's text, in the syntax of the input's fields
// (read_number), so that a value means the same on the command line as in
// a file; an empty text, a missing value in a field, is no number here.
double real_number(std::string_view option, const std::string& text) {
  double v = 0.0;
  if (text.empty() || !read_number(text, v))
    throw usage(fmt::format("{} {}: not a number", option, excerpt(text)));
  return v;
}

// kzrv_branches asked whether it takes these arguments, on a set of NaNs
// (which, the arguments taken, it answers with a validation code before
// any work).
bool branches_refuse(std::int32_t quantity, double from, double to, const kzrv_branch_options& o) {
  double nans[n_quantities];
  for (double& v : nans) v = std::numeric_limits<double>::quiet_NaN();
  std::int64_t counts[3];
  return kzrv_branches(nans, nullptr, quantity, from, to, &o, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr,
                       nullptr, counts) == KZRV_ERROR_ARGUMENT;
}

// The options of kzrv branches.  The library judges the range and the
// options; the one it refuses is found by asking about each alone.
void resolve_branches(const Given& g, Options& o) {
  if (!g.has("--quantity") || !g.has("--from") || !g.has("--to"))
    throw usage("branches: give --quantity, --from and --to");
  const std::string& q = g.texts.at("--quantity");
  for (std::int32_t k = 0; kzrv_quantity_name(k) != nullptr; ++k)
    if (q == kzrv_quantity_name(k)) o.quantity = k;
  if (o.quantity < 0)
    throw usage(fmt::format("--quantity {}: not a quantity (the quantities: {})", excerpt(q), quantity_list()));
  o.from = real_number("--from", g.texts.at("--from"));
  o.to = real_number("--to", g.texts.at("--to"));
  o.branch = branch_defaults();
  if (g.has("--tol")) o.branch.tol = real_number("--tol", g.texts.at("--tol"));
  if (g.has("--max-step")) o.branch.max_step = real_number("--max-step", g.texts.at("--max-step"));
  if (g.has("--max-points")) o.branch.max_points = whole_number("--max-points", g.texts.at("--max-points"));
  if (g.has("--grid")) o.branch.grid = whole_number("--grid", g.texts.at("--grid"));
  if (g.has("--scans")) o.branch.scans = whole_number("--scans", g.texts.at("--scans"));
  if (g.has("--table")) {
    const std::string& t = g.texts.at("--table");
    if (t == "points")
      o.table = BranchTable::points;
    else if (t == "folds")
      o.table = BranchTable::folds;
    else if (t == "branches")
      o.table = BranchTable::branches;
    else
      throw usage(fmt::format("--table {}: points, folds or branches", excerpt(t)));
  }
  const kzrv_branch_options defaults = branch_defaults();
  if (branches_refuse(o.quantity, o.from, o.to, defaults))
    throw usage(fmt::format("--from {} --to {}: libkzrv refuses this range", g.texts.at("--from"), g.texts.at("--to")));
  const struct {
    const char* option;
    void (*set)(kzrv_branch_options&, const kzrv_branch_options&);
  } fields[] = {
      {"--tol", [](kzrv_branch_options& d, const kzrv_branch_options& s) { d.tol = s.tol; }},
      {"--max-step", [](kzrv_branch_options& d, const kzrv_branch_options& s) { d.max_step = s.max_step; }},
      {"--max-points", [](kzrv_branch_options& d, const kzrv_branch_options& s) { d.max_points = s.max_points; }},
      {"--grid", [](kzrv_branch_options& d, const kzrv_branch_options& s) { d.grid = s.grid; }},
      {"--scans", [](kzrv_branch_options& d, const kzrv_branch_options& s) { d.scans = s.scans; }},
  };
  for (const auto& f : fields) {
    kzrv_branch_options one = defaults;
    f.set(one, o.branch);
    if (branches_refuse(o.quantity, o.from, o.to, one))
      throw usage(fmt::format("{} {}: libkzrv refuses this value", f.option, escaped(g.texts.at(f.option), 40)));
  }
  if (branches_refuse(o.quantity, o.from, o.to, o.branch)) throw usage("libkzrv refuses these branch options together");
}

// The options of equilibria --certified.
void resolve_certified(const Given& g, Options& o) {
  o.certified = g.on("--certified");
  if (!o.certified) {
    for (const char* name : {"--max-intervals", "--max-seconds"})
      if (g.has(name)) throw usage(fmt::format("{} is an option of --certified", name));
    return;
  }
  if (!certified_available())
    throw usage("--certified: this kzrv was built without the certified scan (it needs Arb)");
  for (const char* name : {"--method", "--sensitivities", "--tol", "--grid"})
    if (g.has(name) || g.on(name)) throw usage(fmt::format("{} is not an option of the certified scan", name));
  o.certified_options = certified_defaults();
  if (g.has("--max-intervals"))
    o.certified_options.max_intervals = whole_number("--max-intervals", g.texts.at("--max-intervals"));
  if (g.has("--max-seconds"))
    o.certified_options.max_seconds = real_number("--max-seconds", g.texts.at("--max-seconds"));
#ifdef KZRV_HAVE_CERTIFIED
  // The library judges the options: each asked alone, on no sets.
  const auto refused = [](const kzrv_certified_options& c) {
    return kzrv_equilibria_certified(0, nullptr, nullptr, &c, 0, nullptr, nullptr, nullptr) == KZRV_ERROR_ARGUMENT;
  };
  for (const char* name : {"--max-intervals", "--max-seconds"}) {
    kzrv_certified_options one = certified_defaults();
    if (name[6] == 'i')
      one.max_intervals = o.certified_options.max_intervals;
    else
      one.max_seconds = o.certified_options.max_seconds;
    if (g.has(name) && refused(one))
      throw usage(fmt::format("{} {}: libkzrv_certified refuses this value", name, escaped(g.texts.at(name), 40)));
  }
#endif
}

// Every rule between the options, and the texts made values.
Options resolve(const Given& g) {
  Options o;
  o.command = g.command;
  o.library = library_defaults();
  o.file_given = g.has("file");
  if (o.file_given) o.file = g.texts.at("file");
  o.example = g.on("--example");
  if (o.example && o.file_given) throw usage("give a FILE or --example, not both");
  if (g.has("--output")) {
    o.output = g.texts.at("--output");
    if (o.output.empty()) throw usage("the output file name (-o) is empty");
  }
  if (g.has("--format")) {
    const std::string& f = g.texts.at("--format");
    if (f == "csv")
      o.format = Format::csv;
    else if (f == "json")
      o.format = Format::json;
    else
      throw usage(fmt::format("--format {}: csv or json", excerpt(f)));
  }
  if (g.has("--on-error")) {
    const std::string& e = g.texts.at("--on-error");
    if (e != "stop" && e != "skip") throw usage(fmt::format("--on-error {}: stop or skip", excerpt(e)));
    o.skip_bad_rows = e == "skip";
  }
  if (o.command == Command::branches) {
    resolve_branches(g, o);
    o.row = 1;
  } else {
    if (g.has("--tol")) o.library.tol = real_number("--tol", g.texts.at("--tol"));
    if (g.has("--grid")) o.library.grid = whole_number("--grid", g.texts.at("--grid"));
  }
  if (o.command == Command::equilibria) resolve_certified(g, o);
  if (g.has("--threads")) o.library.threads = small_number("--threads", g.texts.at("--threads"));
  if (g.has("--method")) {
    const std::string& m = g.texts.at("--method");
    o.library.method = -1;  // no method: the library names the choices
    for (std::int32_t k = 0; kzrv_method_name(k) != nullptr; ++k)
      if (m == kzrv_method_name(k)) o.library.method = k;
  }
  o.sensitivities = g.on("--sensitivities");
  // The library's rules, in its words, after the option they are about.
  if (const char* problem = kzrv_options_problem(&o.library, o.sensitivities ? 1 : 0)) {
    const std::string_view p = problem;
    throw usage(fmt::format("--{}: {}", p.substr(0, p.find(' ')), p));
  }
  if (g.has("--row")) {
    o.row = whole_number("--row", g.texts.at("--row"));
    if (o.row < 1) throw usage(fmt::format("--row {}: rows are numbered from 1", o.row));
  }
  if (g.has("--points")) {
    o.points = whole_number("--points", g.texts.at("--points"));
    if (o.points < 2 || o.points > 1000000)
      throw usage(fmt::format("--points {}: from 2 to 1000000", o.points));
  }
  if (g.on("--progress") && g.on("--no-progress")) throw usage("give --progress or --no-progress, not both");
  o.progress = g.on("--progress") ? Progress::on : g.on("--no-progress") ? Progress::off : Progress::automatic;
  return o;
}

std::string version_text() {
  return fmt::format("kzrv {} (libkzrv {})\n", KZRV_CLI_VERSION, kzrv_version_string());
}

void print(const std::string& text) {
  Sink sink("");
  sink.write(text, {});
}

struct Subcommand {
  const char* name;
  Command command;
  unsigned bit;
  const char* help;
};

const Subcommand subcommands[] = {
    {"solve", Command::solve, solve_bit, "Solve each set for its equilibrium belief x*"},
    {"equilibria", Command::equilibria, equilibria_bit, "List every equilibrium belief of each set, one row a root"},
    {"check", Command::check, check_bit, "Each set's validation code and its meaning"},
    {"residual", Command::residual, residual_bit, "The residual, pr and pa over beliefs in [0, 1] for one set"},
    {"branches", Command::branches, branches_bit,
     "Follow every equilibrium of one set as one quantity moves, through its folds"},
};

}  // namespace

bool certified_available() {
#ifdef KZRV_HAVE_CERTIFIED
  return true;
#else
  return false;
#endif
}

std::optional<Options> parse_command_line(int argc, char** argv) {
  CLI::App app{"Equilibrium beliefs of the two-party belief model, solved with libkzrv.\n"
               "Input: CSV with a header naming the 14 quantities (msa mva maa mwa svva svaa svwa\n"
               "sawa swwa mcb mvb mwb svvb svwb) in any order, one parameter set a line; other\n"
               "columns are carried to the output.  Empty, NA, NaN and infinite values make a set\n"
               "invalid (code -9); text that is not a number is a bad field (--on-error).",
               "kzrv"};
  app.set_version_flag("--version", version_text());
  // Each option's text lands here, by table entry.
  std::vector<std::string> texts(std::size(flags));
  std::vector<bool> switches(std::size(flags));
  std::vector<CLI::App*> subs;
  for (const Subcommand& s : subcommands) {
    CLI::App* sub = app.add_subcommand(s.name, s.help);
    for (std::size_t k = 0; k < std::size(flags); ++k) {
      const Flag& f = flags[k];
      if ((f.commands & s.bit) == 0) continue;
      std::string help = f.help;
      const std::string default_text = f.default_text ? f.default_text() : std::string();
      if (!default_text.empty()) help += " (default " + default_text + ")";
      if (f.value == nullptr) {
        sub->add_flag_callback(f.names, [&switches, k] { switches[k] = true; }, help);
      } else {
        CLI::Option* opt = sub->add_option(f.names, texts[k], help);
        opt->type_name(f.value);
      }
    }
    subs.push_back(sub);
  }
  app.add_subcommand("help", "Show this help, or a command's: kzrv help [COMMAND]");

  // The command comes first; name an unknown one plainly.
  if (argc < 2) throw usage(fmt::format("a command is required ({}); see 'kzrv help'", commands_list));
  const std::string_view first = argv[1];
  bool known = first == "help";
  for (const Subcommand& s : subcommands) known = known || first == s.name;
  if (!first.empty() && first[0] != '-' && !known)
    throw usage(fmt::format("unknown command {} (the commands are {})", excerpt(first), commands_list));

  // kzrv help [COMMAND], before the parser would take COMMAND for a command to run.
  if (first == "help") {
    if (argc == 2) {
      print(app.help());
      return std::nullopt;
    }
    if (argc > 3) throw usage("help: one command at most");
    for (CLI::App* sub : subs)
      if (sub->get_name() == argv[2]) {
        print(sub->help("kzrv"));
        return std::nullopt;
      }
    throw usage(fmt::format("help: unknown command {} (the commands are {})", excerpt(argv[2]), commands_list));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    for (CLI::App* sub : subs)
      if (sub->parsed()) {
        print(sub->help("kzrv"));
        return std::nullopt;
      }
    print(app.help());
    return std::nullopt;
  } catch (const CLI::CallForAllHelp&) {
    print(app.help("", CLI::AppFormatMode::All));
    return std::nullopt;
  } catch (const CLI::Success&) {
    print(version_text());
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    throw usage(fmt::format("{}; see 'kzrv help'", escaped(e.what(), 300)));
  }
  if (app.get_subcommands().empty())
    throw usage(fmt::format("a command is required ({}); see 'kzrv help'", commands_list));

  Given g;
  CLI::App* sub = app.get_subcommands().front();
  unsigned bit = 0;
  for (std::size_t s = 0; s < subs.size(); ++s)
    if (subs[s] == sub) {
      g.command = subcommands[s].command;
      bit = subcommands[s].bit;
    }
  for (std::size_t k = 0; k < std::size(flags); ++k) {
    if ((flags[k].commands & bit) == 0) continue;  // an option of the same name may be another command's
    const std::string_view name = long_name(flags[k]);
    if (flags[k].value == nullptr) {
      g.switches[name] = switches[k];
    } else if (CLI::Option* opt = sub->get_option_no_throw(std::string(name)); opt && opt->count() > 0) {
      g.texts[name] = texts[k];
    }
  }
  return resolve(g);
}

}  // namespace kzrv_cli
