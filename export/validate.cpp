// Model routine isok_pset: validation of a host's parameter set.
#include "export/legacy.hpp"
#include "model/validate.hpp"

extern "C" {

KZRV_EXPORT std::int32_t isok_pset__(const double* pset) {
  return kzrv::validate(pset, kzrv::legacy::registry());
}

}  // extern "C"
