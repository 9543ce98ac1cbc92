// Shared by the sources of libkzrv: the export macro, the layout and
// options arguments, and the checks of a call's arrays.  libkzrv is a thin
// C layer over the core; it keeps no state.
#pragma once

#include <cstdint>

#include "kzrv.h"
#include "libkzrv/common/arrays.hpp"
#include "model/parameters.hpp"
#include "model/solve_set.hpp"

#if defined(_WIN32)
// The .def file generated from libkzrv/symbols.list decides what the DLL exports.
#define KZRV_API extern "C"
#else
#define KZRV_API extern "C" __attribute__((visibility("default")))
#endif

namespace kzrv::capi {

// The host's layout, or the standard one for NULL.
inline Layout layout_of(const std::int32_t* layout) noexcept {
  if (layout == nullptr) return Layout::standard();
  Layout l{};
  for (int q = 0; q < quantity_count; ++q) l.position[q] = layout[q];
  return l;
}

inline Params params_of(const double* pset, const std::int32_t* layout) noexcept {
  return resolve(pset, layout_of(layout));
}

// The caller's options over the defaults (libkzrv/options.cpp): the fields
// that lie within options->size are the caller's, the others keep their
// defaults.  NULL means every default.  The words of the first problem
// (kzrv_options_problem), or nullptr when the options can be used.
const char* read_options(const kzrv_options* options, bool sensitivities,
                         kzrv_options& out) noexcept;

inline SolveOptions solve_options(const kzrv_options& o) noexcept {
  return SolveOptions{o.tol, static_cast<Method>(o.method), o.grid};
}

}  // namespace kzrv::capi
