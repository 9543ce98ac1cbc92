// kzrv equilibria: every equilibrium of each set, one row a root, as
// kzrv_equilibria_rows writes them.
#include "commands/commands.hpp"
#include "commands/rows.hpp"
#include "kzrv.h"

namespace kzrv_cli {

int run_equilibria(const Options& options) {
  if (options.certified) return run_certified(options);
  const ColumnTable table = equilibria_columns(options.sensitivities, options.skip_bad_rows);
  // One thread a call: a range is one thread's work.
  kzrv_options o = options.library;
  o.threads = 1;
  RowsWork work(
      table,
      [o](std::int64_t n, const double* psets, std::int64_t first, kzrv_rows* rows) {
        return kzrv_equilibria_rows(n, psets, nullptr, &o, first, rows);
      },
      KZRV_VALUES_WIDTH, options.sensitivities);
  return for_each_block(options, table, work);
}

}  // namespace kzrv_cli
