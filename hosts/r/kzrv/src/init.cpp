// Registration of the .Call entry points; nothing else is visible to R.
#include <R_ext/Rdynload.h>

#include "glue.h"

namespace {

// The string made from the name is what R looks up, and args is the argument count R checks on
// .Call. The cast drops the function's type, so the compiler cannot catch a count that disagrees
// with the declaration.
#define KZRV_CALL(name, args) {#name, reinterpret_cast<DL_FUNC>(&name), args}

const R_CallMethodDef calls[] = {
    KZRV_CALL(kzrv_r_phid, 1),           KZRV_CALL(kzrv_r_bvn, 3),
    KZRV_CALL(kzrv_r_cdfbvn, 3),         KZRV_CALL(kzrv_r_bvnd, 3),
    KZRV_CALL(kzrv_r_tvnd, 6),           KZRV_CALL(kzrv_r_model, 3),
    KZRV_CALL(kzrv_r_prior, 1),          KZRV_CALL(kzrv_r_residual, 3),
    KZRV_CALL(kzrv_r_validate, 1),       KZRV_CALL(kzrv_r_solve, 3),
    KZRV_CALL(kzrv_r_equilibria, 3),     KZRV_CALL(kzrv_r_options_problem, 2),
    KZRV_CALL(kzrv_r_thread_count, 1),   KZRV_CALL(kzrv_r_names, 0),
    KZRV_CALL(kzrv_r_table, 2),          KZRV_CALL(kzrv_r_sets, 1),
    KZRV_CALL(kzrv_r_branches, 5),       KZRV_CALL(kzrv_r_branch_defaults, 0),
    KZRV_CALL(kzrv_r_certified, 2),      KZRV_CALL(kzrv_r_certified_problem, 1),
    KZRV_CALL(kzrv_r_certified_built, 0), KZRV_CALL(kzrv_r_defaults, 0),
    KZRV_CALL(kzrv_r_start_problem, 2),  KZRV_CALL(kzrv_r_solve_from, 5),
    KZRV_CALL(kzrv_r_branch_problem, 3), KZRV_CALL(kzrv_r_integer64, 1),
    KZRV_CALL(kzrv_r_vjp, 4),            KZRV_CALL(kzrv_r_derivative_names, 0),
    KZRV_CALL(kzrv_r_solve_one, 5),      KZRV_CALL(kzrv_r_map, 4),
    KZRV_CALL(kzrv_r_map_defaults, 0),   KZRV_CALL(kzrv_r_map_problem, 3),
    KZRV_CALL(kzrv_r_scan_option_problem, 2),
    {nullptr, nullptr, 0}};

#undef KZRV_CALL

}  // namespace

extern "C" void R_init_kzrv(DllInfo* dll) {
  // The null tables are those for .C, .Fortran and .External.
  R_registerRoutines(dll, nullptr, calls, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  // R code must call through the registered symbol objects; a name given as a string is refused.
  R_forceSymbols(dll, TRUE);
}
