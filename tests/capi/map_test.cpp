// kzrv_map through libkzrv: the columns and counts, capacities smaller than
// the map, a plane with no fold (one region), a rectangle leaving the valid
// region, and the refusals in the library's words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kzrv.h"

namespace {

const double readme_set[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};

struct Result {
  std::int32_t code;
  std::vector<double> point_values, cusp_values, curve_values, cell_values;
  std::vector<std::int32_t> point_curve, cusp_curve, curve_info, cell_count;
  std::int64_t counts[4] = {-1, -1, -1, -1};
  double base[3] = {0, 0, 0};
};

Result run(const double* set, std::int32_t q1, double a1, double b1, std::int32_t q2, double a2,
           double b2, const kzrv_map_options* o, std::int64_t room, std::int64_t cell_room,
           const std::int32_t* layout = nullptr) {
  Result r;
  r.point_values.resize(6 * room);
  r.point_curve.resize(room);
  r.cusp_values.resize(3 * room);
  r.cusp_curve.resize(room);
  r.curve_values.resize(2 * room);
  r.curve_info.resize(5 * room);
  r.cell_values.resize(2 * cell_room);
  r.cell_count.resize(cell_room);
  r.code = kzrv_map(set, layout, q1, a1, b1, q2, a2, b2, o, room, r.point_values.data(),
                    r.point_curve.data(), room, r.cusp_values.data(), r.cusp_curve.data(), room,
                    r.curve_values.data(), r.curve_info.data(), cell_room, r.cell_values.data(),
                    r.cell_count.data(), r.counts, r.base);
  return r;
}

TEST(Map, TheCuspPlane) {
  kzrv_map_options o;
  kzrv_default_map_options(&o);
  o.cells = 30;
  const Result r = run(readme_set, KZRV_MCB, -1.0, 3.0, KZRV_MVB, -2.0, 3.0, &o, 5000, 900);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.counts[1], 1);  // one cusp
  EXPECT_EQ(r.counts[2], 1);  // one curve, from edge to edge
  EXPECT_EQ(r.counts[3], 900);
  EXPECT_STREQ(kzrv_curve_end_name(r.curve_info[0]), "left_rectangle");
  EXPECT_STREQ(kzrv_curve_end_name(r.curve_info[1]), "left_rectangle");
  EXPECT_STREQ(kzrv_curve_origin_name(r.curve_info[2]), "edge");
  EXPECT_EQ(r.curve_info[4], r.counts[0]);
  EXPECT_EQ(r.base[2], 3.0);  // the set itself has three equilibria
  for (std::int64_t i = 0; i < r.counts[0]; ++i) EXPECT_EQ(r.point_curve[i], 0);
  // The cell grid: centres in order, theta1 fastest.
  EXPECT_DOUBLE_EQ(r.cell_values[0], -1.0 + 4.0 / 60);
  EXPECT_DOUBLE_EQ(r.cell_values[2], -1.0 + 3 * 4.0 / 60);
  EXPECT_DOUBLE_EQ(r.cell_values[2 * 30 + 1], -2.0 + 3 * 5.0 / 60);
  // Smaller capacities: the same first rows, counts beyond them.
  const Result small = run(readme_set, KZRV_MCB, -1.0, 3.0, KZRV_MVB, -2.0, 3.0, &o, 7, 5);
  ASSERT_EQ(small.code, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(small.counts[i], r.counts[i]);
  for (int i = 0; i < 6 * 7; ++i) EXPECT_EQ(small.point_values[i], r.point_values[i]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(small.cell_count[i], r.cell_count[i]);
}

TEST(Map, NoFoldIsOneRegion) {
  // Far from the band of three equilibria: one everywhere.
  const Result r = run(readme_set, KZRV_MCB, 1.5, 2.5, KZRV_MVB, -2.0, -1.0, nullptr, 100, 10000);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.counts[2], 0);
  for (std::int32_t c : r.cell_count) EXPECT_EQ(c, 1);
}

TEST(Map, CurvesStopWhereTheSetTurnsInvalid) {
  // svaa beyond sqrt(3)/2 makes party A's covariance indefinite.
  kzrv_map_options o;
  kzrv_default_map_options(&o);
  o.cells = 20;
  const Result r = run(readme_set, KZRV_MCB, -1.0, 0.5, KZRV_SVAA, 0.0, 0.95, &o, 5000, 400);
  ASSERT_EQ(r.code, 0);
  int invalid = 0;
  for (std::int32_t c : r.cell_count) invalid += c == -1;
  EXPECT_GT(invalid, 0);
  EXPECT_LT(invalid, 400);
  bool ends_there = false;
  for (std::int64_t c = 0; c < r.counts[2]; ++c)
    ends_there |= r.curve_info[5 * c] == KZRV_CURVE_LEFT_VALID_REGION ||
                  r.curve_info[5 * c + 1] == KZRV_CURVE_LEFT_VALID_REGION;
  EXPECT_TRUE(ends_there);
}

TEST(Map, RefusalsInTheLibrarysWords) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::int32_t q1, q2;
    double a1, b1;
    std::int64_t cells;
    double max_step;
    const char* words;
  };
  const Case cases[] = {
      {KZRV_MCB, KZRV_MCB, -1, 1, 10, 0.02, "the two quantities must differ"},
      {KZRV_MCB, 14, -1, 1, 10, 0.02, "quantity must be one of the 14 quantities (0 to 13)"},
      {KZRV_MCB, KZRV_MVB, 1, 1, 10, 0.02, "start and stop must differ and be finite, and so must stop - start"},
      {KZRV_MCB, KZRV_MVB, nan, 1, 10, 0.02, "start and stop must differ and be finite, and so must stop - start"},
      {KZRV_MCB, KZRV_MVB, -1, 1, 0, 0.02, "cells must be in 1..4000"},
      {KZRV_MCB, KZRV_MVB, -1, 1, 10, 0.5, "max_step must be in (0, 0.25]"},
  };
  for (const Case& c : cases) {
    kzrv_map_options o;
    kzrv_default_map_options(&o);
    o.cells = c.cells;
    o.max_step = c.max_step;
    const char* got = kzrv_map_options_problem(&o, c.q1, c.a1, c.b1, c.q2, -2.0, 0.0);
    ASSERT_NE(got, nullptr) << c.words;
    EXPECT_EQ(std::string(got), c.words);
    const Result r = run(readme_set, c.q1, c.a1, c.b1, c.q2, -2.0, 0.0, &o, 10, 10);
    EXPECT_EQ(r.code, KZRV_ERROR_ARGUMENT) << c.words;
    EXPECT_EQ(r.counts[0], -1) << "nothing written";
  }
  EXPECT_EQ(kzrv_map_options_problem(nullptr, KZRV_MCB, -1, 1, KZRV_MVB, -2, 0), nullptr);
  // A layout with a repeated position, and an invalid set: their codes.
  std::int32_t layout[14];
  for (int i = 0; i < 14; ++i) layout[i] = i + 1;
  layout[3] = 1;
  EXPECT_EQ(run(readme_set, KZRV_MCB, -1, 1, KZRV_MVB, -2, 0, nullptr, 10, 10, layout).code, -8);
  double bad[14];
  std::memcpy(bad, readme_set, sizeof bad);
  bad[4] = -1.0;  // a negative variance
  EXPECT_LT(run(bad, KZRV_MCB, -1, 1, KZRV_MVB, -2, 0, nullptr, 10, 10).code, 0);
  // Outputs that overlap.
  std::vector<double> v(600);
  std::vector<std::int32_t> k(600);
  std::int64_t counts[4];
  double base[3];
  EXPECT_EQ(kzrv_map(readme_set, nullptr, KZRV_MCB, -1, 1, KZRV_MVB, -2, 0, nullptr, 10, v.data(),
                     k.data(), 10, v.data() + 30, k.data() + 10, 10, v.data() + 60, k.data() + 20,
                     10, v.data(), k.data() + 100, counts, base),
            KZRV_ERROR_ARGUMENT);
}

}  // namespace
