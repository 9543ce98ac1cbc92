// kzrv help --man, --rst: the full reference of the command line, written
// from its one option table (command_docs), the library's schema (the
// columns of a solve, a scan, a check, the certified scan) and the
// columns the other commands write, as a manual page or as the site's
// page.  What a section says about the input and the exit statuses is the
// behaviour of tools/input and main.cpp, in words.
#include <fmt/core.h>

#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "output/columns.hpp"

namespace kzrv_cli {

namespace {

// A document in one of two markups: headings, paragraphs, terms with their
// text, and literal blocks.
class Writer {
 public:
  explicit Writer(ReferenceFormat f) : man_(f == ReferenceFormat::man) {}

  void title(const std::string& name, const std::string& summary, const std::string& version) {
    if (man_) {
      out_ += fmt::format(".TH KZRV 1 \"\" \"kzrv {}\" \"User Commands\"\n", version);
      section("NAME");
      out_ += escape(name) + " \\- " + escape(summary) + "\n";
    } else {
      const std::string t = "Command-line reference";
      out_ += t + "\n" + std::string(t.size(), '=') + "\n\n";
      out_ += fmt::format(".. This page is written by `kzrv help --rst` (kzrv {}) from its option table.\n\n",
                          version);
      out_ += "``" + name + "`` — " + summary + ".\n\n";
    }
  }
  void section(const std::string& name) {
    if (man_)
      out_ += ".SH " + name + "\n";
    else
      out_ += heading(name, '-');
  }
  void subsection(const std::string& name) {
    if (man_)
      out_ += ".SS " + escape(name) + "\n";
    else
      out_ += heading(name, '~');
  }
  void paragraph(const std::string& text) {
    if (man_)
      out_ += ".PP\n" + escape(text) + "\n";
    else
      out_ += rst(text) + "\n\n";
  }
  void term(const std::string& name, const std::string& text) {
    if (man_)
      out_ += ".TP\n.B " + escape(name) + "\n" + escape(text) + "\n";
    else
      out_ += "``" + name + "``\n    " + rst(text) + "\n\n";
  }
  void literal(const std::vector<std::string>& lines) {
    if (man_) {
      out_ += ".PP\n.nf\n";
      for (const std::string& l : lines) out_ += escape(l) + "\n";
      out_ += ".fi\n";
    } else {
      out_ += ".. code-block:: console\n\n";
      for (const std::string& l : lines) out_ += "   " + l + "\n";
      out_ += "\n";
    }
  }
  std::string text() const { return out_; }

 private:
  static std::string heading(const std::string& name, char under) {
    std::string t = name;  // "EXIT STATUS" -> "Exit status"
    for (std::size_t i = 1; i < t.size(); ++i)
      t[i] = static_cast<char>(t[i] >= 'A' && t[i] <= 'Z' ? t[i] - 'A' + 'a' : t[i]);
    return t + "\n" + std::string(t.size(), under) + "\n\n";
  }
  // roff: a backslash is \e, a line may not start with . or ', a - is \-.
  static std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '\\')
        out += "\\e";
      else if (c == '-')
        out += "\\-";
      else
        out += c;
      if (c == '\n') out += "\\&";
    }
    return (out.empty() || (out[0] != '.' && out[0] != '\'')) ? out : "\\&" + out;
  }
  // reStructuredText: `words` in backquotes are literals there.
  static std::string rst(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '`' ? std::string("``") : std::string(1, c);
    return out;
  }

  bool man_;
  std::string out_;
};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k) out += (k == 0 ? "`" : ", `") + names[k] + "`";
  return out;
}

std::string table_names(const ColumnTable& t) { return joined(column_names({}, t)); }

// The fields of one of the library's tables, by its schema.
std::string schema_names(std::int32_t table) {
  std::vector<std::string> names;
  kzrv_field f{};
  for (std::int32_t i = 0; i < kzrv_table_size(table, 0); ++i)
    if (kzrv_table_field(table, i, &f) == 0) names.emplace_back(f.name);
  return joined(names);
}

std::string columns_of(Command c) {
  switch (c) {
    case Command::solve:
      return table_names(solve_columns(false, false)) +
             "; with --method refined --sensitivities also the 42 columns `dx_d<q>`, `dpr_d<q>`, `dpa_d<q>` "
             "of each quantity q.";
    case Command::equilibria:
      return "one row a root: " + table_names(equilibria_columns(false, false)) +
             " (a set without roots: one row with `roots` and `root` 0, its status and code); with "
             "--sensitivities also the derivatives, as for solve.  With --certified one row an item: " +
             table_names(certified_columns(false)) +
             " (a set without items, or an invalid one: one row with `items` and `item` 0).";
    case Command::check: return table_names(check_columns(false)) + ".";
    case Command::residual:
      return joined(residual_column_names(false)) + " at each belief; with --method refined also `dr_dx`.";
    case Command::map:
      return "--table points: `row`, " + schema_names(KZRV_TABLE_MAP_POINTS) + "; --table cusps: `row`, " +
             schema_names(KZRV_TABLE_MAP_CUSPS) + "; --table curves: `row`, " + schema_names(KZRV_TABLE_MAP_CURVES) +
             "; --table regions: `row`, " + schema_names(KZRV_TABLE_MAP_REGIONS) + ".";
    case Command::branches:
      return "--table points: " + joined(branches_column_names(BranchTable::points, "<q>")) +
             "; --table folds: " + joined(branches_column_names(BranchTable::folds, "<q>")) +
             "; --table branches: " + joined(branches_column_names(BranchTable::branches, "<q>")) +
             ", where <q> is the quantity's name.  Branches are numbered from 0, `previous` is -1 for none and "
             "`first_point` is the position of a branch's first point among the points, from 0.";
  }
  return {};
}

}  // namespace

std::string reference(ReferenceFormat format) {
  Writer w(format);
  w.title("kzrv", "equilibrium beliefs of the two-party belief model, solved with libkzrv", KZRV_CLI_VERSION);
  w.section("SYNOPSIS");
  w.literal({"kzrv solve|equilibria|check|residual|branches|map [FILE|-] [OPTIONS]", "kzrv help [COMMAND]",
             "kzrv help --man | --rst", "kzrv --version"});
  w.section("DESCRIPTION");
  w.paragraph(
      "kzrv reads parameter sets as CSV, one set a row, and writes one table: each set's equilibrium belief x* "
      "(the root of r(x) = x - posterior(x) on [0, 1]), every equilibrium of each set, each set's validation, the "
      "residual of one set over the beliefs, the branches of equilibria of one set as one quantity moves, or "
      "the map of its equilibria in a plane of two quantities.  "
      "The numbers, statuses, codes, column names and refusals are libkzrv's, the same on every surface.");
  for (const CommandDoc& c : command_docs()) {
    w.subsection("kzrv " + c.name);
    w.paragraph(c.summary + ".");
    for (const OptionDoc& o : c.options)
      w.term(o.value.empty() ? o.names : o.names + " " + o.value, o.help + (o.required ? " (required)" : ""));
    w.term("-h, --help", "this command's help");
  }
  w.section("INPUT");
  w.paragraph(
      "CSV (RFC 4180: quoted fields, doubled quotes, line breaks inside quotes, CRLF, a byte order mark; UTF-16 "
      "is refused with its name) under a header that names the 14 quantities (msa mva maa mwa svva svaa svwa sawa "
      "swwa mcb mvb mwb svvb svwb) in any order.  Every other column is carried to the output unchanged, first and "
      "in its order.  Without FILE standard input is read unless it is a terminal; `-` reads it always; "
      "--example reads the built-in example batch.  Blank lines are skipped, and so is a line starting with `#` "
      "unless it is a row.");
  w.paragraph(
      "A missing value is a value: an empty field, NA, NaN or an infinity makes its set invalid with code -9 "
      "(\"a value is not a finite number\"), written in its place with status `invalid`.  Text that is not a "
      "number, a row with the wrong number of fields or a line over 1 MiB is a bad field: --on-error stop (the "
      "default) ends the run with its line and column; --on-error skip writes the row with empty results and "
      "its error in a last column, `note`.  Numbers are read as C's from_chars reads them (and a leading +); "
      "option values are numbers in the same syntax.");
  w.section("OUTPUT COLUMNS");
  w.paragraph("After the carried columns, each command writes:");
  for (const CommandDoc& c : command_docs()) w.term(c.name, columns_of(c.command));
  w.paragraph(
      "Output is CSV (a missing value is an empty field, booleans are true and false) or, with --format json, "
      "JSON Lines with the same names, numbers as numbers and null for a missing value.  -o FILE is written "
      "through a temporary file, renamed only when the run is complete.  Progress (rows written, their rate and "
      "the time left) goes to standard error when it is a terminal and the output is not.");
  w.section("EXIT STATUS");
  w.term("0", "done (invalid sets are results, not errors)");
  w.term("1", "an input, output or data error ended the run: a bad field with --on-error stop, a failed read "
              "or write, a set that residual or branches cannot follow because it is invalid; the message says "
              "where and how many rows were written");
  w.term("2", "the command line is wrong: an unknown command or option, or a value the library refuses, named "
              "with the option and in the library's words");
  w.term("3", "done, but bad rows were skipped (--on-error skip)");
  w.section("EXAMPLES");
  w.literal({"kzrv solve sets.csv -o solved.csv", "kzrv solve --example --method refined --sensitivities",
             "kzrv equilibria sets.csv --format json", "kzrv equilibria sets.csv --certified",
             "kzrv check sets.csv", "kzrv residual sets.csv --row 2 --points 11",
             "kzrv branches sets.csv --quantity mcb --start -0.5 --stop 1 --table folds",
             "kzrv map sets.csv --x mcb -1 3 --y mvb -2 3 --table regions"});
  w.section("SEE ALSO");
  w.paragraph(
      "The documentation site (scripts/docs.sh builds it) holds the model, the statuses and codes, the "
      "command line, Python (import kzrv), R (library(kzrv)) and C (kzrv.h, libkzrv) references.");
  return w.text();
}

}  // namespace kzrv_cli
