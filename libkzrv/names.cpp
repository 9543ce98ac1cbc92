// The library's words for its quantities, codes and outcomes, and the
// checks that include/kzrv.h spells every one of them as the core's tables
// do.
#include "libkzrv/api.hpp"
#include "model/names.hpp"
#include "model/selection.hpp"
#include "model/status.hpp"
#include "model/validate.hpp"

#define KZRV_QUANTITY(name, NAME, description) \
  static_assert(int{KZRV_##NAME} == int{kzrv::q_##name}, "kzrv.h orders the quantities as the core");
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
static_assert(int{KZRV_NQUANTITIES} == int{kzrv::quantity_count});

#define KZRV_CODE(name, NAME, value, meaning) \
  static_assert(int{KZRV_##NAME} == kzrv::name, "kzrv.h numbers the codes as the core");
#include "model/tables/codes.inc"
#undef KZRV_CODE

#define KZRV_STATUS(name, NAME, value, description)                          \
  static_assert(int{KZRV_STATUS_##NAME} == static_cast<int>(kzrv::Status::name), \
                "kzrv.h numbers the statuses as the core");
#include "model/tables/statuses.inc"
#undef KZRV_STATUS

#define KZRV_SELECTION(name, NAME, value, description)                            \
  static_assert(int{KZRV_SELECT_##NAME} == static_cast<int>(kzrv::Selection::name), \
                "kzrv.h numbers the selections as the core");
#include "model/tables/selections.inc"
#undef KZRV_SELECTION

KZRV_API const char* kzrv_selection_name(std::int32_t select) {
  return kzrv::selection_name(select);
}

KZRV_API const char* kzrv_quantity_name(std::int32_t q) { return kzrv::quantity_name(q); }

KZRV_API const char* kzrv_quantity_description(std::int32_t q) {
  return kzrv::quantity_description(q);
}

KZRV_API const char* kzrv_code_meaning(std::int32_t code) { return kzrv::code_meaning(code); }

KZRV_API const char* kzrv_status_name(std::int32_t status) { return kzrv::status_name(status); }

KZRV_API const char* kzrv_item_kind_name(std::int32_t kind) { return kzrv::item_kind_name(kind); }

KZRV_API const char* kzrv_status_description(std::int32_t status) {
  return kzrv::status_description(status);
}
