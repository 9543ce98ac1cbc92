#include "model/names.hpp"

#include "model/parameters.hpp"

namespace kzrv {
namespace {

struct Word {
  std::int32_t value;
  const char* name;
  const char* description;
};

constexpr Word quantities[] = {
#define KZRV_QUANTITY(name, NAME, description) {q_##name, #name, description},
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
};

constexpr Word codes[] = {
#define KZRV_CODE(name, NAME, value, meaning) {value, #name, meaning},
#include "model/tables/codes.inc"
#undef KZRV_CODE
};

constexpr Word statuses[] = {
#define KZRV_STATUS(name, NAME, value, description) {value, #name, description},
#include "model/tables/statuses.inc"
#undef KZRV_STATUS
};

constexpr Word item_kinds[] = {
#define KZRV_ITEM_KIND(name, NAME, value, description) {value, #name, description},
#include "model/tables/item_kinds.inc"
#undef KZRV_ITEM_KIND
};

constexpr Word fold_curve_ends[] = {
#define KZRV_FOLD_CURVE_END(name, NAME, value, description) {value, #name, description},
#include "model/tables/fold_curve_ends.inc"
#undef KZRV_FOLD_CURVE_END
};

constexpr Word fold_curve_origins[] = {
#define KZRV_FOLD_CURVE_ORIGIN(name, NAME, value, description) {value, #name, description},
#include "model/tables/fold_curve_origins.inc"
#undef KZRV_FOLD_CURVE_ORIGIN
};

template <std::size_t N>
const Word* find(const Word (&words)[N], std::int32_t value) noexcept {
  for (const Word& w : words)
    if (w.value == value) return &w;
  return nullptr;
}

}  // namespace

static_assert(sizeof quantities / sizeof quantities[0] == quantity_count);

const char* quantity_name(std::int32_t q) noexcept {
  const Word* w = find(quantities, q);
  return w != nullptr ? w->name : nullptr;
}

const char* quantity_description(std::int32_t q) noexcept {
  const Word* w = find(quantities, q);
  return w != nullptr ? w->description : nullptr;
}

const char* code_meaning(std::int32_t code) noexcept {
  const Word* w = find(codes, code);
  return w != nullptr ? w->description : "unknown code";
}

const char* status_name(std::int32_t status) noexcept {
  const Word* w = find(statuses, status);
  return w != nullptr ? w->name : "unknown";
}

const char* item_kind_name(std::int32_t kind) noexcept {
  const Word* w = find(item_kinds, kind);
  return w != nullptr ? w->name : "unknown";
}

const char* fold_curve_end_name(std::int32_t end) noexcept {
  const Word* w = find(fold_curve_ends, end);
  return w != nullptr ? w->name : "unknown";
}

const char* fold_curve_origin_name(std::int32_t origin) noexcept {
  const Word* w = find(fold_curve_origins, origin);
  return w != nullptr ? w->name : "unknown";
}

const char* status_description(std::int32_t status) noexcept {
  const Word* w = find(statuses, status);
  return w != nullptr ? w->description : "unknown";
}

}  // namespace kzrv
