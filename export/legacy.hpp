// Shared by the by-address shims of the legacy surface.
//
// Everything here is internal to lib_kZRV: the export macro, the working
// set g_pset and the snapshot of the registry that a model routine takes
// when it starts.
#pragma once

#include <cstdint>

#include "model/parameters.hpp"

#define KZRV_INTERNAL_BUILD
#include "lib_kzrv.h"

#if defined(_WIN32)
// The .def file generated from the export list decides what a DLL exports.
#define KZRV_EXPORT
#else
#define KZRV_EXPORT __attribute__((visibility("default")))
#endif

// An assembler-level name, for symbols whose names are not C identifiers
// (the dotted array storage).  The platform's user-label prefix ("_" on
// 32-bit Windows) is added, since an asm label bypasses it.
#define KZRV_STR2(x) #x
#define KZRV_STR(x) KZRV_STR2(x)
#define KZRV_ASM_NAME(name) __asm__(KZRV_STR(__USER_LABEL_PREFIX__) name)

namespace kzrv::legacy {

// The working parameter set g_pset, exported as global_variables_MP_g_pset.data.
extern double g_pset[pset_size] KZRV_ASM_NAME("global_variables_MP_g_pset.data");

// The registry as it stands now.
Layout registry() noexcept;

// The registry resolved against a host's parameter set.
inline Params lookup(const double* pset) noexcept { return resolve(pset, registry()); }

}  // namespace kzrv::legacy
