// SPDX-License-Identifier: MIT
// The headless GL context the GL tests draw into: created once per test process,
// 640 x 480, and kept current until the process ends.
#pragma once

// Makes the shared headless context current; fails the calling test when none can be had.
void requireGlContext();
