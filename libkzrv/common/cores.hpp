// How many threads a call may use: the policy of every threaded call of
// libkzrv and of the certified scan (both link this internal library), so
// that no call runs on more cores than the process may use.
#pragma once

#include <cstdint>

namespace kzrv::capi {

// The CPUs this process may run on: its affinity mask where the system has
// one (Linux, Windows), else the hardware's count; at least 1.
std::int64_t usable_cores() noexcept;

// The threads a call asking for `threads` (0: one per usable core) may
// use: min(threads or usable_cores(), usable_cores()).
std::int64_t thread_limit(std::int32_t threads) noexcept;

}  // namespace kzrv::capi
