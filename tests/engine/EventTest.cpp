#include "engine/Event.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds) { SUCCEED(); }
