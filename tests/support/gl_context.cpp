// SPDX-License-Identifier: MIT
// The shared headless context of the GL tests.
#include "tests/support/gl_context.h"

#include "platform/headless.h"

#include <gtest/gtest.h>

void requireGlContext() {
    if (headlessActive()) return;
    ASSERT_TRUE(headlessCreate(640, 480)) << headlessFailure();
}
