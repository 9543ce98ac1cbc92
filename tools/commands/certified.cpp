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
  RowsWork work(table, one_thread(options.certified_options, kzrv_certified_rows), KZRV_CERTIFIED_BOUNDS_WIDTH,
                false);
  return for_each_block(options, table, work);
}

#else

int run_certified(const Options&) {
  throw Failure{"--certified: this kzrv was built without the certified scan (it needs Arb)", exit_usage};
}

#endif

}  // namespace kzrv_cli
