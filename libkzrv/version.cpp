// The version query.  The numbers are the header's (generated from the
// project's version), so a host can compare the KZRV_VERSION it was
// compiled with against the library it loaded.
#include "libkzrv/api.hpp"

KZRV_API std::int32_t kzrv_version(void) { return KZRV_VERSION; }

KZRV_API const char* kzrv_version_string(void) { return KZRV_VERSION_STRING; }
