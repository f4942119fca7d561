// SPDX-License-Identifier: MIT
// Entry points of OpenGL 1.5 and 2.0, fetched through EGL or GLX (whichever holds the
// current context) so the show still links and runs where only OpenGL 1.1 is offered.
#include "platform/glprocs.h"

#ifdef __EMSCRIPTEN__

// In a browser build neither GLSL nor occlusion queries are offered: both checks answer false, a
// build returns an empty GlslProgram, a uniform location is -1, a query name and its sample count
// are 0, and the remaining calls do nothing.
bool glslAvailable() {
    return false;
}
GlslProgram glslBuildProgram(const char*, const char*) {
    return GlslProgram();
}
void glslUse(GLuint) {}
GLint glslUniformLocation(GLuint, const char*) {
    return -1;
}
void glslUniform1i(GLint, GLint) {}
void glslUniform4fv(GLint, GLsizei, const GLfloat*) {}
bool occlusionQueriesAvailable() {
    return false;
}
GLuint occlusionQueryCreate() {
    return 0;
}
void occlusionQueryBegin(GLuint) {}
void occlusionQueryEnd() {}
GLuint occlusionQueryResult(GLuint) {
    return 0;
}

#else

#include <EGL/egl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <vector>

// GL 2.0 shader entry points, filled in by glslAvailable; the wrappers below call them only after
// that check has answered true.
struct GlslProcs {
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLUNIFORM4FVPROC uniform4fv;
};

// GL 1.5 occlusion query entry points, filled in by occlusionQueriesAvailable under the same rule.
struct QueryProcs {
    PFNGLGENQUERIESPROC genQueries;
    PFNGLBEGINQUERYPROC beginQuery;
    PFNGLENDQUERYPROC endQuery;
    PFNGLGETQUERYOBJECTUIVPROC getQueryObjectuiv;
};

static GlslProcs procs;
static QueryProcs queries;
// The decision is cached once it is made; it stays -1 while no context is current, so that a later
// call can try again.
static int availability = -1;      // -1 not decided yet, 0 no, 1 yes
static int queryAvailability = -1; // the same for the queries

// From the library of the current context: EGL's when an EGL context is current.
static void* lookUp(const char* name) {
    // The pointer is taken from the library that owns the current context, EGL when an EGL context
    // is current and GLX otherwise.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) return (void*)eglGetProcAddress(name);
    return (void*)glXGetProcAddressARB((const GLubyte*)name);
}

// Casts the looked-up address to the entry point's type and reports whether one was found; a found
// address alone does not prove support, which is why the callers test the version first.
template <typename Proc> static bool fetch(Proc* proc, const char* name) {
    *proc = (Proc)lookUp(name);
    return *proc != nullptr;
}

// "major.minor..." at the start of GL_VERSION; a compatibility context reports its full
// version there. Tens of the major version plus the minor one: 15 for 1.5.
static int versionNumber() {
    const char* version = (const char*)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    // A missing string or one without a leading number gives 0. "2.1 Mesa" gives 21, "4.6.0" gives
    // 46, and "3" gives 30 because minor keeps its 0.
    if (!version || sscanf(version, "%d.%d", &major, &minor) < 1) return 0;
    return major * 10 + minor;
}

bool glslAvailable() {
    if (availability >= 0) return availability == 1;
    // Without a current context glGetString gives null; returning before the cache is written
    // leaves the question open.
    if (!glGetString(GL_VERSION)) return false; // no context yet: decide later
    // Each && stops at the first entry point that is missing. The struct may then be partly
    // filled, but availability 0 keeps every wrapper from calling it.
    bool found = versionNumber() >= 20;
    found = found && fetch(&procs.createShader, "glCreateShader");
    found = found && fetch(&procs.shaderSource, "glShaderSource");
    found = found && fetch(&procs.compileShader, "glCompileShader");
    found = found && fetch(&procs.getShaderiv, "glGetShaderiv");
    found = found && fetch(&procs.getShaderInfoLog, "glGetShaderInfoLog");
    found = found && fetch(&procs.deleteShader, "glDeleteShader");
    found = found && fetch(&procs.createProgram, "glCreateProgram");
    found = found && fetch(&procs.attachShader, "glAttachShader");
    found = found && fetch(&procs.linkProgram, "glLinkProgram");
    found = found && fetch(&procs.getProgramiv, "glGetProgramiv");
    found = found && fetch(&procs.getProgramInfoLog, "glGetProgramInfoLog");
    found = found && fetch(&procs.deleteProgram, "glDeleteProgram");
    found = found && fetch(&procs.useProgram, "glUseProgram");
    found = found && fetch(&procs.getUniformLocation, "glGetUniformLocation");
    found = found && fetch(&procs.uniform1i, "glUniform1i");
    found = found && fetch(&procs.uniform4fv, "glUniform4fv");
    availability = found ? 1 : 0;
    return found;
}

// A compiled shader, or 0 with the compiler's log added to `failure`.
static GLuint compile(GLenum kind, const char* source, std::string* failure) {
    GLuint shader = procs.createShader(kind);
    procs.shaderSource(shader, 1, &source, nullptr);
    procs.compileShader(shader);
    GLint ok = GL_FALSE;
    procs.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    // The log is read into 4096 chars; GL cuts a longer one there and still ends it with a null,
    // so appending data() stays within the buffer.
    std::vector<char> log(4096);
    procs.getShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    *failure += std::string("GLSL: shader does not compile: ") + log.data() + "\n";
    procs.deleteShader(shader);
    return 0;
}

GlslProgram glslBuildProgram(const char* vertexSource, const char* fragmentSource) {
    GlslProgram built;
    if (!glslAvailable()) return built;
    // Both stages are compiled even when the first fails, so that `failure` collects the logs of
    // both.
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, &built.failure);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, &built.failure);
    GLuint program = 0;
    if (vertex && fragment) {
        program = procs.createProgram();
        procs.attachShader(program, vertex);
        procs.attachShader(program, fragment);
        procs.linkProgram(program);
        GLint ok = GL_FALSE;
        procs.getProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            std::vector<char> log(4096);
            procs.getProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
            built.failure += std::string("GLSL: program does not link: ") + log.data() + "\n";
            // After a failed link the program object is deleted and 0 is returned, with its log
            // kept in `failure`.
            procs.deleteProgram(program);
            program = 0;
        }
    }
    // Flagged for deletion; they live on while attached to the program.
    if (vertex) procs.deleteShader(vertex);
    if (fragment) procs.deleteShader(fragment);
    // A program of 0 means the build failed. `failure` holds one line per failed stage, or the
    // link log.
    built.program = program;
    return built;
}

void glslUse(GLuint program) {
    // Every wrapper checks availability on each call. Once the answer is cached this is an integer
    // compare, and without support the call does nothing.
    if (glslAvailable()) procs.useProgram(program);
}

GLint glslUniformLocation(GLuint program, const char* name) {
    return glslAvailable() ? procs.getUniformLocation(program, name) : -1;
}

void glslUniform1i(GLint location, GLint value) {
    if (glslAvailable()) procs.uniform1i(location, value);
}

void glslUniform4fv(GLint location, GLsizei count, const GLfloat* values) {
    if (glslAvailable()) procs.uniform4fv(location, count, values);
}

bool occlusionQueriesAvailable() {
    if (queryAvailability >= 0) return queryAvailability == 1;
    if (!glGetString(GL_VERSION)) return false;
    // Occlusion queries belong to core OpenGL 1.5, so 15 is the threshold, where shaders need 20.
    bool found = versionNumber() >= 15;
    found = found && fetch(&queries.genQueries, "glGenQueries");
    found = found && fetch(&queries.beginQuery, "glBeginQuery");
    found = found && fetch(&queries.endQuery, "glEndQuery");
    found = found && fetch(&queries.getQueryObjectuiv, "glGetQueryObjectuiv");
    queryAvailability = found ? 1 : 0;
    return found;
}

GLuint occlusionQueryCreate() {
    GLuint query = 0;
    // Without query support the name stays 0, and Begin, End and Result then do nothing with it.
    if (occlusionQueriesAvailable()) queries.genQueries(1, &query);
    return query;
}

void occlusionQueryBegin(GLuint query) {
    if (occlusionQueriesAvailable()) queries.beginQuery(GL_SAMPLES_PASSED, query);
}

void occlusionQueryEnd() {
    if (occlusionQueriesAvailable()) queries.endQuery(GL_SAMPLES_PASSED);
}

GLuint occlusionQueryResult(GLuint query) {
    GLuint count = 0;
    // GL_QUERY_RESULT makes GL wait until the samples of the finished query are counted, so
    // reading it right after occlusionQueryEnd can stall the caller.
    if (occlusionQueriesAvailable()) queries.getQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    return count;
}

#endif
