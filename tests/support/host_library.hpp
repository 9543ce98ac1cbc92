// A host's view of lib_kZRV: a fresh copy of the built shared object loaded
// with dlopen, and routines and data bound by their exported names.
//
// Each HostLibrary copies the file to a new path before loading it, so the
// dynamic loader maps a new instance whose module variables are at their
// load-time values, independent of every other instance in the process.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "lib_kzrv.h"

class HostLibrary {
 public:
  HostLibrary() {
    namespace fs = std::filesystem;
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("kzrv-host-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
    path_ = dir_ / "lib_kZRV.so";
    fs::copy_file(KZRV_LIBRARY_PATH, path_, fs::copy_options::overwrite_existing);
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
  }
  ~HostLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  void* symbol(const char* name) const {
    ::dlerror();
    void* p = ::dlsym(handle_, name);
    if (p == nullptr) throw std::runtime_error(std::string("dlsym: ") + name);
    return p;
  }

  // A routine bound by name, typed after its declaration in lib_kzrv.h:
  //   auto init = lib.fn<decltype(init_kzrv_dll__)>("init_kzrv_dll__");
  template <class Signature>
  Signature* fn(const char* name) const {
    return reinterpret_cast<Signature*>(symbol(name));
  }

  template <class T>
  T* data(const char* name) const {
    return static_cast<T*>(symbol(name));
  }

  // The fourteen index variables in their standard order.
  static constexpr const char* registry_names[14] = {
      "global_variables_MP_msa",  "global_variables_MP_mva",  "global_variables_MP_maa",
      "global_variables_MP_mwa",  "global_variables_MP_svva", "global_variables_MP_svaa",
      "global_variables_MP_svwa", "global_variables_MP_sawa", "global_variables_MP_swwa",
      "global_variables_MP_mcb",  "global_variables_MP_mvb",  "global_variables_MP_mwb",
      "global_variables_MP_svvb", "global_variables_MP_svwb"};

  std::int32_t* registry(int i) const { return data<std::int32_t>(registry_names[i]); }
  double* g_pset() const { return data<double>("global_variables_MP_g_pset.data"); }

  void init() const { fn<decltype(init_kzrv_dll__)>("init_kzrv_dll__")(); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  void* handle_ = nullptr;
};

// Parameter sets in the standard layout, and their image under a
// permutation of positions: set[i] moves to position perm[i].
struct Permutation {
  int to[14];  // 0-based target position of standard position i

  void apply(HostLibrary& lib) const {
    for (int i = 0; i < 14; ++i) *lib.registry(i) = to[i] + 1;
  }
  void permute(const double* standard, double* out) const {
    for (int i = 0; i < 14; ++i) out[to[i]] = standard[i];
  }
};

inline constexpr Permutation swap_msa_mva{{1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
inline constexpr Permutation reversed{{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
