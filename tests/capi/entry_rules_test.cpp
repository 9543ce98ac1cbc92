// The rules every entry point of libkzrv applies to its arguments: a
// layout that is not 1..14 in some order is code -8 wherever a set is
// read, arrays that share a byte are refused before anything is written,
// and the options problem functions word each refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kzrv.h"

namespace {

// A set with three equilibria and folds in mcb (the README's example).
constexpr double set3[14] = {1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98};

std::vector<std::int32_t> standard_layout() {
  std::vector<std::int32_t> l(14);
  for (int q = 0; q < 14; ++q) l[q] = q + 1;
  return l;
}

// The code each entry point gives the set under a layout.
struct Entry {
  const char* name;
  std::function<std::int64_t(const std::int32_t* layout)> code;
};

std::vector<Entry> entries() {
  return {
      {"kzrv_validate", [](const std::int32_t* l) { return kzrv_validate(set3, l); }},
      {"kzrv_validate_sets",
       [](const std::int32_t* l) {
         const std::int32_t n = 1;
         std::int32_t code = 0;
         EXPECT_EQ(kzrv_validate_sets(&n, set3, l, &code), 0);
         return code;
       }},
      {"kzrv_solve",
       [](const std::int32_t* l) {
         double results[KZRV_VALUES_WIDTH];
         std::int32_t info[4];
         EXPECT_EQ(kzrv_solve(1, set3, l, nullptr, results, info, nullptr), 0);
         return info[0];
       }},
      {"kzrv_solve_batch",
       [](const std::int32_t* l) {
         double results[5];
         std::int32_t flags[3];
         EXPECT_EQ(kzrv_solve_batch(1, set3, l, 1e-10, 1, results, flags), 0);
         return flags[0];
       }},
      {"kzrv_equilibria",
       [](const std::int32_t* l) {
         double roots[4 * 8];
         return kzrv_equilibria(set3, l, 1e-10, 1000, 8, roots);
       }},
      {"kzrv_equilibria_opt refined",
       [](const std::int32_t* l) {
         kzrv_options o;
         kzrv_default_options(&o);
         o.method = KZRV_METHOD_REFINED;
         double roots[4 * 8];
         return kzrv_equilibria_opt(set3, l, &o, 1000, 8, roots, nullptr);
       }},
      {"kzrv_equilibria_rows",
       [](const std::int32_t* l) {
         std::int64_t numbers[3 * 8];
         double values[KZRV_VALUES_WIDTH * 8];
         std::int32_t info[4 * 8];
         kzrv_rows rows{8, numbers, numbers + 8, numbers + 16, values, info, nullptr, 0, 0, 0};
         EXPECT_EQ(kzrv_equilibria_rows(1, set3, l, nullptr, 0, &rows), 0);
         return info[0];
       }},
      {"kzrv_branches",
       [](const std::int32_t* l) {
         std::int64_t counts[3] = {-1, -1, -1};
         return kzrv_branches(set3, l, KZRV_MCB, -0.3, 0.3, nullptr, 0, nullptr, nullptr, 0, nullptr,
                              nullptr, 0, nullptr, nullptr, counts);
       }},
  };
}

// Every entry point gives -8 for a position given to two quantities (the
// set it would read is not the caller's) and for one outside 1..14, and
// the code of the set itself under the standard layout.
TEST(EntryRules, OneLayoutRuleEverywhere) {
  std::vector<std::int32_t> repeated = standard_layout();
  repeated[KZRV_MVA] = repeated[KZRV_MSA];  // position 2 read by no one, 1 by two
  std::vector<std::int32_t> repeated_far = standard_layout();
  repeated_far[KZRV_SVWB] = repeated_far[KZRV_MCB];  // mcb, the quantity branches moves, read twice
  std::vector<std::int32_t> outside = standard_layout();
  outside[KZRV_SWWA] = 15;
  const std::vector<std::int32_t> standard = standard_layout();
  for (const Entry& e : entries()) {
    EXPECT_EQ(e.code(repeated.data()), KZRV_BAD_LAYOUT) << e.name;
    EXPECT_EQ(e.code(repeated_far.data()), KZRV_BAD_LAYOUT) << e.name;
    EXPECT_EQ(e.code(outside.data()), KZRV_BAD_LAYOUT) << e.name;
    EXPECT_GE(e.code(standard.data()), 0) << e.name;
  }
}

// Arrays carved out of one block, so that any two can be made to share
// bytes; a refusal writes nothing (the block keeps its fill).
struct Block {
  alignas(8) unsigned char bytes[1 << 14];
  Block() { std::memset(bytes, 0x5a, sizeof bytes); }
  template <class T>
  T* at(std::size_t offset) {
    return reinterpret_cast<T*>(bytes + offset);
  }
};

// An output over the input, over the layout or over another output is
// refused by every entry point that writes arrays, as KZRV_ERROR_ARGUMENT,
// with nothing written.
TEST(EntryRules, OverlappingArraysRefusedEverywhere) {
  struct Case {
    const char* what;
    std::function<std::int64_t(Block&)> call;
  };
  // Offsets: set at 0 (112 bytes), layout at 128 (56 bytes); outputs from 256.
  const auto prepare = [](Block& b) {
    std::memcpy(b.bytes, set3, sizeof set3);
    const std::vector<std::int32_t> l = standard_layout();
    std::memcpy(b.bytes + 128, l.data(), 14 * sizeof(std::int32_t));
  };
  const Case cases[] = {
      {"kzrv_solve: results over the set",
       [](Block& b) {
         return kzrv_solve(1, b.at<double>(0), nullptr, nullptr, b.at<double>(0), b.at<std::int32_t>(512),
                           nullptr);
       }},
      {"kzrv_solve: info over the layout",
       [](Block& b) {
         return kzrv_solve(1, b.at<double>(0), b.at<std::int32_t>(128), nullptr, b.at<double>(512),
                           b.at<std::int32_t>(136), nullptr);
       }},
      {"kzrv_solve: info over results",
       [](Block& b) {
         return kzrv_solve(1, b.at<double>(0), nullptr, nullptr, b.at<double>(512), b.at<std::int32_t>(544),
                           nullptr);
       }},
      {"kzrv_solve_batch: flags over results",
       [](Block& b) {
         return kzrv_solve_batch(1, b.at<double>(0), nullptr, 1e-10, 1, b.at<double>(512),
                                 b.at<std::int32_t>(520));
       }},
      {"kzrv_equilibria_opt: sensitivities over roots",
       [](Block& b) {
         kzrv_options o;
         kzrv_default_options(&o);
         o.method = KZRV_METHOD_REFINED;
         return kzrv_equilibria_opt(b.at<double>(0), nullptr, &o, 100, 4, b.at<double>(512), b.at<double>(600));
       }},
      {"kzrv_equilibria: roots over the layout",
       [](Block& b) { return kzrv_equilibria(b.at<double>(0), b.at<std::int32_t>(128), 1e-10, 100, 4, b.at<double>(128)); }},
      {"kzrv_equilibria_rows: counts over values",
       [](Block& b) {
         kzrv_rows rows{4, b.at<std::int64_t>(1800), b.at<std::int64_t>(520), b.at<std::int64_t>(1900),
                        b.at<double>(512), b.at<std::int32_t>(2048), nullptr, 0, 0, 0};
         return kzrv_equilibria_rows(1, b.at<double>(0), nullptr, nullptr, 0, &rows);
       }},
      {"kzrv_branches: fold values over point values",
       [](Block& b) {
         return kzrv_branches(b.at<double>(0), nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 10, b.at<double>(512),
                              b.at<std::int32_t>(1024), 4, b.at<double>(512), b.at<std::int32_t>(1200), 4,
                              b.at<double>(1400), b.at<std::int32_t>(1600), b.at<std::int64_t>(1800));
       }},
      {"kzrv_branches: point values over the set",
       [](Block& b) {
         return kzrv_branches(b.at<double>(0), nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 10, b.at<double>(64),
                              b.at<std::int32_t>(1024), 4, b.at<double>(1120), b.at<std::int32_t>(1200), 4,
                              b.at<double>(1400), b.at<std::int32_t>(1600), b.at<std::int64_t>(1800));
       }},
      {"kzrv_branches: counts over branch info",
       [](Block& b) {
         return kzrv_branches(b.at<double>(0), nullptr, KZRV_MCB, -0.3, 0.3, nullptr, 10, b.at<double>(512),
                              b.at<std::int32_t>(1024), 4, b.at<double>(1120), b.at<std::int32_t>(1200), 4,
                              b.at<double>(1400), b.at<std::int32_t>(1600), b.at<std::int64_t>(1608));
       }},
  };
  for (const Case& c : cases) {
    Block b;
    prepare(b);
    const Block before = b;
    EXPECT_EQ(c.call(b), KZRV_ERROR_ARGUMENT) << c.what;
    EXPECT_EQ(std::memcmp(b.bytes, before.bytes, sizeof b.bytes), 0) << c.what;
  }
  // The same arrays apart: accepted.
  Block b;
  prepare(b);
  std::int64_t counts[3];
  EXPECT_EQ(kzrv_branches(b.at<double>(0), b.at<std::int32_t>(128), KZRV_MCB, -0.3, 0.3, nullptr, 10,
                          b.at<double>(512), b.at<std::int32_t>(1024), 4, b.at<double>(1120),
                          b.at<std::int32_t>(1200), 4, b.at<double>(1400), b.at<std::int32_t>(1600), counts),
            0);
}

// kzrv_branch_options_problem: each refusal in its words, the same refusal
// from kzrv_branches, and nullptr for what it accepts (the ends of each range).
TEST(EntryRules, BranchOptionsProblemWords) {
  const std::string range = "start and stop must differ and be finite, and so must stop - start";
  struct Case {
    std::function<void(kzrv_branch_options&)> change;
    std::int32_t quantity;
    double from, to;
    const char* words;  // nullptr: accepted
  };
  const auto same = [](kzrv_branch_options&) {};
  const Case cases[] = {
      {same, KZRV_MCB, -0.3, 0.3, nullptr},
      {[](kzrv_branch_options& o) { o.size = 4; }, KZRV_MCB, -0.3, 0.3, "options: unknown size"},
      {[](kzrv_branch_options& o) { o.size = sizeof o + 8; }, KZRV_MCB, -0.3, 0.3, "options: unknown size"},
      {same, -1, -0.3, 0.3, "quantity must be one of the 14 quantities (0 to 13)"},
      {same, 14, -0.3, 0.3, "quantity must be one of the 14 quantities (0 to 13)"},
      {same, KZRV_MCB, 0.5, 0.5, range.c_str()},
      {same, KZRV_MCB, NAN, 0.5, range.c_str()},
      {same, KZRV_MCB, 0.0, INFINITY, range.c_str()},
      {same, KZRV_MCB, -1e308, 1e308, range.c_str()},
      {[](kzrv_branch_options& o) { o.tol = 1e-14; }, KZRV_MCB, -0.3, 0.3, nullptr},
      {[](kzrv_branch_options& o) { o.tol = 1e-3; }, KZRV_MCB, -0.3, 0.3, nullptr},
      {[](kzrv_branch_options& o) { o.tol = 0.99e-14; }, KZRV_MCB, -0.3, 0.3, "tol must be in [1e-14, 1e-3]"},
      {[](kzrv_branch_options& o) { o.tol = NAN; }, KZRV_MCB, -0.3, 0.3, "tol must be in [1e-14, 1e-3]"},
      {[](kzrv_branch_options& o) { o.max_step = 1.0; }, KZRV_MCB, -0.3, 0.3, nullptr},
      {[](kzrv_branch_options& o) { o.max_step = 0.0; }, KZRV_MCB, -0.3, 0.3, "max_step must be in (0, 1]"},
      {[](kzrv_branch_options& o) { o.max_step = std::nextafter(1.0, 2.0); }, KZRV_MCB, -0.3, 0.3,
       "max_step must be in (0, 1]"},
      {[](kzrv_branch_options& o) { o.max_points = 0; }, KZRV_MCB, -0.3, 0.3, "max_points must be >= 1"},
      {[](kzrv_branch_options& o) { o.grid = 0; }, KZRV_MCB, -0.3, 0.3, "grid must be >= 1"},
      {[](kzrv_branch_options& o) { o.scans = 64; }, KZRV_MCB, -0.3, 0.3, nullptr},
      {[](kzrv_branch_options& o) { o.scans = 65; }, KZRV_MCB, -0.3, 0.3, "scans must be in 0..64"},
      {[](kzrv_branch_options& o) { o.scans = -1; }, KZRV_MCB, -0.3, 0.3, "scans must be in 0..64"},
      // A caller's shorter struct: the fields past its size are never read.
      {[](kzrv_branch_options& o) {
         o.size = offsetof(kzrv_branch_options, max_points);
         o.max_points = 0;
         o.scans = -1;
       },
       KZRV_MCB, -0.3, 0.3, nullptr},
      // A size that cuts a field: that field is not the caller's.
      {[](kzrv_branch_options& o) {
         o.size = offsetof(kzrv_branch_options, max_step) + 4;
         o.max_step = 0.0;
       },
       KZRV_MCB, -0.3, 0.3, nullptr},
  };
  for (const Case& c : cases) {
    kzrv_branch_options o;
    kzrv_default_branch_options(&o);
    c.change(o);
    const char* got = kzrv_branch_options_problem(&o, c.quantity, c.from, c.to);
    std::int64_t counts[3];
    const std::int32_t code = kzrv_branches(set3, nullptr, c.quantity, c.from, c.to, &o, 0, nullptr, nullptr, 0,
                                            nullptr, nullptr, 0, nullptr, nullptr, counts);
    if (c.words == nullptr) {
      EXPECT_EQ(got, nullptr) << got;
      EXPECT_NE(code, KZRV_ERROR_ARGUMENT);
    } else {
      EXPECT_STREQ(got, c.words);
      EXPECT_EQ(code, KZRV_ERROR_ARGUMENT) << c.words;
    }
  }
  EXPECT_EQ(kzrv_branch_options_problem(nullptr, KZRV_MCB, 0.0, 1.0), nullptr);
}

}  // namespace
