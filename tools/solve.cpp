// kzrv solve: the equilibrium belief of each set through libkzrv's
// kzrv_solve, block by block on its threads.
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

// The order here is the order in which run_solve writes each row: the five doubles of results,
// then the status and code fields, the two flags and the note. The note must stay last, because a
// bad row fills every earlier column as missing and puts its error text there.
constexpr std::array<std::string_view, 11> solve_columns = {
    "x", "pr", "pa", "prior", "residual", "status", "code", "meaning", "sign_change", "nan_at_0", "note"};

// The two parts are independent: a NaN at belief 0 is reported first, and a reason for the status
// follows after "; ". Any status other than the three below adds nothing, so the note can be
// empty.
std::string note_of(std::int32_t status, bool nan_at_0) {
  std::string note;
  if (nan_at_0)
    note = "residual is NaN at belief 0 (party A never acts there): the search ran on [2^-1022, 1]";
  const char* why = status == KZRV_STATUS_END    ? "no sign change on the interval: x is the end with the smaller |residual|"
                    : status == KZRV_STATUS_JUMP ? "the bracket closed on a jump of the residual: x is not a root"
                    : status == KZRV_STATUS_FLAT ? "dr/dx is 0 or NaN at the root: x has no derivative in the set"
                                                 : nullptr;
  if (why) note += (note.empty() ? "" : "; ") + std::string(why);
  return note;
}

}  // namespace

int run_solve(const Options& options) {
  // Tested before the input and the sink are constructed, so this usage error ends the run before
  // either exists.
  if (options.sensitivities && options.method != KZRV_METHOD_REFINED)
    throw Failure{"--sensitivities needs --method refined", exit_usage};
  std::vector<std::string_view> own(solve_columns.begin(), solve_columns.end());
  if (options.sensitivities) own.insert(own.end(), sensitivity_names().begin(), sensitivity_names().end());
  // Every name that may appear is reserved, so the columns do not depend on the options.
  std::vector<std::string_view> reserved(solve_columns.begin(), solve_columns.end());
  reserved.insert(reserved.end(), sensitivity_names().begin(), sensitivity_names().end());
  reserved.push_back("row");

  Input input(options, reserved);
  Sink sink(options.output);
  RowWriter out(sink, options.format, output_columns(input, own));
  BadRows bad(options, input, sink);

  kzrv_options settings;
  kzrv_default_options(&settings);
  settings.tol = options.tol;
  settings.method = options.method;

  std::vector<Row> block;
  std::vector<double> psets, results, sens;
  std::vector<std::int32_t> info;
  std::vector<std::size_t> slot;  // each row's column in the solved batch
  BlockSize sizes;
  std::int64_t rows = 0;
  for (;;) {
    const std::size_t n = read_block(input, sink, block, sizes.next(), !options.skip_bad_rows);
    if (n == 0) break;
    psets.clear();
    // Bad rows keep slot 0, which is only a filler: the writing loop leaves them before it reads
    // slot.
    slot.assign(n, 0);
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!block[i].error.empty()) continue;
      // Only good rows enter the batch, packed without gaps. For good, bad, good the slots are 0,
      // 0, 1 and m is 2, so the third row's results start at results[5] and its info at info[4].
      slot[i] = m++;
      psets.insert(psets.end(), block[i].values.begin(), block[i].values.end());
    }
    // The strides 5 and 4 must match the offsets used when the rows are written below. In info,
    // entry 0 is the code, 1 the status, 2 the sign change flag and 3 the NaN-at-0 flag.
    results.resize(5 * m);
    info.resize(4 * m);
    sens.resize(options.sensitivities ? n_sensitivities * m : 0);
    // A block in which every row is bad makes no call to the solver, but its rows are still
    // written below.
    if (m > 0) {
      // The thread count is worked out again for each block from m, the number of rows to solve,
      // not from n.
      settings.threads = static_cast<std::int32_t>(thread_count(options.threads, m));
      const std::int32_t rc = kzrv_solve(static_cast<std::int64_t>(m), psets.data(), nullptr, &settings,
                                         results.data(), info.data(),
                                         options.sensitivities ? sens.data() : nullptr);
      if (rc != 0)
        throw Failure{options.method == KZRV_METHOD_REFINED
                          ? fmt::format("--method refined: libkzrv {} does not offer it", kzrv_version_string())
                          : fmt::format("libkzrv {} refused the batch", kzrv_version_string())};
    }
    // Runs over all n rows rather than the m solved ones, so bad rows keep their place in the
    // output order.
    for (std::size_t i = 0; i < n; ++i) {
      const Row& row = block[i];
      if (!row.error.empty()) bad.handle(row);
      write_key(out, row);
      if (!row.error.empty()) {
        // Stops one short of the column count: ten missing values, then the error text as the
        // note.
        for (std::size_t c = 0; c + 1 < solve_columns.size(); ++c) out.missing();
        out.text(row.error);
        if (options.sensitivities)
          for (int k = 0; k < n_sensitivities; ++k) out.missing();
        out.end_row();
        continue;
      }
      const double* r = &results[5 * slot[i]];
      const std::int32_t* f = &info[4 * slot[i]];
      for (int k = 0; k < 5; ++k) out.number(r[k]);
      out.text(kzrv_status_name(f[1]));
      out.integer(f[0]);
      out.text(kzrv_code_meaning(f[0]));
      // An invalid set still shows its five numbers, status and code, but its two flags are
      // written as missing and its note as empty text.
      if (f[1] == KZRV_STATUS_INVALID) {
        out.missing();
        out.missing();
        out.text("");
      } else {
        out.boolean(f[2] != 0);
        out.boolean(f[3] != 0);
        out.text(note_of(f[1], f[3] != 0));
      }
      if (options.sensitivities) {
        const double* s = &sens[n_sensitivities * slot[i]];
        for (int k = 0; k < n_sensitivities; ++k) out.number(s[k]);
      }
      out.end_row();
    }
    rows += static_cast<std::int64_t>(n);
    sink.flush();
  }
  // Reached only after the last block; a Failure thrown in the loop leaves without the commit.
  sink.commit();
  return bad.finish(rows);
}

}  // namespace kzrv_cli
