/* Built with `pkg-config --cflags --libs lib_kzrv` against an installed
 * lib_kZRV: routines and module data bound by the linker. */
#include <lib_kzrv.h>
#include <math.h>
#include <stdio.h>

static int failures = 0;

static void expect(int ok, const char *what) {
  if (!ok) {
    printf("FAIL: %s\n", what);
    ++failures;
  }
}

int main(void) {
  double z = 1.0, p = 0.0, prior = 0.0;
  /* maa 0, mwa 1, swwa 2, sawa 1: the variance of w_A - a_A is 1. */
  double set[14] = {0.1, 0.2, 0.0, 1.0, 1.0, 0.5, 0.3, 1.0, 2.0, 0.0, 1.0, 1.0, 1.0, 0.0};

  expect(global_variables_MP_maa == 0, "registry zero at load");
  init_kzrv_dll__();
  expect(global_variables_MP_maa == 3 && global_variables_MP_svvb == 13, "default layout");

  /* Phi(1) from tests/reference/phid_table.inc. */
  phid_test__(&z, &p);
  expect(fabs(p - 0.8413447460685429) < 3e-16, "Phi(1)");
  get_pf_prior_kzrv__(set, &prior);
  expect(prior == p, "prior = Phi((mwa - maa) / 1)");

  /* A batch: a_A and w_A exchangeable, so the equilibrium belief is 1/2;
   * then the same set behind one with a correlation of v_B and w_B of 2. */
  {
    double sets[28] = {0.2, 0.1, 0.3, 0.3, 1.0, 0.4, 0.4, 0.1, 1.0, 0.0, 0.5, 0.2, 1.0, 0.3,
                       0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0};
    double tol = 1e-12, res[8];
    int32_t one = 1, two = 2;
    int i, all_minus_one = 1;
    solve_eq_kzrv__(&one, sets, &tol, res);
    expect(fabs(res[0] - 0.5) < 1e-12 && res[3] == 0.5, "x* = 1/2, prior 1/2");
    expect(isok_pset__(sets + 14) == -6, "code -6");
    solve_eq_kzrv__(&two, sets, &tol, res);
    for (i = 0; i < 8; ++i) all_minus_one = all_minus_one && res[i] == -1.0;
    expect(all_minus_one, "an invalid set fills the batch with -1");
    expect(kzrv_g_pset_data[13] == 2.0, "g_pset holds the invalid set");
  }

  /* The working set is exported under a dotted name, reached here through
   * the header's assembler name. */
  kzrv_g_pset_data[0] = 0.5;
  expect(kzrv_g_pset_data[0] == 0.5, "g_pset writable");

  printf("%s\n", failures ? "consumer failed" : "consumer ok");
  return failures ? 1 : 0;
}
