// The exact branches and folds of tests/reference/branches_table.inc
// (mpmath, tests/reference/gen_branches.py): Chebyshev interpolants of
// x*(theta) and the solutions of g = dg/dx = 0.
#pragma once

namespace {

struct BranchRow {
  double set[14];
  int q;
  double lo, hi;
  int n;
  double checked;
  double c[40];

  // The exact x*(theta) by Clenshaw's recurrence.
  double operator()(double theta) const {
    const double t = (theta - 0.5 * (lo + hi)) / (0.5 * (hi - lo));
    double b1 = 0.0, b2 = 0.0;
    for (int j = n - 1; j >= 1; --j) {
      const double b = 2.0 * t * b1 - b2 + c[j];
      b2 = b1;
      b1 = b;
    }
    return t * b1 - b2 + c[0];
  }
};

struct FoldRow {
  double set[14];
  int q;
  double theta, x, g_xx, g_xtheta;
};

const BranchRow branch_rows[] = {
#define KZRV_BRANCH_ROWS
#include "reference/branches_table.inc"
#undef KZRV_BRANCH_ROWS
};

const FoldRow fold_rows[] = {
#define KZRV_FOLD_ROWS
#include "reference/branches_table.inc"
#undef KZRV_FOLD_ROWS
};

}  // namespace
