#include <kzrv.h>
#include <stdio.h>

int main(void) {
  /* Two sets, 14 doubles each, one after the other (14 x n by columns). */
  double psets[2 * KZRV_NQUANTITIES] = {
      0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0,
      0.1, 0.2, 0.0, 0.3, 1.0, 0.5, 0.3, 0.2, 1.0, 0.0, 1.0, 1.0, 1.0, 2.0};
  /* Refused options come back in the words every surface prints. */
  kzrv_options bad = {sizeof bad, -1.0, 0, KZRV_METHOD_LEGACY, 1000};
  printf("tol -1: %s\n", kzrv_options_problem(&bad, 0));
  double results[KZRV_VALUES_WIDTH * 2];
  int32_t info[4 * 2];
  kzrv_options options;
  kzrv_default_options(&options);
  options.tol = 1e-12;
  if (kzrv_solve(2, psets, NULL, &options, results, info, NULL) != 0) return 1;
  for (int j = 0; j < 2; ++j) {
    const double *r = results + KZRV_VALUES_WIDTH * j;
    const int32_t *i = info + 4 * j;
    printf("x* = %.6f  prior = %.6f  status %-7s code %2d  %s\n", r[0], r[3],
           kzrv_status_name(i[1]), i[0], kzrv_code_meaning(i[0]));
  }
  /* The solve table's fields, which every surface prints in this order. */
  kzrv_field field;
  for (int32_t f = 0; f < kzrv_table_size(KZRV_TABLE_SOLVE, 0); ++f) {
    kzrv_table_field(KZRV_TABLE_SOLVE, f, &field);
    printf("%s%s", f ? ", " : "fields: ", field.name);
  }
  printf("\nlibkzrv %s\n", kzrv_version_string());
  return 0;
}
