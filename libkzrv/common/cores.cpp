#include "libkzrv/common/cores.hpp"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#endif

namespace kzrv::capi {

std::int64_t usable_cores() noexcept {
  std::int64_t cores = 0;
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0)
    for (; process != 0; process &= process - 1) ++cores;
  if (cores == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    cores = info.dwNumberOfProcessors;
  }
#else
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  if (cores == 0) cores = std::thread::hardware_concurrency();
#endif
  return std::max<std::int64_t>(1, cores);
}

std::int64_t thread_limit(std::int32_t threads) noexcept {
  if (threads == 1) return 1;  // whatever the cores: no need to ask the system
  const std::int64_t cores = usable_cores();
  return threads <= 0 ? cores : std::min<std::int64_t>(threads, cores);
}

}  // namespace kzrv::capi
