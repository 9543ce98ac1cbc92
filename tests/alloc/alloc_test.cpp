// No exported routine allocates: every routine of the export list is
// called (on ordinary values, edge values and whole batches) while the heap
// is watched through a replaced operator new and, in the plain build, an
// interposed malloc family (in the sanitizer build, through the
// sanitizer's malloc hooks, since it owns malloc there).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "tests/support/random_sets.hpp"
#include "lib_kzrv.h"

namespace {

// Opens and closes the counting window. It is set only around the second call of each routine and
// around the self-check, so heap use by setup, gtest and the first calls leaves the count alone.
std::atomic<bool> watching{false};
// One request can count more than once: new int(3) is noted in operator new and again in the
// malloc beneath it. Only the difference between zero and non-zero carries meaning.
std::atomic<long> allocations{0};

// Runs inside malloc itself, so it must not allocate. It touches nothing but two
// constant-initialized atomics, which also makes it usable by allocations that happen before
// dynamic initialization.
void note_allocation() {
  if (watching.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}

}  // namespace

// ---- operator new, every replaceable form ------------------------------------
// The replacements pair malloc with free; GCC, seeing them inlined into the
// standard allocator, takes the pair for new with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// A request for 0 bytes becomes 1, because malloc(0) may return null while operator new has to
// return a non-null pointer.
void* operator new(std::size_t n) {
  note_allocation();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// Failure comes back as null here instead of as bad_alloc, as the nothrow form requires.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  note_allocation();
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return operator new(n, t);
}
// The size is rounded up to a multiple of the alignment, which C11 asked of aligned_alloc. The
// mask relies on a being a power of two: n = 20 with a = 16 gives (20 + 15) & ~15 = 32.
void* operator new(std::size_t n, std::align_val_t a) {
  note_allocation();
  if (void* p = std::aligned_alloc(static_cast<std::size_t>(a),
                                   (n + static_cast<std::size_t>(a) - 1) &
                                       ~(static_cast<std::size_t>(a) - 1)))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// Releases are not counted. Plain free suits every form below as well, since memory from
// aligned_alloc is also released with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// ---- malloc ---------------------------------------------------------------
#if defined(KZRV_ALLOC_SANITIZER_HOOKS)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
namespace {
void on_malloc(const volatile void*, std::size_t) { note_allocation(); }
void on_free(const volatile void*) {}
// Initialized for its side effect: the hooks are in place before the tests of this file run.
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace
#else
extern "C" {
// The glibc entry points behind the public names. The replacements below must call these, since
// calling malloc from within malloc would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

// A definition in the executable comes before libc's in symbol lookup, so calls made from shared
// libraries normally arrive here too. free needs no replacement, because the blocks still come
// from glibc's own heap.
void* malloc(std::size_t n) {
  note_allocation();
  return __libc_malloc(n);
}
void* calloc(std::size_t m, std::size_t n) {
  note_allocation();
  return __libc_calloc(m, n);
}
// Counts every call, even one that shrinks a block or leaves it in place.
void* realloc(void* p, std::size_t n) {
  note_allocation();
  return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) {
  note_allocation();
  return __libc_memalign(a, n);
}
void* memalign(std::size_t a, std::size_t n) {
  note_allocation();
  return __libc_memalign(a, n);
}
// Reports failure through the return value, unlike its neighbours, which return null.
int posix_memalign(void** p, std::size_t a, std::size_t n) {
  note_allocation();
  *p = __libc_memalign(a, n);
  return *p == nullptr ? 12 /* ENOMEM */ : 0;
}
}  // extern "C"
#endif

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// F is a function type taken by decltype from the header, or double for a data symbol. The lookup
// yields null for an unknown name, so the test checks each name with dlsym before running its
// caller.
template <class F>
F* bind(const char* name) {
  return reinterpret_cast<F*>(::dlsym(RTLD_DEFAULT, name));
}

// The routines of the export list (generated from it).
const std::vector<std::string> exported_functions = {
#include "exported_functions.inc"
};

// Goes from -0.3 at 0 to 0.7 at 1, so the interval [0, 1] given to zeroin_ brackets a sign change.
double host_fn(const double* x) { return *x * *x - 0.3; }
double host_smooth(const double* x) { return std::exp(-*x * *x); }

// The order matters: get_cdfbvn__ takes scalars[6], the value 0.3, as its fixed second limit.
const double scalars[] = {-inf, -40.0, -7.5, -1.0, -0.0, 0.0, 0.3, 2.0, 8.0, 40.0, inf, nan};
// Includes -2.0, 2.0 and NaN, which are not possible correlations, to reach the handling of such
// input.
const double correlations[] = {-2.0, -1.0, -0.9, -0.5, 0.0, 0.5, 0.85, 0.99, 1.0, 2.0, nan};

// Writes 14 doubles, so s must have room for them. Callers then alter single entries, such as s[4]
// or the last one, to leave the ordinary path.
void a_valid_set(double* s) {
  const double v[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  for (int i = 0; i < 14; ++i) s[i] = v[i];
}

// Callers by exported name: each exercises its routine over its branches.
std::map<std::string, std::function<void()>> callers() {
  std::map<std::string, std::function<void()>> c;
  c["init_kzrv_dll__"] = [] { bind<decltype(init_kzrv_dll__)>("init_kzrv_dll__")(); };
  c["solve_eq_kzrv__"] = [] {
    // Static, so that both vectors are allocated during the unwatched first call. As plain locals
    // they would be allocated again inside the window and counted against the routine.
    static const std::vector<double> sets = kzrv::sets::random_valid_sets(200, 7);
    static std::vector<double> results(4 * 200);
    auto solve = bind<decltype(solve_eq_kzrv__)>("solve_eq_kzrv__");
    // All three are set counts passed by address; bad is the count 1 that goes with the altered
    // set.
    const std::int32_t n = 200, zero = 0, bad = 1;
    for (double tol : {1e-10, 0.0, nan}) solve(&n, sets.data(), &tol, results.data());
    const double tol = 1e-10;
    solve(&zero, sets.data(), &tol, results.data());
    double invalid[14];
    a_valid_set(invalid);
    invalid[13] = 2.0;
    solve(&bad, invalid, &tol, results.data());
  };
  c["eq_pfrc_kzrv__"] = [] {
    double s[14], out[3];
    a_valid_set(s);
    for (double x : {0.0, 0.5, 1.0, nan}) bind<decltype(eq_pfrc_kzrv__)>("eq_pfrc_kzrv__")(&x, s, out);
  };
  c["eq_pfrc_kzrv_func__"] = [] {
    for (double x : {0.0, 0.5, 1.0}) bind<decltype(eq_pfrc_kzrv_func__)>("eq_pfrc_kzrv_func__")(&x);
  };
  c["get_pr_kzrv__"] = [] {
    double s[14], out;
    a_valid_set(s);
    for (double x : {0.0, 0.5, 1.0}) bind<decltype(get_pr_kzrv__)>("get_pr_kzrv__")(&x, s, &out);
  };
  c["get_pc_kzrv__"] = [] {
    double s[14], out;
    a_valid_set(s);
    for (double q : {0.0, 0.5, 1.0}) bind<decltype(get_pc_kzrv__)>("get_pc_kzrv__")(&q, s, &out);
  };
  c["get_pf_numerator_kzrv__"] = [] {
    double s[14], out;
    a_valid_set(s);
    for (double q : {0.0, 0.5, 1.0})
      bind<decltype(get_pf_numerator_kzrv__)>("get_pf_numerator_kzrv__")(&q, s, &out);
  };
  c["get_pf_prior_kzrv__"] = [] {
    double s[14], out;
    a_valid_set(s);
    bind<decltype(get_pf_prior_kzrv__)>("get_pf_prior_kzrv__")(s, &out);
  };
  c["isok_pset__"] = [] {
    double s[14];
    a_valid_set(s);
    auto isok = bind<decltype(isok_pset__)>("isok_pset__");
    isok(s);
    s[4] = -1.0;
    isok(s);
    s[4] = 0.0;
    isok(s);
  };
  c["get_cdfbvn__"] = [] {
    double out;
    for (double h : scalars)
      for (double r : correlations)
        bind<decltype(get_cdfbvn__)>("get_cdfbvn__")(&h, &scalars[6], &r, &out);
  };
  c["phid_test__"] = [] {
    double out;
    for (double z : scalars) bind<decltype(phid_test__)>("phid_test__")(&z, &out);
  };
  // Both names are called through one signature. The lambda copies the pointer to a string
  // literal, which outlives the loop.
  for (const char* name : {"bivariate_trivariate_normal_MP_phid_", "bivariate_trivariate_normal_MP_phi_"})
    c[name] = [name] {
      for (double z : scalars) bind<decltype(bivariate_trivariate_normal_MP_phid_)>(name)(&z);
    };
  for (const char* name : {"bivariate_trivariate_normal_MP_bvn_", "bivariate_trivariate_normal_MP_bvnd_"})
    c[name] = [name] {
      auto f = bind<decltype(bivariate_trivariate_normal_MP_bvn_)>(name);
      // 12 x 12 x 11 = 1,584 calls for each name.
      for (double h : scalars)
        for (double k : scalars)
          for (double r : correlations) f(&h, &k, &r);
    };
  c["bivariate_trivariate_normal_MP_krnrdd_"] = [] {
    double a = 0.0, b = 1.0, err, res;
    bind<decltype(bivariate_trivariate_normal_MP_krnrdd_)>("bivariate_trivariate_normal_MP_krnrdd_")(
        &a, &b, host_smooth, &err, &res);
  };
  c["bivariate_trivariate_normal_MP_adoned_"] = [] {
    const double a = -3.0, b = 3.0;
    for (double tol : {1e-12, 1e-3, 0.0})
      bind<decltype(bivariate_trivariate_normal_MP_adoned_)>("bivariate_trivariate_normal_MP_adoned_")(
          host_smooth, &a, &b, &tol);
  };
  c["bivariate_trivariate_normal_MP_tvnd_"] = [] {
    auto tvnd = bind<decltype(bivariate_trivariate_normal_MP_tvnd_)>("bivariate_trivariate_normal_MP_tvnd_");
    const double limits[][3] = {{0.0, 0.0, 0.0}, {1.0, -0.5, 2.0}, {-inf, 0.0, 1.0}, {inf, inf, 0.3}};
    const double correls[][3] = {{0.0, 0.0, 0.0}, {0.5, 0.3, 0.2}, {-0.9, 0.4, -0.3}, {0.99, 0.98, 0.97}};
    for (const auto& l : limits)
      for (const auto& r : correls) tvnd(l, r);
  };
  c["bivariate_trivariate_normal_MP_trvfnd_"] = [] {
    for (double t : {0.0, 0.3, 0.9})
      bind<decltype(bivariate_trivariate_normal_MP_trvfnd_)>("bivariate_trivariate_normal_MP_trvfnd_")(&t);
  };
  c["zeroin_"] = [] {
    const double ax = 0.0, bx = 1.0;
    for (double tol : {1e-12, 0.0, nan}) bind<decltype(zeroin_)>("zeroin_")(host_fn, &ax, &bx, &tol, &tol);
  };
  c["eigen_MP_kaiser_"] = [] {
    double a[16] = {2.0, 0.5, 0.1, 0.0, 0.5, 1.0, 0.2, 0.0, 0.1, 0.2, 3.0, 0.0, 0, 0, 0, 0};
    double ev[4], trace, evsum;
    std::int32_t fault;
    kzrv_matrix_view m{a, {{1, 4}, {4, 4}}};
    kzrv_vector_view e{ev, {{1, 4}}};
    auto kaiser = bind<decltype(eigen_MP_kaiser_)>("eigen_MP_kaiser_");
    // With nrow = 4, the orders 0 and 5 fall outside 1..nrow. The matrix is not refilled between
    // orders, so each call gets it as the previous one left it.
    for (std::int32_t n : {3, 4, 0, 5}) {
      const std::int32_t nrow = 4;
      kaiser(&m, &nrow, &n, &e, &trace, &evsum, &fault);
    }
  };
  return c;
}

TEST(NoAllocation, EveryExportedRoutine) {
  const std::vector<std::string>& names = exported_functions;
  // An empty list would let the loop below pass without testing anything.
  ASSERT_FALSE(names.empty());
  init_kzrv_dll__();
  // The symbol's name contains a dot, so it cannot be written as a C++ identifier and has to be
  // looked up as a string.
  double* g_pset = bind<double>("global_variables_MP_g_pset.data");
  ASSERT_NE(g_pset, nullptr);
  a_valid_set(g_pset);
  // Built before any window opens, since the map and its std::function entries may use the heap.
  const auto table = callers();
  for (const std::string& name : names) {
    const auto it = table.find(name);
    // Ties the table to the export list: a newly exported routine fails here until it gets an
    // entry in callers().
    ASSERT_NE(it, table.end()) << name << " is exported but has no caller in this test";
    ASSERT_NE(::dlsym(RTLD_DEFAULT, name.c_str()), nullptr) << name;
    it->second();  // a first call, unwatched, for any lazy binding of the loader
    allocations = 0;
    watching = true;
    it->second();
    // The window closes before the expectation, whose failure message may itself allocate.
    watching = false;
    EXPECT_EQ(allocations.load(), 0) << name << " allocated";
  }
}

// The watch itself works: an allocation inside the window is counted.
TEST(NoAllocation, TheWatchSeesAnAllocation) {
  allocations = 0;
  watching = true;
  // The volatile pointers keep the compiler from dropping the allocations as unused, which it may
  // do for a matched pair of new and delete.
  void* volatile p = std::malloc(64);
  int* volatile q = new int(3);
  watching = false;
  std::free(p);
  delete q;
  // A lower bound, because the nested count described above can bring the total to 3.
  EXPECT_GE(allocations.load(), 2);
}

}  // namespace
