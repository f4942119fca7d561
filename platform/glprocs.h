// SPDX-License-Identifier: MIT
// OpenGL entry points beyond 1.1, fetched at run time from the current context: GLSL
// programs (2.0) for effects that use them as an accelerator, occlusion queries (1.5).
#pragma once
#include <GL/gl.h>
#include <string>

// True when the current context runs GLSL programs: OpenGL 2.0 or later and every
// entry point found. Decided at the first call (a context must be current then) and
// kept for the process, which uses one context. Always false in a browser build.
bool glslAvailable();
// A program built, or 0 with why not: for each shader that does not compile
// "GLSL: shader does not compile: LOG\n", or "GLSL: program does not link: LOG\n"
// (the compiler's log); empty when GLSL is unavailable.
struct GlslProgram {
    GLuint program = 0;
    std::string failure;
};
// Builds a program from the two sources. Prints nothing.
GlslProgram glslBuildProgram(const char* vertexSource, const char* fragmentSource);
// Makes `program` current; 0 returns to the fixed-function pipeline.
void glslUse(GLuint program);
// A uniform's location in `program`, -1 when it has none of that name.
GLint glslUniformLocation(GLuint program, const char* name);
// Sets uniforms of the current program.
void glslUniform1i(GLint location, GLint value);
void glslUniform4fv(GLint location, GLsizei count, const GLfloat* values);

// True when the current context counts fragments with occlusion queries (OpenGL 1.5).
bool occlusionQueriesAvailable();
// A new query object, 0 when queries are unavailable.
GLuint occlusionQueryCreate();
// Starts counting the fragments that pass into `query`; one query runs at a time.
void occlusionQueryBegin(GLuint query);
void occlusionQueryEnd();
// The count of the ended query; waits for the GL to finish it.
GLuint occlusionQueryResult(GLuint query);
