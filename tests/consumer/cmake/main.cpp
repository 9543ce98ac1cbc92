// Links lib_kZRV through the imported target kzrv::lib_kZRV and uses its
// routines and module data by their exported names.
#include <lib_kzrv.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

int failures = 0;

void expect(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  // Module data, bound by the linker: zero at load, then the default layout.
  expect(global_variables_MP_msa == 0 && global_variables_MP_svwb == 0, "registry zero at load");
  expect(init_kzrv_dll__() == 0, "init returns 0");
  expect(global_variables_MP_msa == 1 && global_variables_MP_mwb == 12 &&
             global_variables_MP_svwb == 14,
         "default layout");
  bool zeros = true;
  for (double v : kzrv_g_pset_data) zeros = zeros && v == 0.0;
  expect(zeros, "g_pset zero at load");

  // Phi(1) and Phi(-1.5) from tests/reference/phid_table.inc.
  double z = 1.0, p = 0.0;
  expect(phid_test__(&z, &p) == 0 && std::fabs(p - 0.8413447460685429) < 3e-16, "Phi(1)");
  z = -1.5;
  expect(std::fabs(bivariate_trivariate_normal_MP_phid_(&z) - 0.06680720126885807) < 3e-16,
         "Phi(-1.5)");

  // The response probability at x = 1 is Phi(mwb - mcb).
  double set[14] = {0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0};
  double x = 1.0, pr = 0.0, one = 1.0;
  get_pr_kzrv__(&x, set, &pr);
  expect(pr == bivariate_trivariate_normal_MP_phi_(&one), "pr(1) = Phi(mwb - mcb)");

  // The equilibrium of that set (tests/reference/host_values.inc).
  double tol = 1e-12, res[4];
  std::int32_t n = 1;
  solve_eq_kzrv__(&n, set, &tol, res);
  expect(std::fabs(res[0] - 0.6028886579474585) < 2e-8 &&
             std::fabs(res[3] - 0.5937378653423158) < 1e-15,
         "equilibrium");
  expect(isok_pset__(set) == 1, "admissible");

  std::printf("%s\n", failures ? "consumer failed" : "consumer ok");
  return failures ? 1 : 0;
}
