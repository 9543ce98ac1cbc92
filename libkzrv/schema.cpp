// The one schema of every surface's results: the fields of a solve, a scan,
// a check, a map and the branches, in their order, with where each is read
// from.  The command line, Python, R and Dask make their columns from these
// tables.
#include "kzrv_certified.h"
#include "libkzrv/api.hpp"
#include "libkzrv/fields.hpp"

namespace {

using namespace kzrv::fields;

// dx*/dtheta, dpr*/dtheta, dpa*/dtheta for the quantities in their order:
// the layout of a set's sensitivities.
constexpr const char* sensitivity_names[] = {
#define KZRV_QUANTITY(name, NAME, description) "dx_d" #name,
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
#define KZRV_QUANTITY(name, NAME, description) "dpr_d" #name,
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
#define KZRV_QUANTITY(name, NAME, description) "dpa_d" #name,
#include "model/tables/quantities.inc"
#undef KZRV_QUANTITY
};
static_assert(sizeof sensitivity_names / sizeof sensitivity_names[0] == kzrv::sensitivity_count);
static_assert(int{KZRV_SENSITIVITIES_WIDTH} == kzrv::sensitivity_count);
static_assert(int{KZRV_VALUES_WIDTH} == kzrv::value_count);

// The width of the row a table's fields read from: one more than the
// highest position of a field of these sources.
template <std::size_t N>
constexpr std::int32_t width(const kzrv_field (&fields)[N], bool values) {
  std::int32_t w = 0;
  for (const kzrv_field& f : fields) {
    const bool from_values = f.source == KZRV_SOURCE_VALUES;
    const bool from_info = f.source == KZRV_SOURCE_INFO || f.source == KZRV_SOURCE_STATUS ||
                           f.source == KZRV_SOURCE_MEANING || f.source == KZRV_SOURCE_KIND ||
                           f.source == KZRV_SOURCE_CURVE_END || f.source == KZRV_SOURCE_CURVE_ORIGIN ||
                           f.source == KZRV_SOURCE_BRANCH_STATUS ||
                           f.source == KZRV_SOURCE_BRANCH_ORIGIN;
    if ((values ? from_values : from_info) && f.index + 1 > w) w = f.index + 1;
  }
  return w;
}
static_assert(width(solve_fields, true) == KZRV_VALUES_WIDTH && width(solve_fields, false) == KZRV_INFO_WIDTH);
static_assert(width(fold_fields, true) == KZRV_FOLLOW_VALUES_WIDTH &&
              width(fold_fields, true) == KZRV_VALUES_WIDTH + 2);
static_assert(width(equilibria_fields, true) == KZRV_VALUES_WIDTH &&
              width(equilibria_fields, false) == KZRV_INFO_WIDTH);
// The hosts read the info of every table with one width.
static_assert(int{KZRV_CERTIFIED_INFO_WIDTH} == int{KZRV_INFO_WIDTH});
static_assert(width(certified_fields, true) == KZRV_CERTIFIED_BOUNDS_WIDTH &&
              width(certified_fields, false) == KZRV_CERTIFIED_INFO_WIDTH);
static_assert(width(map_point_fields, true) == kzrv_map_point_width &&
              width(map_point_fields, false) == 1);
static_assert(width(map_cusp_fields, true) == 3 && width(map_cusp_fields, false) == 1);
static_assert(width(map_curve_fields, true) == 2 &&
              width(map_curve_fields, false) == kzrv_map_curve_width);
static_assert(width(map_region_fields, true) == 2 && width(map_region_fields, false) == 1);
static_assert(width(branch_point_fields, true) == KZRV_BRANCH_POINT_VALUES_WIDTH &&
              width(branch_point_fields, false) == KZRV_BRANCH_POINT_INFO_WIDTH);
static_assert(width(branch_fold_fields, true) == KZRV_BRANCH_FOLD_VALUES_WIDTH &&
              width(branch_fold_fields, false) == KZRV_BRANCH_FOLD_INFO_WIDTH);
static_assert(width(branch_fields, true) == KZRV_BRANCH_VALUES_WIDTH &&
              width(branch_fields, false) == KZRV_BRANCH_INFO_WIDTH);

// A table's fields: `fields`, then those of `more` (none for most).
struct Table {
  const kzrv_field* fields;
  std::int32_t size;
  const kzrv_field* more = nullptr;
  std::int32_t more_size = 0;
  std::int32_t count() const noexcept { return size + more_size; }
  const kzrv_field& at(std::int32_t i) const noexcept {
    return i < size ? fields[i] : more[i - size];
  }
};

template <std::size_t N>
constexpr Table table(const kzrv_field (&fields)[N]) {
  return Table{fields, static_cast<std::int32_t>(N)};
}

bool find_table(std::int32_t id, Table& out) noexcept {
  switch (id) {
    case KZRV_TABLE_SOLVE: out = table(solve_fields); return true;
    case KZRV_TABLE_EQUILIBRIA: out = table(equilibria_fields); return true;
    case KZRV_TABLE_CHECK: out = table(check_fields); return true;
    case KZRV_TABLE_CERTIFIED: out = table(certified_fields); return true;
    case KZRV_TABLE_MAP_POINTS: out = table(map_point_fields); return true;
    case KZRV_TABLE_MAP_CUSPS: out = table(map_cusp_fields); return true;
    case KZRV_TABLE_MAP_CURVES: out = table(map_curve_fields); return true;
    case KZRV_TABLE_MAP_REGIONS: out = table(map_region_fields); return true;
    case KZRV_TABLE_BRANCH_POINTS: out = table(branch_point_fields); return true;
    case KZRV_TABLE_BRANCH_FOLDS: out = table(branch_fold_fields); return true;
    case KZRV_TABLE_BRANCHES: out = table(branch_fields); return true;
    case KZRV_TABLE_FOLLOW:
      out = table(solve_fields);
      out.more = fold_fields;
      out.more_size = static_cast<std::int32_t>(sizeof fold_fields / sizeof fold_fields[0]);
      return true;
    default: return false;
  }
}

// Only the solve and the scan have sensitivities.
bool has_sensitivities(std::int32_t id) noexcept {
  return id == KZRV_TABLE_SOLVE || id == KZRV_TABLE_EQUILIBRIA || id == KZRV_TABLE_FOLLOW;
}

}  // namespace

KZRV_API std::int32_t kzrv_table_size(std::int32_t id, std::int32_t sensitivities) {
  Table t;
  if (!find_table(id, t)) return -1;
  return t.count() + (sensitivities != 0 && has_sensitivities(id) ? kzrv::sensitivity_count : 0);
}

KZRV_API std::int32_t kzrv_table_field(std::int32_t id, std::int32_t i, kzrv_field* field) {
  Table t;
  if (field == nullptr || !find_table(id, t) || i < 0 || i >= kzrv_table_size(id, 1))
    return KZRV_ERROR_ARGUMENT;
  if (i < t.count())
    *field = t.at(i);
  else
    *field = kzrv_field{sensitivity_names[i - t.count()], KZRV_FIELD_REAL, KZRV_SOURCE_SENSITIVITY,
                        i - t.count()};
  return 0;
}
