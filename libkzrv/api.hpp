// Shared by the sources of libkzrv: the export macro and the layout
// argument.  libkzrv is a thin C layer over the core; it keeps no state.
#pragma once

#include <cstdint>

#include "kzrv.h"
#include "model/parameters.hpp"

#if defined(_WIN32)
// The .def file generated from libkzrv/symbols.list decides what the DLL exports.
#define KZRV_API extern "C"
#else
#define KZRV_API extern "C" __attribute__((visibility("default")))
#endif

namespace kzrv::capi {

static_assert(int{KZRV_NQUANTITIES} == int{quantity_count} && int{KZRV_MSA} == int{q_msa} &&
                  int{KZRV_SWWA} == int{q_swwa} && int{KZRV_SVWB} == int{q_svwb},
              "kzrv.h and the core order the quantities alike");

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

}  // namespace kzrv::capi
