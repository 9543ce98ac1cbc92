// The tool's own work (parsing, formatting) on libkzrv's threads: the pool
// that kzrv_solve and kzrv_equilibria_rows use, so a run starts its threads
// once.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>

#include "kzrv.h"

namespace kzrv_cli {

// work(first, last) over ranges of at most `chunk` of 0..n-1 on at most
// kzrv_thread_count(threads) threads; the first exception thrown by work is
// thrown here once every range has been done or abandoned.
template <class F>
void parallel_ranges(std::int64_t n, std::int32_t threads, std::int64_t chunk, F&& work) {
  struct Context {
    F& work;
    std::exception_ptr failure;
    std::mutex lock;
  } context{work, nullptr, {}};
  kzrv_parallel_for(n, threads, chunk, [](void* c, std::int64_t first, std::int64_t last) {
    auto& ctx = *static_cast<Context*>(c);
    try {
      ctx.work(first, last);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(ctx.lock);
      if (!ctx.failure) ctx.failure = std::current_exception();
    }
  }, &context);
  if (context.failure) std::rethrow_exception(context.failure);
}

}  // namespace kzrv_cli
