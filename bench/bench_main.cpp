// kzrv_bench: the library's kernels, the model and the peers, each beside
// its floor.  Run through scripts/bench.sh, which prints the table.
#include "bench/common.hpp"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kzrv_bench::register_kernels();
  kzrv_bench::register_model();
  kzrv_bench::register_refined();
  kzrv_bench::register_selection();
  kzrv_bench::register_peers();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
