#include "target/settings_block.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds) { SUCCEED(); }
