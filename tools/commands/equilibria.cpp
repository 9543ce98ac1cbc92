// kzrv equilibria: every equilibrium of each set, one row a root, as
// kzrv_equilibria_rows writes them.
#include "commands/commands.hpp"
#include "commands/rows.hpp"
#include "kzrv.h"

namespace kzrv_cli {

int run_equilibria(const Options& options) {
  if (options.certified) return run_certified(options);
  const ColumnTable table = equilibria_columns(options.sensitivities, options.skip_bad_rows);
  RowsWork work(table, one_thread(options.library, kzrv_equilibria_rows), KZRV_VALUES_WIDTH,
                options.sensitivities);
  return for_each_block(options, table, work);
}

}  // namespace kzrv_cli
