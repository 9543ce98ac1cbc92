// The library's words for its quantities, codes and solve outcomes.
#include "libkzrv/api.hpp"
#include "model/names.hpp"

KZRV_API const char* kzrv_quantity_name(std::int32_t q) { return kzrv::quantity_name(q); }

KZRV_API const char* kzrv_code_meaning(std::int32_t code) { return kzrv::code_meaning(code); }

KZRV_API const char* kzrv_status_name(std::int32_t status) { return kzrv::status_name(status); }
