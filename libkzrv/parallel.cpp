// kzrv_parallel_for: a host's own work on the threads of the batch calls.
#include "libkzrv/api.hpp"
#include "libkzrv/common/chunks.hpp"

KZRV_API std::int32_t kzrv_parallel_for(std::int64_t n, std::int32_t threads, std::int64_t chunk,
                                        kzrv_range_function work, void* context) {
  if (n < 0 || threads < 0 || work == nullptr) return KZRV_ERROR_ARGUMENT;
  kzrv::capi::run_chunks(n, threads, work, context, chunk);
  return 0;
}
