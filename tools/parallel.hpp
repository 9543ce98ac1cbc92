// Work on several threads, never more than the cores this process may run
// on and never more than there are pieces of work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kzrv_cli {

// The cores this process may run on (its affinity mask), at least 1.
unsigned available_cores();

// Threads for `pieces` pieces of work when `requested` were asked for
// (0: one per core): min(requested, cores, pieces), at least 1.
unsigned thread_count(std::int64_t requested, std::size_t pieces);

// Calls work(i) for i in [0, n) on `threads` threads (the caller's among
// them), in chunks of `grain` indices.  A thread that cannot be started
// leaves its share to the others; an exception of work() is rethrown here
// after every thread has stopped.
void parallel_for(std::size_t n, unsigned threads, std::size_t grain,
                  const std::function<void(std::size_t)>& work);

}  // namespace kzrv_cli
