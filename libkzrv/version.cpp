// The version query.  The numbers are the header's, so a host can compare
// the KZRV_VERSION it was compiled with against the library it loaded.
#include "libkzrv/api.hpp"

#define KZRV_STR2(x) #x
#define KZRV_STR(x) KZRV_STR2(x)

KZRV_API std::int32_t kzrv_version(void) { return KZRV_VERSION; }

KZRV_API const char* kzrv_version_string(void) {
  return KZRV_STR(KZRV_VERSION_MAJOR) "." KZRV_STR(KZRV_VERSION_MINOR) "." KZRV_STR(
      KZRV_VERSION_PATCH);
}
