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

constexpr Word branch_statuses[] = {
#define KZRV_BRANCH_STATUS(name, NAME, value, description) {value, #name, description},
#include "model/tables/branch_statuses.inc"
#undef KZRV_BRANCH_STATUS
};

constexpr Word branch_origins[] = {
#define KZRV_BRANCH_ORIGIN(name, NAME, value, description) {value, #name, description},
#include "model/tables/branch_origins.inc"
#undef KZRV_BRANCH_ORIGIN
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

const char* branch_status_name(std::int32_t status) noexcept {
  const Word* w = find(branch_statuses, status);
  return w != nullptr ? w->name : "unknown";
}

const char* branch_origin_name(std::int32_t origin) noexcept {
  const Word* w = find(branch_origins, origin);
  return w != nullptr ? w->name : "unknown";
}

const char* status_description(std::int32_t status) noexcept {
  const Word* w = find(statuses, status);
  return w != nullptr ? w->description : "unknown";
}

}  // namespace kzrv
