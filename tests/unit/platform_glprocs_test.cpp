// SPDX-License-Identifier: MIT
// GLSL programs built from the current context: a program that does not build comes back
// as 0 with the compiler's words, and nothing is printed.
#include "platform/glprocs.h"
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const char* const vertex = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
const char* const fragment = "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n";
const char* const broken = "#version 110\nvoid main() { gl_FragColor = undeclared; }\n";

TEST(GlslBuild, FailuresComeBackWithTheCompilersWords) {
    requireGlContext();
    if (!glslAvailable()) GTEST_SKIP() << "this context runs no GLSL";
    testing::internal::CaptureStderr();
    GlslProgram good = glslBuildProgram(vertex, fragment);
    GlslProgram bad = glslBuildProgram(vertex, broken);
    GlslProgram both = glslBuildProgram(broken, broken);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(good.program, 0u);
    EXPECT_EQ(good.failure, "");
    EXPECT_EQ(bad.program, 0u);
    const std::string said = "GLSL: shader does not compile: ";
    EXPECT_EQ(bad.failure.rfind(said, 0), 0u) << bad.failure;
    EXPECT_NE(bad.failure.find("undeclared"), std::string::npos) << bad.failure;
    EXPECT_EQ(bad.failure.back(), '\n');
    // One line of its own for each shader that fails.
    EXPECT_EQ(both.program, 0u);
    EXPECT_NE(both.failure.find(said, said.size()), std::string::npos) << both.failure;
    glslUse(0);
}

} // namespace
