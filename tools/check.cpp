// kzrv check: the validation code of each set and its meaning.
#include <array>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "kzrv.h"
#include "parallel.hpp"
#include "session.hpp"

namespace kzrv_cli {

int run_check(const Options& options) {
  constexpr std::array<std::string_view, 3> own = {"code", "meaning", "note"};
  std::vector<std::string_view> reserved(own.begin(), own.end());
  reserved.push_back("row");
  Input input(options, reserved);
  Sink sink(options.output);
  RowWriter out(sink, options.format, output_columns(input, {own.begin(), own.end()}));
  BadRows bad(options, input, sink);
  std::vector<Row> block;
  std::vector<std::int32_t> codes;
  BlockSize sizes;
  std::int64_t rows = 0;
  // A validation is a few microseconds: threads take chunks of many sets.
  constexpr std::size_t grain = 512;
  for (;;) {
    const std::size_t n = read_block(input, sink, block, sizes.next(), !options.skip_bad_rows);
    if (n == 0) break;
    codes.resize(n);
    // The thread count is capped by the number of chunks, rounded up: 1000 sets give (1000 + 511)
    // / 512 = 2, so a short block does not ask for threads that would find no chunk.
    parallel_for(n, thread_count(options.threads, (n + grain - 1) / grain), grain, [&](std::size_t i) {
      // Each call writes only its own element, so no lock is needed. The 0 of a bad row only fills
      // the place; the loop below tests the error before it reads a code.
      codes[i] = block[i].error.empty() ? kzrv_validate(block[i].values.data(), nullptr) : 0;
    });
    for (std::size_t i = 0; i < n; ++i) {
      const Row& row = block[i];
      if (!row.error.empty()) bad.handle(row);
      write_key(out, row);
      if (row.error.empty()) {
        out.integer(codes[i]);
        out.text(kzrv_code_meaning(codes[i]));
        out.text("");
      } else {
        // Both cases write three cells, as many as own has names, or the row would no longer line
        // up with the header.
        out.missing();
        out.missing();
        out.text(row.error);
      }
      out.end_row();
    }
    rows += static_cast<std::int64_t>(n);
    sink.flush();
  }
  sink.commit();
  return bad.finish(rows);
}

}  // namespace kzrv_cli
