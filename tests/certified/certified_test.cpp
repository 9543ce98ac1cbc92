#include <gtest/gtest.h>
#include "kzrv_certified.h"
TEST(Certified, Placeholder) { EXPECT_STREQ(kzrv_certified_kind_name(0), "simple"); }
