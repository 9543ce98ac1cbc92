#include "options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "output/sink.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::string_view commands_list = "solve, equilibria, check, residual, help";

// Bits of the commands an option belongs to.
constexpr unsigned solve_bit = 1, equilibria_bit = 2, check_bit = 4, residual_bit = 8;
constexpr unsigned all_commands = 15, batch_commands = 7, solver_commands = 3;

kzrv_options library_defaults() {
  kzrv_options o;
  kzrv_default_options(&o);
  return o;
}

struct Flag {
  const char* names;  // as CLI11 takes them: "--tol", "-o,--output", "file" (positional)
  const char* value;  // the kind of value, shown in the help; nullptr for a switch
  const char* help;
  unsigned commands;
  std::string (*default_text)();  // the default, shown in the help; nullptr: none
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
    {"--row", "INT", "only this parameter set (1: the first)", equilibria_bit | residual_bit, nullptr},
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

double real_number(std::string_view option, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size())
    throw usage(fmt::format("{} {}: not a number", option, excerpt(text)));
  return v;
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
  if (g.has("--tol")) o.library.tol = real_number("--tol", g.texts.at("--tol"));
  if (g.has("--threads")) o.library.threads = small_number("--threads", g.texts.at("--threads"));
  if (g.has("--grid")) o.library.grid = whole_number("--grid", g.texts.at("--grid"));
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
};

}  // namespace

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
      if (f.default_text) help += " (default " + f.default_text() + ")";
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
  for (std::size_t s = 0; s < subs.size(); ++s)
    if (subs[s] == sub) g.command = subcommands[s].command;
  for (std::size_t k = 0; k < std::size(flags); ++k) {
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
