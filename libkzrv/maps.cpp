// kzrv_map: the arguments checked, the set validated through the core's
// check, and kzrv::equilibrium_map writing into the caller's columns.  The
// curve points are also kept in libkzrv's own storage, which the region
// grid reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "libkzrv/api.hpp"
#include "libkzrv/common/sized.hpp"
#include "libkzrv/fields.hpp"
#include "model/fold_curves.hpp"
#include "model/names.hpp"
#include "model/validate.hpp"

#define KZRV_FOLD_CURVE_END(name, NAME, value, description)                           \
  static_assert(int{KZRV_CURVE_##NAME} == static_cast<int>(kzrv::FoldCurveEnd::name), \
                "kzrv.h numbers the curve ends as the core");
#include "model/tables/fold_curve_ends.inc"
#undef KZRV_FOLD_CURVE_END
#define KZRV_FOLD_CURVE_ORIGIN(name, NAME, value, description)                           \
  static_assert(int{KZRV_CURVE_##NAME} == static_cast<int>(kzrv::FoldCurveOrigin::name), \
                "kzrv.h numbers the curve origins as the core");
#include "model/tables/fold_curve_origins.inc"
#undef KZRV_FOLD_CURVE_ORIGIN

namespace {

std::int32_t narrow(std::int64_t v) noexcept {
  return v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                       : static_cast<std::int32_t>(v);
}

class Columns final : public kzrv::MapSink {
 public:
  std::int64_t point_capacity = 0, cusp_capacity = 0, curve_capacity = 0, cell_capacity = 0;
  double *point_values = nullptr, *cusp_values = nullptr, *curve_values = nullptr,
         *cell_values = nullptr;
  std::int32_t *point_curve = nullptr, *cusp_curve = nullptr, *curve_info = nullptr,
               *cell_count = nullptr;

  // Each value at the position of its field in the schema's map tables.
  void point(std::int64_t i, const kzrv::FoldPoint& p) noexcept override {
    using kzrv::fields::at, kzrv::fields::map_point_fields;
    if (i >= point_capacity) return;
    double* v = point_values + kzrv_map_point_width * i;
    v[at(map_point_fields, "theta1")] = p.theta1;
    v[at(map_point_fields, "theta2")] = p.theta2;
    v[at(map_point_fields, "x")] = p.x;
    v[at(map_point_fields, "dr_dtheta1")] = p.r_theta1;
    v[at(map_point_fields, "dr_dtheta2")] = p.r_theta2;
    v[at(map_point_fields, "d2r_dx2")] = p.r_xx;
    point_curve[i + at(map_point_fields, "curve")] = p.curve;
  }
  void cusp(std::int64_t i, const kzrv::MapCusp& c) noexcept override {
    using kzrv::fields::at, kzrv::fields::map_cusp_fields;
    if (i >= cusp_capacity) return;
    double* v = cusp_values + 3 * i;
    v[at(map_cusp_fields, "theta1")] = c.theta1;
    v[at(map_cusp_fields, "theta2")] = c.theta2;
    v[at(map_cusp_fields, "x")] = c.x;
    cusp_curve[i + at(map_cusp_fields, "curve")] = c.curve;
  }
  void curve(std::int64_t i, const kzrv::FoldCurve& c) noexcept override {
    using kzrv::fields::at, kzrv::fields::map_curve_fields;
    if (i >= curve_capacity) return;
    double* v = curve_values + 2 * i;
    v[at(map_curve_fields, "seed_theta1")] = c.seed_theta1;
    v[at(map_curve_fields, "seed_theta2")] = c.seed_theta2;
    std::int32_t* info = curve_info + kzrv_map_curve_width * i;
    info[at(map_curve_fields, "first_end")] = static_cast<std::int32_t>(c.first_end);
    info[at(map_curve_fields, "last_end")] = static_cast<std::int32_t>(c.last_end);
    info[at(map_curve_fields, "found")] = static_cast<std::int32_t>(c.found);
    info[at(map_curve_fields, "first_point")] = narrow(c.first_point);
    info[at(map_curve_fields, "points")] = narrow(c.points);
  }
  void cell(std::int64_t i, const kzrv::MapCell& c) noexcept override {
    using kzrv::fields::at, kzrv::fields::map_region_fields;
    if (i >= cell_capacity) return;
    cell_values[2 * i + at(map_region_fields, "theta1")] = c.theta1;
    cell_values[2 * i + at(map_region_fields, "theta2")] = c.theta2;
    cell_count[i + at(map_region_fields, "count")] = c.count;
  }
};

bool room(std::int64_t n, std::int64_t bytes, const void* a, const void* b) noexcept {
  return n >= 0 && n <= kzrv::capi::max_items(bytes) && (n == 0 || (a != nullptr && b != nullptr));
}

// The caller's options over the defaults (read_sized), with the plane:
// the words of the first problem (kzrv_map_options_problem), or nullptr.
const char* read_map_options(const kzrv_map_options* options, std::int32_t quantity1,
                             double from1, double to1, std::int32_t quantity2, double from2,
                             double to2, kzrv_map_options& o) noexcept {
  kzrv_default_map_options(&o);
  if (!kzrv::capi::read_sized(options, o, &kzrv_map_options::tol, &kzrv_map_options::max_step,
                              &kzrv_map_options::max_points, &kzrv_map_options::lines,
                              &kzrv_map_options::cells, &kzrv_map_options::grid))
    return kzrv::capi::unknown_size;
  const auto in_range = [](std::int32_t q) { return q >= 0 && q < kzrv::quantity_count; };
  if (!in_range(quantity1) || !in_range(quantity2))
    return "quantity must be one of the 14 quantities (0 to 13)";
  if (quantity1 == quantity2) return "the two quantities must differ";
  const auto range = [](double from, double to) { return std::isfinite(to - from) && from != to; };
  if (!range(from1, to1) || !range(from2, to2))
    return "start and stop must differ and be finite, and so must stop - start";
  if (!(o.tol >= 1e-14 && o.tol <= 1e-6)) return "tol must be in [1e-14, 1e-6]";
  if (!(o.max_step > 0.0 && o.max_step <= 0.25)) return "max_step must be in (0, 0.25]";
  if (o.max_points < 1 || o.max_points > 10000000) return "max_points must be in 1..10000000";
  static_assert(kzrv::max_map_lines == 64 && kzrv::max_map_cells == 4000,
                "the words name the largest counts");
  if (o.lines < 0 || o.lines > kzrv::max_map_lines) return "lines must be in 0..64";
  if (o.cells < 1 || o.cells > kzrv::max_map_cells) return "cells must be in 1..4000";
  if (o.grid < 1) return "grid must be >= 1";
  return nullptr;
}

}  // namespace

KZRV_API void kzrv_default_map_options(kzrv_map_options* options) {
  if (options == nullptr) return;
  const kzrv::MapOptions d;
  *options = kzrv_map_options{sizeof(kzrv_map_options), d.tol, d.max_step, d.max_points,
                              d.lines, d.cells, d.grid};
}

KZRV_API const char* kzrv_map_options_problem(const kzrv_map_options* options,
                                              std::int32_t quantity1, double from1, double to1,
                                              std::int32_t quantity2, double from2, double to2) {
  kzrv_map_options o;
  return read_map_options(options, quantity1, from1, to1, quantity2, from2, to2, o);
}

KZRV_API const char* kzrv_curve_end_name(std::int32_t end) {
  return kzrv::fold_curve_end_name(end);
}

KZRV_API const char* kzrv_curve_origin_name(std::int32_t origin) {
  return kzrv::fold_curve_origin_name(origin);
}

KZRV_API std::int32_t kzrv_map(const double* pset, const std::int32_t* layout,
                               std::int32_t quantity1, double from1, double to1,
                               std::int32_t quantity2, double from2, double to2,
                               const kzrv_map_options* options, std::int64_t point_capacity,
                               double* point_values, std::int32_t* point_curve,
                               std::int64_t cusp_capacity, double* cusp_values,
                               std::int32_t* cusp_curve, std::int64_t curve_capacity,
                               double* curve_values, std::int32_t* curve_info,
                               std::int64_t cell_capacity, double* cell_values,
                               std::int32_t* cell_count, std::int64_t* counts, double* base) {
  using kzrv::capi::Span;
  kzrv_map_options o;
  if (pset == nullptr || counts == nullptr || base == nullptr ||
      read_map_options(options, quantity1, from1, to1, quantity2, from2, to2, o) != nullptr ||
      !room(point_capacity, kzrv_map_point_width * 8, point_values, point_curve) ||
      !room(cusp_capacity, 3 * 8, cusp_values, cusp_curve) ||
      !room(curve_capacity, kzrv_map_curve_width * 4, curve_values, curve_info) ||
      !room(cell_capacity, 2 * 8, cell_values, cell_count))
    return KZRV_ERROR_ARGUMENT;
  const Span spans[] = {
      {pset, 14 * 8},
      {layout, layout != nullptr ? 14 * 4 : 0},
      {point_values, point_capacity * kzrv_map_point_width * 8},
      {point_curve, point_capacity * 4},
      {cusp_values, cusp_capacity * 3 * 8},
      {cusp_curve, cusp_capacity * 4},
      {curve_values, curve_capacity * 2 * 8},
      {curve_info, curve_capacity * kzrv_map_curve_width * 4},
      {cell_values, cell_capacity * 2 * 8},
      {cell_count, cell_capacity * 4},
      {counts, 4 * 8},
      {base, 3 * 8},
  };
  if (kzrv::capi::overlap(spans, static_cast<int>(std::size(spans)))) return KZRV_ERROR_ARGUMENT;

  const kzrv::CheckedSet set = kzrv::check_set(pset, kzrv::capi::layout_of(layout));
  if (set.code != kzrv::valid_set) {
    for (int i = 0; i < 4; ++i) counts[i] = 0;
    return set.code;
  }
  std::vector<kzrv::FoldPoint> storage;
  try {
    storage.resize(static_cast<std::size_t>(o.max_points));
  } catch (const std::bad_alloc&) {
    return KZRV_ERROR_ARGUMENT;
  }
  Columns sink;
  sink.point_capacity = point_capacity, sink.point_values = point_values, sink.point_curve = point_curve;
  sink.cusp_capacity = cusp_capacity, sink.cusp_values = cusp_values, sink.cusp_curve = cusp_curve;
  sink.curve_capacity = curve_capacity, sink.curve_values = curve_values, sink.curve_info = curve_info;
  sink.cell_capacity = cell_capacity, sink.cell_values = cell_values, sink.cell_count = cell_count;
  const kzrv::MapOptions mo{o.tol, o.max_step, o.max_points, o.lines, o.cells, o.grid};
  const kzrv::MapCounts c = kzrv::equilibrium_map(
      set.p, kzrv::MapAxis{quantity1, from1, to1}, kzrv::MapAxis{quantity2, from2, to2}, mo,
      kzrv::MapStorage{storage.data(), o.max_points}, sink);
  counts[0] = c.points, counts[1] = c.cusps, counts[2] = c.curves, counts[3] = c.cells;
  base[0] = c.base_theta1, base[1] = c.base_theta2, base[2] = c.base_count;
  return c.base_count < 0 ? KZRV_MAP_NO_BASE : 0;
}
