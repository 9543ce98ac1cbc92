// kzrv equilibria --certified: the items of the certified scan of each set
// (libkzrv_certified, in ball arithmetic), one row an item, as
// kzrv_certified_rows writes them.
#include "commands/commands.hpp"
#include "kzrv.h"
#include "text.hpp"

#ifdef KZRV_HAVE_CERTIFIED
#include "commands/rows.hpp"
#include "kzrv_certified.h"
#endif

namespace kzrv_cli {

#ifdef KZRV_HAVE_CERTIFIED

int run_certified(const Options& options) {
  const ColumnTable table = certified_columns(options.skip_bad_rows);
  // One thread a call: a range is one thread's work.
  kzrv_certified_options o = options.certified_options;
  o.threads = 1;
  RowsWork work(
      table,
      [o](std::int64_t n, const double* psets, std::int64_t first, kzrv_rows* rows) {
        return kzrv_certified_rows(n, psets, nullptr, &o, first, rows);
      },
      KZRV_CERTIFIED_BOUNDS_WIDTH, false);
  return for_each_block(options, table, work);
}

#else

int run_certified(const Options&) {
  throw Failure{"--certified: this kzrv was built without the certified scan (it needs Arb)", exit_usage};
}

#endif

}  // namespace kzrv_cli
