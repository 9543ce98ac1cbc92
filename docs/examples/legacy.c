/*
 * Solves one parameter set through the by-address interface; init_kzrv_dll__ runs first because
 * solve_eq_kzrv__ reads the index layout it writes.
 */
#include <lib_kzrv.h>
#include <stdio.h>

int main(void) {
  double pset[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  double tol = 1e-10, res[4];
  int32_t n = 1;
  init_kzrv_dll__();
  solve_eq_kzrv__(&n, pset, &tol, res);
  printf("x* = %.6f  pr = %.6f  pa = %.6f  prior = %.6f\n", res[0], res[1], res[2], res[3]);
  return 0;
}
