#include "model/names.hpp"

#include "model/parameters.hpp"

namespace kzrv {
namespace {

struct Word {
  std::int32_t value;
  const char* name;
  const char* description;
};

// The enum Quantity expands the same table, so reordering its rows moves enumerators and words
// together.
constexpr Word quantities[] = {
#define KZRV_QUANTITY(name, NAME, description) {q_##name, #name, description},
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
};

// Values come from the table rather than from row order, so they may have gaps.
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

constexpr Word derivatives[] = {
#define KZRV_DERIVATIVE(name, NAME, value, description) {value, #name, description},
#include "model/tables/derivatives.inc"
#undef KZRV_DERIVATIVE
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

// The name or the description of the word with this value, or `otherwise`.
template <std::size_t N>
const char* name_in(const Word (&words)[N], std::int32_t value, const char* otherwise) noexcept {
  for (const Word& w : words)
    if (w.value == value) return w.name;
  return otherwise;
}

template <std::size_t N>
const char* description_in(const Word (&words)[N], std::int32_t value, const char* otherwise) noexcept {
  for (const Word& w : words)
    if (w.value == value) return w.description;
  return otherwise;
}

}  // namespace

static_assert(sizeof quantities / sizeof quantities[0] == quantity_count);

const char* quantity_name(std::int32_t q) noexcept { return name_in(quantities, q, nullptr); }

const char* quantity_description(std::int32_t q) noexcept {
  return description_in(quantities, q, nullptr);
}

const char* code_meaning(std::int32_t code) noexcept {
  return description_in(codes, code, "unknown code");
}

const char* status_name(std::int32_t status) noexcept { return name_in(statuses, status, "unknown"); }

const char* fold_curve_end_name(std::int32_t end) noexcept {
  return name_in(fold_curve_ends, end, "unknown");
}

const char* fold_curve_origin_name(std::int32_t origin) noexcept {
  return name_in(fold_curve_origins, origin, "unknown");
}

const char* status_description(std::int32_t status) noexcept {
  return description_in(statuses, status, "unknown");
}

const char* item_kind_name(std::int32_t kind) noexcept { return name_in(item_kinds, kind, "unknown"); }

const char* branch_status_name(std::int32_t status) noexcept {
  return name_in(branch_statuses, status, "unknown");
}

const char* branch_origin_name(std::int32_t origin) noexcept {
  return name_in(branch_origins, origin, "unknown");
}

const char* derivative_name(std::int32_t derivative) noexcept {
  return name_in(derivatives, derivative, "unknown");
}

}  // namespace kzrv
