// What the solve or the scan of one set found (model/tables/statuses.inc).
#pragma once

#include <cstdint>

namespace kzrv {

enum class Status : std::int32_t {
#define KZRV_STATUS(name, NAME, value, description) name = value,
#include "model/tables/statuses.inc"
#undef KZRV_STATUS
};

}  // namespace kzrv
