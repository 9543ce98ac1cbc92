// Shared by the sources of libkzrv: the export macro and the layout
// argument.  libkzrv is a thin C layer over the core; it keeps no state.
#pragma once

#include <cstddef>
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

namespace kzrv::capi {

// The caller's options over the defaults: the fields that lie within
// options->size are the caller's, the others keep their defaults (a
// caller compiled against an older header passes a smaller size).  NULL
// means every default.  False for a size below that of the size field or
// above the structure this library knows (options it cannot honour).
inline bool read_options(const kzrv_options* options, kzrv_options& out) noexcept {
  kzrv_default_options(&out);
  if (options == nullptr) return true;
  const std::int64_t size = options->size;
  if (size < static_cast<std::int64_t>(sizeof(std::int64_t)) ||
      size > static_cast<std::int64_t>(sizeof(kzrv_options)))
    return false;
  auto within = [size](std::size_t offset, std::size_t bytes) {
    return static_cast<std::int64_t>(offset + bytes) <= size;
  };
  if (within(offsetof(kzrv_options, tol), sizeof out.tol)) out.tol = options->tol;
  if (within(offsetof(kzrv_options, threads), sizeof out.threads)) out.threads = options->threads;
  if (within(offsetof(kzrv_options, method), sizeof out.method)) out.method = options->method;
  return true;
}

// read_options for a solve or a scan: also false for a negative thread
// count, an unknown method, or sensitivities asked of a method without them.
inline bool read_solve_options(const kzrv_options* options, const double* sensitivities,
                               kzrv_options& out) noexcept {
  if (!read_options(options, out) || out.threads < 0) return false;
  if (out.method != KZRV_METHOD_LEGACY && out.method != KZRV_METHOD_REFINED) return false;
  return sensitivities == nullptr || out.method == KZRV_METHOD_REFINED;
}

}  // namespace kzrv::capi
