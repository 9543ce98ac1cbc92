// The policy every surface follows: which options a solve or a scan takes,
// in the words every surface prints when it refuses them, and how many
// threads a batch may use.
#include <cmath>
#include <cstring>

#include "libkzrv/api.hpp"
#include "libkzrv/common/cores.hpp"
#include "libkzrv/common/sized.hpp"

KZRV_API void kzrv_default_options(kzrv_options* options) {
  if (options == nullptr) return;
  options->size = sizeof(kzrv_options);
  options->tol = 1e-10;
  options->threads = 0;
  options->method = KZRV_METHOD_REFINED;
  options->grid = 1000;
  options->select = KZRV_SELECT_LOWEST;
}

namespace kzrv::capi {

const char* read_options(const kzrv_options* options, bool sensitivities,
                         kzrv_options& out) noexcept {
  kzrv_default_options(&out);
  if (!read_sized(options, out, &kzrv_options::tol, &kzrv_options::threads,
                  &kzrv_options::method, &kzrv_options::grid, &kzrv_options::select))
    return unknown_size;
  if (!(std::isfinite(out.tol) && out.tol >= 0.0)) return "tol must be a finite number >= 0";
  if (out.threads < 0) return "threads must be >= 0";
  if (out.method != KZRV_METHOD_LEGACY && out.method != KZRV_METHOD_REFINED)
    return "method must be legacy or refined";
  if (out.grid < 1) return "grid must be >= 1";
  if (kzrv_selection_name(out.select) == nullptr)
    return "select must be lowest, highest, follow or bracket";
  if (sensitivities && out.method != KZRV_METHOD_REFINED)
    return "sensitivities need the refined method";
  return nullptr;
}

}  // namespace kzrv::capi

KZRV_API const char* kzrv_options_problem(const kzrv_options* options, std::int32_t sensitivities) {
  kzrv_options o;
  return kzrv::capi::read_options(options, sensitivities != 0, o);
}

KZRV_API const char* kzrv_start_problem(const kzrv_options* options, std::int32_t starts) {
  kzrv_options o;
  if (const char* problem = kzrv::capi::read_options(options, false, o)) return problem;
  if (o.select == KZRV_SELECT_FOLLOW && starts == 0)
    return "select follow needs start sets and their equilibria";
  if (o.select != KZRV_SELECT_FOLLOW && starts != 0) return "start sets need select follow";
  return nullptr;
}

// The options of the two scans of a set, by the name of the field each sets
// (kzrv_options, kzrv_certified_options), with the words that refuse one
// given to the other scan: the ordinary scan refines sign changes on a grid
// at a tolerance; the certified scan encloses roots within a work budget.
struct ScanOption {
  const char* name;
  const char* by_certified;  // nullptr: the certified scan takes it
  const char* by_ordinary;   // nullptr: the ordinary scan takes it
};

constexpr ScanOption scan_options[] = {
    {"tol", "tol does not apply to the certified scan", nullptr},
    {"grid", "grid does not apply to the certified scan", nullptr},
    {"method", "method does not apply to the certified scan", nullptr},
    {"sensitivities", "sensitivities does not apply to the certified scan", nullptr},
    {"threads", nullptr, nullptr},
    {"max_intervals", nullptr, "max_intervals applies to the certified scan only"},
    {"max_seconds", nullptr, "max_seconds applies to the certified scan only"},
    {"max_evaluations", nullptr, "max_evaluations applies to the certified scan only"},
};

KZRV_API const char* kzrv_scan_option_problem(std::int32_t certified, const char* option) {
  if (option == nullptr) return "a scan's option needs its name";
  for (const ScanOption& s : scan_options)
    if (std::strcmp(option, s.name) == 0) return certified != 0 ? s.by_certified : s.by_ordinary;
  return "not an option of a scan";
}

KZRV_API std::int32_t kzrv_thread_count(std::int32_t threads) {
  // 0 can only mean a refused argument, because thread_limit gives at least 1 for every other
  // request.
  if (threads < 0) return 0;
  return static_cast<std::int32_t>(kzrv::capi::thread_limit(threads));
}

KZRV_API const char* kzrv_method_name(std::int32_t method) {
  switch (method) {
    case KZRV_METHOD_LEGACY: return "legacy";
    case KZRV_METHOD_REFINED: return "refined";
    default: return nullptr;
  }
}
