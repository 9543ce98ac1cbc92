// Tools of the hostile-host tests: a watchdog that bounds the time of every
// call, guarded output cells, and the values a careless or hostile host may
// pass.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bits.hpp"
#include "tests/support/special_values.hpp"

namespace hostile {

using kzrv::test::denorm;
using kzrv::test::inf;
using kzrv::test::nan;
using kzrv::test::same_bits;
using kzrv::test::unchanged;

// Every pair or triple of these goes into one call.
inline const std::vector<double> specials(std::begin(kzrv::test::arithmetic_edges),
                                          std::end(kzrv::test::arithmetic_edges));

// Every call made through bounded() must return within the budget
// (KZRV_HOSTILE_SECONDS, default 20 s); otherwise the process says which
// call hung and exits.
class Watchdog {
 public:
  static Watchdog& instance() {
    static Watchdog w;
    return w;
  }
  template <class F>
  auto bounded(const std::string& what, F&& call) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      what_ = what;
    }
    deadline_.store(now() + budget_);
    struct Clear {
      std::atomic<double>& d;
      ~Clear() { d.store(inf); }
    } clear{deadline_};
    return call();
  }

 private:
  Watchdog() {
    const char* s = std::getenv("KZRV_HOSTILE_SECONDS");
    budget_ = s != nullptr ? std::atof(s) : 20.0;
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (now() > deadline_.load()) {
          std::lock_guard<std::mutex> lock(mutex_);
          std::fprintf(stderr, "call did not return within %g s: %s\n", budget_, what_.c_str());
          std::_Exit(3);
        }
      }
    });
  }
  ~Watchdog() {
    stop_.store(true);
    thread_.join();
  }
  static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  double budget_;
  std::atomic<double> deadline_{inf};
  std::mutex mutex_;
  std::string what_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

template <class F>
auto bounded(const std::string& what, F&& call) {
  return Watchdog::instance().bounded(what, static_cast<F&&>(call));
}

// n cells of T between guard cells holding a marker; each output array a
// routine may write is one of these, and the guards must survive the call.
template <class T>
class Guarded {
 public:
  static constexpr std::size_t guard = 16;
  explicit Guarded(std::size_t n, T fill) : n_(n), cells_(n + 2 * guard, marker()) {
    for (std::size_t i = 0; i < n; ++i) cells_[guard + i] = fill;
  }
  T* data() { return cells_.data() + guard; }
  T& operator[](std::size_t i) { return cells_[guard + i]; }
  std::size_t size() const { return n_; }
  bool guards_intact() const {
    for (std::size_t i = 0; i < guard; ++i)
      if (!unchanged(cells_[i], marker()) || !unchanged(cells_[guard + n_ + i], marker())) return false;
    return true;
  }
  static T marker() {
    if constexpr (std::is_same_v<T, double>) {
      const std::uint64_t bits = 0x7ff8dead5eed0001u;  // a quiet NaN with a payload of its own
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    } else {
      return static_cast<T>(0x5a5a5a5a);
    }
  }

 private:
  std::size_t n_;
  std::vector<T> cells_;
};

// A probability up to err, or NaN.
inline bool probability_or_nan(double p, double err) {
  return std::isnan(p) || (p >= -err && p <= 1.0 + err);
}

inline std::string show(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace hostile
