#include "options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/commands.hpp"
#include "input/table.hpp"
#include "output/sink.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::string_view commands_list = "solve, equilibria, check, residual, branches, map, help";

// The commands an option belongs to, by name.
struct Commands {
  bool solve = false, equilibria = false, check = false, residual = false, branches = false, map = false;

  bool has(Command c) const {
    return (c == Command::solve && solve) || (c == Command::equilibria && equilibria) ||
           (c == Command::check && check) || (c == Command::residual && residual) ||
           (c == Command::branches && branches) || (c == Command::map && map);
  }
};

constexpr Commands every_command{.solve = true, .equilibria = true, .check = true, .residual = true,
                                 .branches = true, .map = true};
constexpr Commands batch_commands{.solve = true, .equilibria = true, .check = true};
constexpr Commands solver_commands{.solve = true, .equilibria = true};
constexpr Commands solve_only{.solve = true};
constexpr Commands equilibria_only{.equilibria = true};
constexpr Commands branches_only{.branches = true};
constexpr Commands map_only{.map = true};

// Asked of the library each time, so the defaults in the help and those resolve() starts from come
// from one source.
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

kzrv_map_options map_defaults() {
  kzrv_map_options o;
  kzrv_default_map_options(&o);
  return o;
}

// The certified scan's defaults; only asked of a kzrv that has it.
kzrv_certified_options certified_defaults() {
  // The braces zero the struct, so a build without the certified scan returns zeros and not
  // indeterminate values.
  kzrv_certified_options o{};
#ifdef KZRV_HAVE_CERTIFIED
  kzrv_certified_default_options(&o);
#endif
  return o;
}

// Walks the library's indexes from 0 until it returns a null name, and puts a space before each
// name but the first.
std::string quantity_list() {
  std::string names;
  for (std::int32_t q = 0; kzrv_quantity_name(q) != nullptr; ++q) names += (q == 0 ? "" : " ") + std::string(kzrv_quantity_name(q));
  return names;
}

// The kind of an option's value: none (a switch), a text, a real number, a
// whole number, or an axis (a quantity's name and two real numbers), read
// by the one reader of its kind before the option applies it.
enum class Kind { none, text, real, whole, axis };

// An option's value as its function receives it.
struct Value {
  std::string_view option;  // its long name, for the messages
  const std::string& text;  // as given (an axis: its words joined by spaces)
  double real;              // Kind::real
  std::int64_t whole;       // Kind::whole
  Axis axis;                // Kind::axis
};

// One option, whole: its names, its value's kind and name in the help, the
// help, the commands that take it, its default (from the library), the
// function that applies it to the options of the run, the library's name
// of the field it sets (whose refusal words begin with it; which scan of
// `kzrv equilibria` takes it is the library's rule), and whether its
// command needs it.
struct Flag {
  const char* names;  // as CLI11 takes them: "--tol", "-o,--output", "file" (positional)
  Kind kind;
  const char* value;  // the value's name in the help ("FLOAT", "csv|json"); nullptr for a switch
  const char* help;
  Commands commands;
  std::string (*default_text)();  // nullptr or "": no default shown
  void (*apply)(Options& o, const Value& v);
  const char* field = nullptr;
  bool required = false;
};

std::string none() { return {}; }
template <class T>
std::string shown(T v) {
  return fmt::format("{}", v);
}

// Builds the Failure without throwing it, so that call sites read "throw usage(...)" and the
// compiler sees that control ends there.
Failure usage(std::string message) { return Failure{std::move(message), exit_usage}; }

// A whole number from an option's text; its range is the caller's rule.
std::int64_t whole_number(std::string_view option, const std::string& text) {
  // Steps over one sign. For an empty text or a lone "+", i then equals the size, so digits starts
  // out false and the text is refused.
  std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  bool digits = i < text.size();
  // strtoll alone would skip leading blanks and stop quietly at the x of "12x". Checking each
  // character first is why its end pointer is not needed below.
  for (std::size_t k = i; k < text.size(); ++k) digits = digits && text[k] >= '0' && text[k] <= '9';
  if (!digits) throw usage(fmt::format("{} {}: not a whole number", option, excerpt(text)));
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would be
  // taken for a failure of this call.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) throw usage(fmt::format("{} {}: too large", option, escaped(text, 40)));
  return v;
}

// Checks the range before narrowing: 3000000000 fits 64 bits but exceeds INT32_MAX (2147483647),
// so it is refused and not wrapped to a negative number.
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

// A quantity by its name, or a failure that lists the quantities.
std::int32_t quantity_named(std::string_view option, const std::string& text) {
  for (std::int32_t k = 0; kzrv_quantity_name(k) != nullptr; ++k)
    if (text == kzrv_quantity_name(k)) return k;
  throw usage(fmt::format("{} {}: not a quantity (the quantities: {})", option, excerpt(text), quantity_list()));
}

// An axis from its three words: a quantity's name and the two ends of its
// range (the range's rules are the library's).
Axis axis_of(std::string_view option, const std::vector<std::string>& words) {
  if (words.size() != 3) throw usage(fmt::format("{}: give a quantity and two numbers, as {} mcb -1 3", option, option));
  return Axis{quantity_named(option, words[0]), real_number(option, words[1]), real_number(option, words[2])};
}

// The value of an option that names one of its choices ("csv", "json"),
// or a failure that lists them ("--format 'x': csv or json").
template <class T, std::size_t N>
T choice(const Value& v, const std::pair<const char*, T> (&choices)[N]) {
  std::string names;
  for (std::size_t k = 0; k < N; ++k) {
    if (v.text == choices[k].first) return choices[k].second;
    names += fmt::format("{}{}", k == 0 ? "" : k + 1 == N ? " or " : ", ", choices[k].first);
  }
  throw usage(fmt::format("{} {}: {}", v.option, excerpt(v.text), names));
}

// --certified, in a kzrv linked with libkzrv_certified.
void set_certified(Options& o) {
  if (!certified_available())
    throw usage("--certified: this kzrv was built without the certified scan (it needs Arb)");
  o.certified = true;
}

void set_row(Options& o, const Value& v) {
  if (v.whole < 1) throw usage(fmt::format("--row {}: rows are numbered from 1", v.whole));
  o.row = v.whole;
}

void set_progress(Options& o, Progress p) {
  if (o.progress != Progress::automatic && o.progress != p)
    throw usage("give --progress or --no-progress, not both");
  o.progress = p;
}

const Flag flags[] = {
    {"file", Kind::text, "FILE",
     "CSV input ('-': standard input; none: standard input unless it is a terminal)", every_command, nullptr,
     [](Options& o, const Value& v) {
       o.file = v.text;
       o.file_given = true;
     }},
    {"--example", Kind::none, nullptr, "read the built-in example batch instead", every_command, nullptr,
     [](Options& o, const Value&) { o.example = true; }},
    {"--format", Kind::text, "csv|json", "CSV, or JSON Lines (one object a row)", every_command,
     [] { return std::string("csv"); },
     [](Options& o, const Value& v) {
       static constexpr std::pair<const char*, Format> formats[] = {{"csv", Format::csv}, {"json", Format::json}};
       o.format = choice(v, formats);
     }},
    {"-o,--output", Kind::text, "FILE", "write to FILE (complete or not at all) instead of standard output",
     every_command, nullptr,
     [](Options& o, const Value& v) {
       if (v.text.empty()) throw usage("the output file name (-o) is empty");
       o.output = v.text;
     }},
    {"--on-error", Kind::text, "stop|skip",
     "a bad field: stop the run, or write its row with its error in a note column and go on", every_command,
     [] { return std::string("stop"); },
     [](Options& o, const Value& v) {
       static constexpr std::pair<const char*, bool> skips[] = {{"stop", false}, {"skip", true}};
       o.skip_bad_rows = choice(v, skips);
     }},
    {"--threads", Kind::text, "INT", "threads (0: one per usable core; never more than the cores)", batch_commands,
     [] { return shown(library_defaults().threads); },
     [](Options& o, const Value& v) { o.library.threads = small_number(v.option, v.text); }, "threads"},
    {"--tol", Kind::real, "FLOAT", "root finder tolerance, absolute and relative", solver_commands,
     [] { return shown(library_defaults().tol); }, [](Options& o, const Value& v) { o.library.tol = v.real; },
     "tol"},
    {"--method", Kind::text, "legacy|refined", "how x* (residual: r) is computed",
     Commands{.solve = true, .equilibria = true, .residual = true},
     [] { return std::string(kzrv_method_name(library_defaults().method)); },
     [](Options& o, const Value& v) {
       o.library.method = -1;  // no method: the library names the choices
       for (std::int32_t k = 0; kzrv_method_name(k) != nullptr; ++k)
         if (v.text == kzrv_method_name(k)) o.library.method = k;
     },
     "method"},
    {"--select", Kind::text, "lowest|highest|follow|bracket",
     "which equilibrium of a set with several (follow: from the start set and x* each row carries in the "
     "columns start_<quantity> and start_x)",
     solve_only, [] { return std::string(kzrv_selection_name(library_defaults().select)); },
     [](Options& o, const Value& v) {
       o.library.select = -1;  // no rule: the library names the choices
       for (std::int32_t k = 0; kzrv_selection_name(k) != nullptr; ++k)
         if (v.text == kzrv_selection_name(k)) o.library.select = k;
     },
     "select"},
    {"--sensitivities", Kind::none, nullptr, "add dx*, dpr*, dpa* by each quantity (refined method)",
     solver_commands, nullptr, [](Options& o, const Value&) { o.sensitivities = true; }, "sensitivities"},
    {"--grid", Kind::whole, "INT", "intervals of the scan over the beliefs", equilibria_only,
     [] { return shown(library_defaults().grid); }, [](Options& o, const Value& v) { o.library.grid = v.whole; },
     "grid"},
    {"--certified", Kind::none, nullptr,
     "the certified scan instead: intervals that hold every root, in ball arithmetic", equilibria_only, nullptr,
     [](Options& o, const Value&) { set_certified(o); }},
    {"--max-intervals", Kind::whole, "INT", "intervals enclosed per set by the certified scan", equilibria_only,
     [] { return certified_available() ? shown(certified_defaults().max_intervals) : none(); },
     [](Options& o, const Value& v) { o.certified_options.max_intervals = v.whole; }, "max_intervals"},
    {"--max-evaluations", Kind::whole, "INT",
     "the certified scan's work per set: its integrands' evaluations, by precision", equilibria_only,
     [] { return certified_available() ? shown(certified_defaults().max_evaluations) : none(); },
     [](Options& o, const Value& v) { o.certified_options.max_evaluations = v.whole; }, "max_evaluations"},
    {"--max-seconds", Kind::real, "FLOAT", "time limit per set of the certified scan, 0 for none", equilibria_only,
     [] { return certified_available() ? shown(certified_defaults().max_seconds) : none(); },
     [](Options& o, const Value& v) { o.certified_options.max_seconds = v.real; }, "max_seconds"},
    {"--quantity", Kind::text, "NAME", "the quantity that moves (one of the 14 input columns)", branches_only,
     nullptr, [](Options& o, const Value& v) { o.quantity = quantity_named(v.option, v.text); },
     "quantity", true},
    {"--start", Kind::real, "FLOAT", "its first value", branches_only, nullptr,
     [](Options& o, const Value& v) { o.start = v.real; }, "start", true},
    {"--stop", Kind::real, "FLOAT", "its last value", branches_only, nullptr,
     [](Options& o, const Value& v) { o.stop = v.real; }, "stop", true},
    {"--row", Kind::whole, "INT", "only this parameter set (1: the first)",
     Commands{.equilibria = true, .residual = true}, nullptr, set_row},
    {"--row", Kind::whole, "INT", "the parameter set whose equilibria are followed (1: the first)", branches_only,
     [] { return std::string("1"); }, set_row},
    {"--table", Kind::text, "points|folds|branches",
     "the table written: the points of the branches, the folds, or the branches", branches_only,
     [] { return std::string("points"); },
     [](Options& o, const Value& v) {
       static constexpr std::pair<const char*, BranchTable> tables[] = {
           {"points", BranchTable::points}, {"folds", BranchTable::folds}, {"branches", BranchTable::branches}};
       o.table = choice(v, tables);
     }},
    {"--tol", Kind::real, "FLOAT", "each point's distance to the curve r = 0 in the plane of the range's scale and x (libkzrv's kzrv_branch_options)",
     branches_only, [] { return shown(branch_defaults().tol); },
     [](Options& o, const Value& v) { o.branch.tol = v.real; }, "tol"},
    {"--max-step", Kind::real, "FLOAT", "the longest step in that plane", branches_only,
     [] { return shown(branch_defaults().max_step); },
     [](Options& o, const Value& v) { o.branch.max_step = v.real; }, "max_step"},
    {"--max-points", Kind::whole, "INT", "the steps of all branches together", branches_only,
     [] { return shown(branch_defaults().max_points); },
     [](Options& o, const Value& v) { o.branch.max_points = v.whole; }, "max_points"},
    {"--grid", Kind::whole, "INT", "intervals of each scan over the beliefs", branches_only,
     [] { return shown(branch_defaults().grid); }, [](Options& o, const Value& v) { o.branch.grid = v.whole; },
     "grid"},
    {"--scans", Kind::whole, "INT", "interior scans, evenly spaced, for equilibria no branch passed", branches_only,
     [] { return shown(branch_defaults().scans); }, [](Options& o, const Value& v) { o.branch.scans = v.whole; },
     "scans"},
    {"--x", Kind::axis, "NAME START STOP", "the quantity across the map (theta1) and its range", map_only, nullptr,
     [](Options& o, const Value& v) { o.x = v.axis; }, nullptr, true},
    {"--y", Kind::axis, "NAME START STOP", "the quantity up the map (theta2) and its range", map_only, nullptr,
     [](Options& o, const Value& v) { o.y = v.axis; }, nullptr, true},
    {"--row", Kind::whole, "INT", "the parameter set mapped (1: the first)", map_only,
     [] { return std::string("1"); }, set_row},
    {"--table", Kind::text, "points|cusps|curves|regions",
     "the table written: the fold curves' points, the cusps, the curves, or the region grid's cells",
     map_only, [] { return std::string("points"); },
     [](Options& o, const Value& v) {
       static constexpr std::pair<const char*, MapTable> tables[] = {{"points", MapTable::points},
                                                                     {"cusps", MapTable::cusps},
                                                                     {"curves", MapTable::curves},
                                                                     {"regions", MapTable::regions}};
       o.map_table = choice(v, tables);
     }},
    {"--tol", Kind::real, "FLOAT", "Newton tolerance of each fold point, in the unit square and x", map_only,
     [] { return shown(map_defaults().tol); }, [](Options& o, const Value& v) { o.map.tol = v.real; }, "tol"},
    {"--max-step", Kind::real, "FLOAT", "the longest continuation step there", map_only,
     [] { return shown(map_defaults().max_step); }, [](Options& o, const Value& v) { o.map.max_step = v.real; },
     "max_step"},
    {"--max-points", Kind::whole, "INT", "the points of all fold curves together", map_only,
     [] { return shown(map_defaults().max_points); },
     [](Options& o, const Value& v) { o.map.max_points = v.whole; }, "max_points"},
    {"--lines", Kind::whole, "INT", "interior lines of each direction searched for folds", map_only,
     [] { return shown(map_defaults().lines); }, [](Options& o, const Value& v) { o.map.lines = v.whole; },
     "lines"},
    {"--cells", Kind::whole, "INT", "cells of the region grid along each axis", map_only,
     [] { return shown(map_defaults().cells); }, [](Options& o, const Value& v) { o.map.cells = v.whole; },
     "cells"},
    {"--grid", Kind::whole, "INT", "intervals of the line searches' scans over the beliefs", map_only,
     [] { return shown(map_defaults().grid); }, [](Options& o, const Value& v) { o.map.grid = v.whole; }, "grid"},
    {"--points", Kind::whole, "INT", "beliefs, evenly spaced from 0 to 1", Commands{.residual = true},
     [] { return shown(Options{}.points); },
     [](Options& o, const Value& v) {
       if (v.whole < 2 || v.whole > 1000000) throw usage(fmt::format("--points {}: from 2 to 1000000", v.whole));
       o.points = v.whole;
     }},
    {"--progress", Kind::none, nullptr,
     "show progress on standard error when it is a terminal, even with the output there", every_command, nullptr,
     [](Options& o, const Value&) { set_progress(o, Progress::on); }},
    {"--no-progress", Kind::none, nullptr,
     "never show progress (by default it is shown when standard error is a terminal and the output is not)",
     every_command, nullptr, [](Options& o, const Value&) { set_progress(o, Progress::off); }},
};

// Takes what follows the last comma, so the long form has to come last in an entry: "-o,--output"
// gives "--output", while "file" has no comma and is returned whole.
std::string_view long_name(const Flag& f) {
  const std::string_view n = f.names;
  const std::size_t comma = n.rfind(',');
  return comma == std::string_view::npos ? n : n.substr(comma + 1);
}

// The options of a command before any is given: the library's defaults.
Options defaults_of(Command command) {
  Options o;
  o.command = command;
  o.library = library_defaults();
  o.branch = branch_defaults();
  o.map = map_defaults();
  o.certified_options = certified_defaults();
  if (command == Command::branches || command == Command::map) o.row = 1;
  return o;
}

// A library's refusal, after the option of the command whose field it is
// about ("--max-step: max_step must be in (0, 1]"); words about no one
// option ("options: unknown size") stand alone.
[[noreturn]] void refused(Command command, std::string_view problem) {
  const std::string_view field = problem.substr(0, problem.find(' '));
  for (const Flag& f : flags)
    if (f.commands.has(command) && f.field != nullptr && field == f.field)
      throw usage(fmt::format("{}: {}", long_name(f), problem));
  throw usage(std::string(problem));
}

// The rules between the options, once every option given has applied
// itself, and the library's rules, in its words.
void check(const Options& o, const std::vector<const Flag*>& given, std::string_view command) {
  if (o.example && o.file_given) throw usage("give a FILE or --example, not both");
  if (o.command == Command::equilibria)
    for (const Flag* f : given)
      if (f->field != nullptr)
        if (const char* problem = kzrv_scan_option_problem(o.certified ? 1 : 0, f->field))
          refused(o.command, problem);
  // The options a command needs, named together when one is missing.
  std::vector<std::string_view> needed;
  bool missing = false;
  for (const Flag& f : flags)
    if (f.required && f.commands.has(o.command)) {
      needed.push_back(long_name(f));
      missing = missing || std::find(given.begin(), given.end(), &f) == given.end();
    }
  if (missing) {
    std::string names;
    for (std::size_t k = 0; k < needed.size(); ++k)
      names += fmt::format("{}{}", k == 0 ? "" : k + 1 == needed.size() ? " and " : ", ", needed[k]);
    throw usage(fmt::format("{}: give {}", command, names));
  }
  if (const char* problem = kzrv_options_problem(&o.library, o.sensitivities ? 1 : 0))
    refused(o.command, problem);
  if (o.command == Command::branches)
    if (const char* problem = kzrv_branch_options_problem(&o.branch, o.quantity, o.start, o.stop))
      refused(o.command, problem);
  if (o.command == Command::map)
    if (const char* problem =
            kzrv_map_options_problem(&o.map, o.x.quantity, o.x.from, o.x.to, o.y.quantity, o.y.from, o.y.to))
      refused(o.command, problem);
#ifdef KZRV_HAVE_CERTIFIED
  if (o.certified)
    if (const char* problem = kzrv_certified_options_problem(&o.certified_options)) refused(o.command, problem);
#endif
}

// Used both for the CLI11 version flag and for the text printed when that flag ends the parse.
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
  const char* help;
};

const Subcommand subcommands[] = {
    {"solve", Command::solve, "Solve each set for its equilibrium belief x*"},
    {"equilibria", Command::equilibria, "List every equilibrium belief of each set, one row a root"},
    {"check", Command::check, "Each set's validation code and its meaning"},
    {"residual", Command::residual, "The residual, pr and pa over beliefs in [0, 1] for one set"},
    {"branches", Command::branches, "Follow every equilibrium of one set as one quantity moves, through its folds"},
    {"map", Command::map, "The fold curves, cusps and regions by number of equilibria of one set in a plane of two quantities"},
};

// An option the command does not take, named before the parser would
// name the words after it ("--tolerance: not an option of solve"); the
// value of an option that takes one is skipped, whatever it looks like.
void refuse_unknown_options(Command command, std::string_view name, int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return;  // the rest are operands
    if (arg.size() < 3 || arg.substr(0, 2) != "--") {
      continue;
    }
    const std::string_view option = arg.substr(0, arg.find('='));
    if (option == "--help" || option == "--help-all") continue;
    const Flag* known = nullptr;
    for (const Flag& f : flags)
      if (f.commands.has(command) && long_name(f) == option) known = &f;
    if (known == nullptr)
      throw usage(fmt::format("{}: not an option of {} (see 'kzrv help {}')", excerpt(option), name, name));
    if (known->kind != Kind::none && option.size() == arg.size()) ++i;
  }
}

}  // namespace

std::vector<CommandDoc> command_docs() {
  std::vector<CommandDoc> out;
  for (const Subcommand& s : subcommands) {
    CommandDoc doc{s.command, s.name, s.help, {}};
    for (const Flag& f : flags) {
      if (!f.commands.has(s.command)) continue;
      std::string names = f.names, help = f.help;
      if (const std::size_t comma = names.find(','); comma != std::string::npos)
        names = names.substr(0, comma) + ", " + names.substr(comma + 1);
      if (names == "file") names = "FILE";
      const std::string default_text = f.default_text ? f.default_text() : std::string();
      if (!default_text.empty()) help += " (default " + default_text + ")";
      doc.options.push_back({names, names == "FILE" || f.value == nullptr ? "" : f.value, help, f.required});
    }
    out.push_back(std::move(doc));
  }
  return out;
}

// Makes the build setting an ordinary value, so the help table and resolve_certified() can ask for
// it without conditional compilation.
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
  std::vector<std::vector<std::string>> words(std::size(flags));  // Kind::axis
  std::vector<bool> switches(std::size(flags));
  std::vector<CLI::App*> subs;
  for (const Subcommand& s : subcommands) {
    CLI::App* sub = app.add_subcommand(s.name, s.help);
    for (std::size_t k = 0; k < std::size(flags); ++k) {
      const Flag& f = flags[k];
      if (!f.commands.has(s.command)) continue;
      std::string help = f.help;
      const std::string default_text = f.default_text ? f.default_text() : std::string();
      if (!default_text.empty()) help += " (default " + default_text + ")";
      if (f.kind == Kind::none) {
        sub->add_flag_callback(f.names, [&switches, k] { switches[k] = true; }, help);
      } else if (f.kind == Kind::axis) {
        CLI::Option* opt = sub->add_option(f.names, words[k], help);
        opt->type_name(f.value)->expected(3)->allow_extra_args(false)->option_text(f.value);
      } else {
        CLI::Option* opt = sub->add_option(f.names, texts[k], help);
        opt->type_name(f.value);
      }
    }
    subs.push_back(sub);
  }
  app.add_subcommand("help",
                     "Show this help, or a command's: kzrv help [COMMAND]; the full reference: kzrv help --man "
                     "(a manual page) or --rst");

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
    const std::string_view asked = argv[2];
    if (asked == "--man" || asked == "--rst") {
      print(reference(asked == "--man" ? ReferenceFormat::man : ReferenceFormat::rst));
      return std::nullopt;
    }
    for (CLI::App* sub : subs)
      if (sub->get_name() == argv[2]) {
        print(sub->help("kzrv"));
        return std::nullopt;
      }
    throw usage(fmt::format("help: unknown command {} (the commands are {})", excerpt(argv[2]), commands_list));
  }

  for (const Subcommand& s : subcommands)
    if (first == s.name) refuse_unknown_options(s.command, s.name, argc, argv);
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

  CLI::App* sub = app.get_subcommands().front();
  const Subcommand* chosen = &subcommands[0];
  for (std::size_t s = 0; s < subs.size(); ++s)
    if (subs[s] == sub) chosen = &subcommands[s];
  const Command command = chosen->command;
  // Each option given applies itself, in the table's order, its value read
  // by the one reader of its kind.
  Options o = defaults_of(command);
  std::vector<const Flag*> given;
  for (std::size_t k = 0; k < std::size(flags); ++k) {
    const Flag& f = flags[k];
    if (!f.commands.has(command)) continue;  // an option of the same name may be another command's
    const std::string_view name = long_name(f);
    const CLI::Option* opt = f.kind == Kind::none ? nullptr : sub->get_option_no_throw(std::string(name));
    const bool there = f.kind == Kind::none ? static_cast<bool>(switches[k]) : opt != nullptr && opt->count() > 0;
    if (!there) continue;
    const std::string& text = texts[k];
    const Value v{name, text, f.kind == Kind::real ? real_number(name, text) : 0.0,
                  f.kind == Kind::whole ? whole_number(name, text) : 0,
                  f.kind == Kind::axis ? axis_of(name, words[k]) : Axis{}};
    f.apply(o, v);
    given.push_back(&f);
  }
  check(o, given, chosen->name);
  return o;
}

}  // namespace kzrv_cli
