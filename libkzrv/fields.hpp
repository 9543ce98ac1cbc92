// The fields of the result tables, in their order, with where each is
// read from: the one place a field's position is written.  The schema's
// entry points (libkzrv/schema.cpp) hand these tables to every surface, and
// the writers of rows (the solve, the scans, the certified scan) take their
// positions from them by name, at compile time (at(table, "x")).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kzrv.h"

namespace kzrv::fields {

// A solved set's or a root's values, status and code: the same fields, at
// the same positions, in the solve's and the scan's tables.
#define KZRV_SOLVED_FIELDS                               \
  {"x", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},         \
      {"pr", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},    \
      {"pa", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 2},    \
      {"prior", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 3}, \
      {"residual", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 4}, \
      {"dr_dx", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 5},    \
      {"log_pa", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 6},   \
      {"log1m_pa", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 7}, \
      {"log_pr", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 8},   \
      {"log1m_pr", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 9}, \
      {"status", KZRV_FIELD_TEXT, KZRV_SOURCE_STATUS, 1}, \
      {"code", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 0},  \
      {"meaning", KZRV_FIELD_TEXT, KZRV_SOURCE_MEANING, 0}

inline constexpr kzrv_field solve_fields[] = {
    {"row", KZRV_FIELD_INTEGER, KZRV_SOURCE_ROW, 0},
    KZRV_SOLVED_FIELDS,
    {"sign_change", KZRV_FIELD_BOOLEAN, KZRV_SOURCE_INFO, 2},
    {"nan_at_0", KZRV_FIELD_BOOLEAN, KZRV_SOURCE_INFO, 3},
};

// A solve by select follow: the solve's fields, then where the branch
// folded, read from a values row of the results and the 2 of folds.
inline constexpr kzrv_field fold_fields[] = {
    {"fold_t", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, KZRV_VALUES_WIDTH},
    {"fold_x", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, KZRV_VALUES_WIDTH + 1},
};

inline constexpr kzrv_field equilibria_fields[] = {
    {"row", KZRV_FIELD_INTEGER, KZRV_SOURCE_ROW, 0},
    {"roots", KZRV_FIELD_INTEGER, KZRV_SOURCE_COUNT, 0},
    {"root", KZRV_FIELD_INTEGER, KZRV_SOURCE_ROOT, 0},
    KZRV_SOLVED_FIELDS,
    {"nan_at_0", KZRV_FIELD_BOOLEAN, KZRV_SOURCE_INFO, 2},
    {"roots_missed", KZRV_FIELD_BOOLEAN, KZRV_SOURCE_INFO, 3},
};

inline constexpr kzrv_field check_fields[] = {
    {"row", KZRV_FIELD_INTEGER, KZRV_SOURCE_ROW, 0},
    {"code", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 0},
    {"meaning", KZRV_FIELD_TEXT, KZRV_SOURCE_MEANING, 0},
};

// An item of a certified scan (libkzrv_certified): values x_lower,
// x_upper; info kind, sign of r at x_lower, at x_upper, code.
inline constexpr kzrv_field certified_fields[] = {
    {"row", KZRV_FIELD_INTEGER, KZRV_SOURCE_ROW, 0},
    {"items", KZRV_FIELD_INTEGER, KZRV_SOURCE_COUNT, 0},
    {"item", KZRV_FIELD_INTEGER, KZRV_SOURCE_ROOT, 0},
    {"x_lower", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"x_upper", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"kind", KZRV_FIELD_TEXT, KZRV_SOURCE_KIND, 0},
    {"sign_lower", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 1},
    {"sign_upper", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 2},
    {"code", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 3},
    {"meaning", KZRV_FIELD_TEXT, KZRV_SOURCE_MEANING, 3},
};

#undef KZRV_SOLVED_FIELDS

// The tables of a map (kzrv_map): values the doubles of an item (a fold
// point, a cusp, a curve, a cell), info its int32s.
inline constexpr kzrv_field map_point_fields[] = {
    {"curve", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 0},
    {"theta1", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"theta2", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"x", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 2},
    {"dr_dtheta1", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 3},
    {"dr_dtheta2", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 4},
    {"d2r_dx2", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 5},
};

inline constexpr kzrv_field map_cusp_fields[] = {
    {"curve", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 0},
    {"theta1", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"theta2", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"x", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 2},
};

inline constexpr kzrv_field map_curve_fields[] = {
    {"curve", KZRV_FIELD_INTEGER, KZRV_SOURCE_POSITION, 0},
    {"first_end", KZRV_FIELD_TEXT, KZRV_SOURCE_CURVE_END, 0},
    {"last_end", KZRV_FIELD_TEXT, KZRV_SOURCE_CURVE_END, 1},
    {"found", KZRV_FIELD_TEXT, KZRV_SOURCE_CURVE_ORIGIN, 2},
    {"seed_theta1", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"seed_theta2", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"first_point", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 3},
    {"points", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 4},
};

inline constexpr kzrv_field map_region_fields[] = {
    {"theta1", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"theta2", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"count", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 0},
};

// The tables of kzrv_branches: values the doubles of an item (a point, a
// fold, a branch), info its int32s; theta the moving quantity.
inline constexpr kzrv_field branch_point_fields[] = {
    {"theta", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"x", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"pr", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 2},
    {"pa", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 3},
    {"dr_dx", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 4},
    {"branch", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 0},
    {"stable", KZRV_FIELD_BOOLEAN, KZRV_SOURCE_INFO, 1},
};

inline constexpr kzrv_field branch_fold_fields[] = {
    {"theta", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"x", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"branch", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 0},
    {"next_branch", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 1},
};

inline constexpr kzrv_field branch_fields[] = {
    {"branch", KZRV_FIELD_INTEGER, KZRV_SOURCE_POSITION, 0},
    {"status", KZRV_FIELD_TEXT, KZRV_SOURCE_BRANCH_STATUS, 0},
    {"found", KZRV_FIELD_TEXT, KZRV_SOURCE_BRANCH_ORIGIN, 1},
    {"theta_first", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 0},
    {"theta_end", KZRV_FIELD_REAL, KZRV_SOURCE_VALUES, 1},
    {"first_point", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 2},
    {"points", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 3},
    {"previous", KZRV_FIELD_INTEGER, KZRV_SOURCE_INFO, 4},
};

// The position of the field `name` of a table (in values or info, as its
// source says): a name the table does not
// have is an error of the compilation (a throw in a constant evaluation).
template <std::size_t N>
consteval std::int32_t at(const kzrv_field (&fields)[N], std::string_view name) {
  for (const kzrv_field& f : fields)
    if (std::string_view(f.name) == name) return f.index;
  throw "no field of this name";
}

}  // namespace kzrv::fields
