// Every symbol of the export list meets a hostile host: the list of covered
// symbols below, each with the test that covers it, against the names
// generated from export/symbols.list.  A new export fails here until it
// has a hostile-host test.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Holds the exported names as a set built at start-up from two generated lists, pairs it with a
// hand-kept table of symbol and test names, and lets one test demand that both hold the same
// names. The generated text is pasted between the braces, so it must expand to string literals
// separated by commas, also where the first list meets the second: two neighbouring literals
// without a comma would join into one name. A name in both lists is stored once.
const std::set<std::string> exported = {
#include "exported_functions.inc"
#include "exported_data.inc"
};

// Keys must match the exported spelling to the letter, suffixes such as ".data" included, and data
// symbols need a row just as functions do. The value is plain text that only appears in a failure
// message; nothing ties it to the test it names, so renaming a test means editing its rows here
// too.
const std::map<std::string, std::string> covered = {
    {"init_kzrv_dll__", "HostileModel.HostileRegistries"},
    {"solve_eq_kzrv__", "HostileModel.BatchSizes"},
    {"eq_pfrc_kzrv__", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"eq_pfrc_kzrv_func__", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"get_pr_kzrv__", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"get_pc_kzrv__", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"get_pf_numerator_kzrv__", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"get_pf_prior_kzrv__", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"isok_pset__", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"get_cdfbvn__", "HostileKernels.BivariateOfEverySpecialTriple"},
    {"phid_test__", "HostileKernels.PhiOfEverySpecialValue"},
    {"bivariate_trivariate_normal_MP_phid_", "HostileKernels.PhiOfEverySpecialValue"},
    {"bivariate_trivariate_normal_MP_phi_", "HostileKernels.PhiOfEverySpecialValue"},
    {"bivariate_trivariate_normal_MP_bvn_", "HostileKernels.BivariateOfEverySpecialTriple"},
    {"bivariate_trivariate_normal_MP_bvnd_", "HostileKernels.BivariateOfEverySpecialTriple"},
    {"bivariate_trivariate_normal_MP_krnrdd_", "HostileIntegration.KronrodAndAdaptiveWithSpecialValues"},
    {"bivariate_trivariate_normal_MP_adoned_", "HostileIntegration.KronrodAndAdaptiveWithSpecialValues"},
    {"bivariate_trivariate_normal_MP_tvnd_", "HostileIntegration.TrivariateWithSpecialValues"},
    {"bivariate_trivariate_normal_MP_trvfnd_", "HostileIntegration.IntegrandWithHostileHandOverVariables"},
    {"zeroin_", "HostileKernels.ZeroinWithSpecialEndsAndTolerances"},
    {"eigen_MP_kaiser_", "HostileKernels.KaiserOnStridedViewsWithSpecialValues"},
    {"global_variables_MP_msa", "HostileModel.HostileRegistries"},
    {"global_variables_MP_mva", "HostileModel.HostileRegistries"},
    {"global_variables_MP_maa", "HostileModel.HostileRegistries"},
    {"global_variables_MP_mwa", "HostileModel.HostileRegistries"},
    {"global_variables_MP_svva", "HostileModel.HostileRegistries"},
    {"global_variables_MP_svaa", "HostileModel.HostileRegistries"},
    {"global_variables_MP_svwa", "HostileModel.HostileRegistries"},
    {"global_variables_MP_sawa", "HostileModel.HostileRegistries"},
    {"global_variables_MP_swwa", "HostileModel.HostileRegistries"},
    {"global_variables_MP_mcb", "HostileModel.HostileRegistries"},
    {"global_variables_MP_mvb", "HostileModel.HostileRegistries"},
    {"global_variables_MP_mwb", "HostileModel.HostileRegistries"},
    {"global_variables_MP_svvb", "HostileModel.HostileRegistries"},
    {"global_variables_MP_svwb", "HostileModel.HostileRegistries"},
    {"global_variables_MP_g_pset.data", "HostileModel.SpecialValueInEveryPositionOfTheSet"},
    {"bivariate_trivariate_normal_MP_b2p", "HostileIntegration.IntegrandWithHostileHandOverVariables"},
    {"bivariate_trivariate_normal_MP_b3p", "HostileIntegration.IntegrandWithHostileHandOverVariables"},
    {"bivariate_trivariate_normal_MP_rho", "HostileIntegration.IntegrandWithHostileHandOverVariables"},
    {"bivariate_trivariate_normal_MP_rho21", "HostileIntegration.IntegrandWithHostileHandOverVariables"},
    {"bivariate_trivariate_normal_MP_rho31", "HostileIntegration.IntegrandWithHostileHandOverVariables"},
};

// Equality is checked as two inclusions: a name only in the export list fails the first loop, a
// name only in the table fails the second.
TEST(HostileCoverage, EveryExportedSymbolHasAHostileTest) {
  // An empty list would let the first loop pass without checking anything and make the second
  // report every row, so the test stops here instead.
  ASSERT_FALSE(exported.empty());
  // EXPECT rather than ASSERT keeps the loop going, so one run reports all uncovered names, in
  // sorted order.
  for (const std::string& name : exported)
    EXPECT_TRUE(covered.count(name)) << name << " is exported but no hostile-host test covers it";
  // The reverse direction catches rows left behind when an export is removed or renamed.
  for (const auto& [name, test] : covered)
    EXPECT_TRUE(exported.count(name)) << name << " (" << test << ") is not exported";
}

}  // namespace
