// kzrv equilibria and kzrv residual: the residual of a set scanned over
// beliefs in [0, 1].
#include <fmt/core.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "commands.hpp"
#include "kzrv.h"
#include "parallel.hpp"
#include "session.hpp"
#include "text.hpp"

namespace kzrv_cli {

namespace {

// The roots of one set as kzrv_equilibria_opt gives them (4 a root: x,
// pr, pa, r; with sensitivities 42 more a root), and its validation code.
struct Scan {
  // How many roots are current. The vectors can hold more, left over from an earlier set, so read
  // only the first count entries.
  std::int64_t count = 0;
  std::int32_t code = KZRV_VALID;
  bool nan_at_0 = false;
  std::vector<double> roots, sensitivities;
};

// Fills a Scan that may have been used before, so code, count and nan_at_0 are reset ahead of the
// early return. A negative code means an invalid set, which is not scanned and keeps count 0.
void scan_set(const Row& row, const Options& options, Scan& scan) {
  scan.code = kzrv_validate(row.values.data(), nullptr);
  scan.count = 0;
  scan.nan_at_0 = false;
  if (scan.code < 0) return;
  const double* set = row.values.data();
  kzrv_options settings;
  kzrv_default_options(&settings);
  settings.tol = options.tol;
  settings.method = options.method;
  scan.nan_at_0 = std::isnan(kzrv_residual(0.0, set, nullptr, nullptr, nullptr));
  // The first call has no room for roots and only asks for their number; the second, with the same
  // settings and grid, fills vectors of that size. Without sensitivities it gets a null pointer in
  // their place.
  std::int64_t count = kzrv_equilibria_opt(set, nullptr, &settings, options.grid, 0, nullptr, nullptr);
  if (count > 0) {
    scan.roots.resize(static_cast<std::size_t>(4 * count));
    scan.sensitivities.resize(options.sensitivities ? static_cast<std::size_t>(n_sensitivities * count) : 0);
    count = kzrv_equilibria_opt(set, nullptr, &settings, options.grid, count, scan.roots.data(),
                                options.sensitivities ? scan.sensitivities.data() : nullptr);
  }
  // Catches a negative result from either call. On a worker thread this Failure travels through
  // parallel_for to the caller.
  if (count < 0)
    throw Failure{fmt::format("libkzrv {} refused the scan (--method {})", kzrv_version_string(),
                              options.method == KZRV_METHOD_REFINED ? "refined" : "legacy")};
  scan.count = count;
}

const char* nan_note = "residual is NaN at belief 0: the scan starts at 2^-1022";
const char* none_note = "no sign change of the residual on the grid";

// These lists and the calls in write_scan must keep the same order, since cells are matched to
// columns by position alone.
constexpr std::array<std::string_view, 8> csv_columns = {"root", "x", "pr", "pa", "residual", "code", "meaning", "note"};
constexpr std::array<std::string_view, 4> json_columns = {"code", "meaning", "roots", "note"};
// The order of the four values stored for a root in Scan::roots.
constexpr std::array<std::string_view, 4> root_keys = {"x", "pr", "pa", "residual"};

// For numbers nested inside the roots list, where RowOut::number would start a new cell. JSON has
// no NaN or infinity, hence the null.
void append_json_number(std::string& out, double v) {
  if (std::isfinite(v))
    append_number(out, v);
  else
    out += "null";
}

// The roots of a set as a JSON list of objects.
std::string json_roots(const Scan& scan, bool sensitivities) {
  std::string list = "[";
  for (std::int64_t k = 0; k < scan.count; ++k) {
    const auto root = static_cast<std::size_t>(k);
    list += k ? ",{" : "{";
    for (std::size_t e = 0; e < root_keys.size(); ++e) {
      list += fmt::format("{}\"{}\":", e ? "," : "", root_keys[e]);
      // Four values a root, back to back: pa (e = 2) of the second root (k = 1) is roots[6].
      append_json_number(list, scan.roots[4 * root + e]);
    }
    if (sensitivities)
      for (int e = 0; e < n_sensitivities; ++e) {
        list += fmt::format(",\"{}\":", sensitivity_names()[static_cast<std::size_t>(e)]);
        append_json_number(list, scan.sensitivities[n_sensitivities * root + static_cast<std::size_t>(e)]);
      }
    list += "}";
  }
  return list + "]";
}

// Writes one set, as a single JSON object or as one or more CSV lines. The row's error is tested
// before the scan is looked at: run_equilibria does not scan a bad row, so its Scan may still hold
// a result from an earlier block.
void write_scan(RowWriter& out, const Row& row, const Scan& scan, bool sensitivities) {
  if (out.format() == Format::json) {
    write_key(out, row);
    if (!row.error.empty()) {
      out.missing();
      out.missing();
      out.missing();
      out.text(row.error);
    } else {
      out.integer(scan.code);
      out.text(kzrv_code_meaning(scan.code));
      // An invalid set has null for its roots, while a valid set without any has an empty list.
      if (scan.code < 0) {
        out.missing();
        out.text("");
      } else {
        out.json(json_roots(scan, sensitivities));
        // Having no roots takes precedence over the NaN note, as only one note fits.
        out.text(scan.count == 0 ? none_note : scan.nan_at_0 ? nan_note : "");
      }
    }
    out.end_row();
    return;
  }
  // CSV: one line a root; a set without roots (or without a scan) gets one line.
  const int extra = sensitivities ? n_sensitivities : 0;
  // Roots are numbered from 1 in the output; 0 stands for no root and leaves the cell empty.
  const auto lead = [&](std::int64_t root) {
    write_key(out, row);
    if (root > 0)
      out.integer(root);
    else
      out.missing();
  };
  if (!row.error.empty() || scan.code < 0 || scan.count == 0) {
    lead(0);
    for (int k = 0; k < 4; ++k) out.missing();
    if (!row.error.empty()) {
      out.missing();
      out.missing();
      out.text(row.error);
    } else {
      out.integer(scan.code);
      out.text(kzrv_code_meaning(scan.code));
      out.text(scan.code < 0 ? "" : none_note);
    }
    // Pads the sensitivity columns so that this line is as wide as the header.
    for (int k = 0; k < extra; ++k) out.missing();
    out.end_row();
    return;
  }
  for (std::int64_t k = 0; k < scan.count; ++k) {
    const auto root = static_cast<std::size_t>(k);
    lead(k + 1);
    for (std::size_t e = 0; e < 4; ++e) out.number(scan.roots[4 * root + e]);
    out.integer(scan.code);
    out.text(kzrv_code_meaning(scan.code));
    // The NaN note concerns the whole set, so only its first line carries it.
    out.text(scan.nan_at_0 && k == 0 ? nan_note : "");
    for (int e = 0; e < extra; ++e) out.number(scan.sensitivities[n_sensitivities * root + static_cast<std::size_t>(e)]);
    out.end_row();
  }
}

// The same list whatever the format and options. The views stay valid after the return because
// they point to string literals and to the static names in sensitivity_names.
std::vector<std::string_view> reserved_names() {
  std::vector<std::string_view> r(csv_columns.begin(), csv_columns.end());
  r.insert(r.end(), sensitivity_names().begin(), sensitivity_names().end());
  r.push_back("roots");
  r.push_back("row");
  return r;
}

std::string row_outside(std::int64_t row, std::int64_t rows) {
  return fmt::format("--row {}: the input has {}", row, count_of(static_cast<std::uint64_t>(rows), "parameter set", "parameter sets"));
}

// Reads up to row `wanted`, parsing only that one; false when the input
// has fewer rows (then `rows` is their number).
bool find_row(Input& input, std::int64_t wanted, Row& row, std::int64_t& rows) {
  rows = 0;
  // For wanted = 3 the first two rows are read with false and the third with true, so a bad row
  // before the wanted one does not matter. On success row holds the wanted one.
  while (input.table().read_one(row, rows + 1 == wanted)) {
    if (++rows == wanted) return true;
  }
  return false;
}

}  // namespace

int run_equilibria(const Options& options) {
  if (options.sensitivities && options.method != KZRV_METHOD_REFINED)
    throw Failure{"--sensitivities needs --method refined", exit_usage};
  Input input(options, reserved_names());
  const bool json = options.format == Format::json;
  std::vector<std::string_view> own = json ? std::vector<std::string_view>(json_columns.begin(), json_columns.end())
                                           : std::vector<std::string_view>(csv_columns.begin(), csv_columns.end());
  if (!json && options.sensitivities)
    own.insert(own.end(), sensitivity_names().begin(), sensitivity_names().end());
  // A single row is scanned without blocks or threads. If it is bad the run fails, even when bad
  // rows are to be skipped.
  if (options.row > 0) {
    Row row;
    std::int64_t rows = 0;
    if (!find_row(input, options.row, row, rows)) throw Failure{row_outside(options.row, rows)};
    if (!row.error.empty()) throw Failure{fmt::format("{}, {}", input.name(), row.error)};
    // Opened only once the row is known to be good, so a failure above leaves the output
    // untouched.
    Sink sink(options.output);
    RowWriter out(sink, options.format, output_columns(input, own));
    Scan scan;
    scan_set(row, options, scan);
    write_scan(out, row, scan, options.sensitivities);
    sink.commit();
    return 0;
  }
  Sink sink(options.output);
  RowWriter out(sink, options.format, output_columns(input, own));
  BadRows bad(options, input, sink);
  std::vector<Row> block;
  std::vector<Scan> scans;
  BlockSize sizes;
  std::int64_t rows = 0;
  for (;;) {
    const std::size_t n = read_block(input, sink, block, sizes.next(), !options.skip_bad_rows);
    if (n == 0) break;
    // Only ever grows, so the vectors inside each Scan keep their memory from block to block.
    if (scans.size() < n) scans.resize(n);
    // Each call writes just its own scans[i], so no lock is needed. Writing waits for the whole
    // block and then follows input order.
    parallel_for(n, thread_count(options.threads, n), 1, [&](std::size_t i) {
      if (block[i].error.empty()) scan_set(block[i], options, scans[i]);
    });
    for (std::size_t i = 0; i < n; ++i) {
      // Ends the run by throwing in stop mode. In skip mode it returns, and the row is still
      // written below with its error as the note.
      if (!block[i].error.empty()) bad.handle(block[i]);
      write_scan(out, block[i], scans[i], options.sensitivities);
    }
    rows += static_cast<std::int64_t>(n);
    sink.flush();
  }
  // Commits before the bad rows are summed up: skipped rows change the exit status but the output
  // is kept.
  sink.commit();
  return bad.finish(rows);
}

int run_residual(const Options& options) {
  Input input(options, {});
  Row row;
  std::int64_t rows = 0;
  const std::int64_t wanted = options.row > 0 ? options.row : 1;
  if (!find_row(input, wanted, row, rows)) throw Failure{row_outside(wanted, rows)};
  if (!row.error.empty()) throw Failure{fmt::format("{}, {}", input.name(), row.error)};
  const double* set = row.values.data();
  const std::int32_t code = kzrv_validate(set, nullptr);
  // An invalid set only earns a warning here; its residual is still tabulated.
  if (code < 0)
    note_to_stderr(fmt::format("kzrv: warning: row {} is an invalid set: code {}, {}\n", wanted, code,
                               kzrv_code_meaning(code)));
  Sink sink(options.output);
  RowWriter out(sink, options.format, {"x", "residual", "pr", "pa"});
  const std::int64_t points = options.points;
  for (std::int64_t i = 0; i < points; ++i) {
    // The last point is set to exactly 1. With points = 5 the beliefs are 0, 0.25, 0.5, 0.75 and
    // 1; with points = 1 the division by zero is never reached.
    const double x = i == points - 1 ? 1.0 : static_cast<double>(i) / static_cast<double>(points - 1);
    double pr = 0.0, pa = 0.0;
    const double r = kzrv_residual(x, set, nullptr, &pr, &pa);
    out.number(x);
    out.number(r);
    out.number(pr);
    out.number(pa);
    out.end_row();
  }
  sink.commit();
  return 0;
}

}  // namespace kzrv_cli
