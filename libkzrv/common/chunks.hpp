// The threads of libkzrv's batch calls and of the certified scan: one
// internal library that both link (never exported).
//
// A batch hands out chunks of consecutive sets through an atomic counter;
// the calling thread works too, so a batch runs to its end even when no
// thread can be started.  Each set's row depends on nothing else, so the
// results are the same for every number of threads and every order of
// work.  The chunk size keeps the counter cold (about 16 chunks a thread)
// while sets of uneven cost still spread over the threads.  No more
// threads work on a call than the process may run on or than there are
// chunks, whatever the caller asks for.
//
// The threads are one pool kept for the process: started at the first call
// that needs them (never more than the usable cores less the caller), they
// park on a condition variable between calls, so a host that calls in
// blocks of a few thousand sets pays no thread start per block.  One call
// at a time has the pool; a call made while it is taken (from another host
// thread, or from inside a chunk) runs on threads of its own, as does every
// call where the C++ library has no threads of its own (MinGW's win32
// thread model), so calls from any number of host threads stay reentrant.
#pragma once

#include <cstdint>

#include "libkzrv/common/cores.hpp"

namespace kzrv::capi {

// work(context, first, last) for consecutive chunks [first, last) covering
// 0..n-1, on at most thread_limit(threads) threads and never more than
// the chunks.  chunk <= 0: about 16 chunks a thread, at most 1024 indices
// each and at least `least` (work whose items are cheap asks for chunks
// long enough to pay for waking a thread, so a call of at most `least`
// items runs on the caller's thread alone); any chunk above n is n.
// Nothing for n <= 0.  Every range lies inside [0, n) for every n, chunk
// and thread count.
using ChunkWork = void (*)(void* context, std::int64_t first, std::int64_t last);
// leaving, when given, runs on each thread started for this call alone as
// it ends (a pool thread never ends): the work's per-thread caches freed.
void run_chunks(std::int64_t n, std::int32_t threads, ChunkWork work, void* context,
                std::int64_t chunk = 0, void (*leaving)() noexcept = nullptr,
                std::int64_t least = 1) noexcept;

// Items of a solve (a few microseconds each) in a chunk at least: some
// 50 microseconds of work, more than a parked thread takes to wake.
inline constexpr std::int64_t solve_chunk_least = 32;

// run_chunks with a callable work(first, last).
template <class F>
void for_each_chunk(std::int64_t n, std::int32_t threads, F& work, std::int64_t least = 1) noexcept {
  run_chunks(
      n, threads,
      [](void* c, std::int64_t first, std::int64_t last) { (*static_cast<F*>(c))(first, last); },
      &work, 0, nullptr, least);
}

}  // namespace kzrv::capi
