// SPDX-License-Identifier: MIT
// Per-segment frame costs of the show: CPU time from the threads' own clocks (the main
// thread plus the busiest rasteriser thread), wall time, a fill floor from counted
// fragments times the measured cost of a fragment of each kind, and the GL work asked.
#include "tools/capture/bench.h"
#include "tools/capture/benchfigures.h"

#include "core/script.h"
#include "core/state.h"
#include "effects/streaks.h"
#include "offline/dryrun.h"
#include "platform/glprocs.h"
#include "runtime/demo.h"
#include "textures/images.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <tuple>
#include <unistd.h>
#include <vector>

// Every this many frames one is drawn with its fragments counted, and not timed.
static const int countEvery = 4;

// Returns the clock's current reading in milliseconds.
static double clockMs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

// ---- CPU clocks of the threads -------------------------------------------------------

// The rasteriser threads of llvmpipe, by their schedstat files (run time in ns). After
// glFinish they are idle, so the kernel's count is up to date when it is read.
static std::vector<int> rasteriserFiles() {
    // Each matching thread's schedstat stays open, so every later reading is a pread at offset 0
    // that returns a fresh count; runBenchmark closes these descriptors at its end.
    std::vector<int> files;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return files;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        char name[64] = {0};
        int comm = open((folder + "/comm").c_str(), O_RDONLY);
        if (comm < 0) continue;
        ssize_t got = read(comm, name, sizeof name - 1);
        close(comm);
        // Only the first 8 characters of the thread name are compared, so any name that begins
        // with llvmpipe matches.
        if (got <= 0 || strncmp(name, "llvmpipe", 8) != 0) continue;
        int stat = open((folder + "/schedstat").c_str(), O_RDONLY);
        if (stat >= 0) files.push_back(stat);
    }
    closedir(tasks);
    return files;
}

// The first field of schedstat is the thread's run time in nanoseconds, returned here as
// milliseconds. A failed or empty read gives 0.
static double runMs(int file) {
    char text[128] = {0};
    if (pread(file, text, sizeof text - 1, 0) <= 0) return 0;
    return strtoull(text, nullptr, 10) * 1e-6;
}

// rasterisers holds the open schedstat descriptors, raster their last readings in ms index for
// index, and main the calling thread's CPU clock in ms.
struct CpuClocks {
    std::vector<int> rasterisers;
    double main = 0;
    std::vector<double> raster;
};

// Resizing gives raster exactly one reading per descriptor before the readings are taken.
static void readClocks(CpuClocks* clocks) {
    clocks->main = clockMs(CLOCK_THREAD_CPUTIME_ID);
    clocks->raster.resize(clocks->rasterisers.size());
    for (size_t n = 0; n < clocks->rasterisers.size(); n++)
        clocks->raster[n] = runMs(clocks->rasterisers[n]);
}

// CPU time since `before`: the main thread's and the busiest rasteriser's.
struct CpuSpent {
    double main, raster;
    double frame() const { return main + raster; }
};

// Also updates *now, so it becomes the baseline of the next measurement. The rasteriser share is
// the largest per-thread difference, not the sum: with two threads spending 3 ms and 5 ms, raster
// is 5.
static CpuSpent spentSince(const CpuClocks& before, CpuClocks* now) {
    readClocks(now);
    CpuSpent spent{now->main - before.main, 0};
    for (size_t n = 0; n < now->raster.size(); n++)
        spent.raster = std::max(spent.raster, now->raster[n] - before.raster[n]);
    return spent;
}

// ---- Fragments by kind of pass --------------------------------------------------------

// What a fragment costs depends on texturing, blending, the depth test and the program.
struct PassKind {
    bool textured, blended, depthTested;
    GLint program;
    // Orders lexicographically over all four fields, so a PassKind can key a std::map.
    bool operator<(const PassKind& other) const {
        return std::make_tuple(textured, blended, depthTested, program) <
               std::make_tuple(other.textured, other.blended, other.depthTested, other.program);
    }
};

static std::string kindName(const PassKind& kind) {
    // Any nonzero program names the kind by the program alone, whatever the three switches are.
    if (kind.program) return "one-pass streaks (program " + std::to_string(kind.program) + ")";
    std::string name = kind.textured ? "textured" : "untextured";
    if (kind.blended) name += ", blended";
    if (kind.depthTested) name += ", depth-tested";
    return name;
}

static PassKind currentKind() {
    PassKind kind{glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, glIsEnabled(GL_BLEND) == GL_TRUE,
                  glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, 0};
    // Without GLSL the program stays 0, which kindName reads as a plain pass.
    if (glslAvailable()) glGetIntegerv(GL_CURRENT_PROGRAM, &kind.program);
    return kind;
}

// Between two bracket events the state is fixed, so the fragments of that stretch are
// of the kind current at its end.
struct FragmentCounter {
    // kinds[n] is the kind that query pool[n] ended with, so kinds.size() is also the index of the
    // running query; the pool's query objects are kept across countings.
    std::vector<GLuint> pool;
    std::vector<PassKind> kinds; // of the queries ended so far
    bool running = false;
};
static FragmentCounter counter;

// Ends the running query and records the kind current at that moment; does nothing when no stretch
// is open.
static void closeStretch() {
    if (!counter.running) return;
    occlusionQueryEnd();
    counter.kinds.push_back(currentKind());
    counter.running = false;
}

static void openStretch() {
    // The pool grows only when every existing query is already in use in this counting, so later
    // countings reuse the same objects.
    if (counter.kinds.size() >= counter.pool.size()) counter.pool.push_back(occlusionQueryCreate());
    occlusionQueryBegin(counter.pool[counter.kinds.size()]);
    counter.running = true;
}

// A bracket event: after a pass pushed its attributes, or before it pops them, while
// the state it drew with is still current.
static void passBracket() {
    // Outside a counting (countingStart to countingFinish) brackets do nothing, so timed frames
    // make no query calls.
    if (!counter.running) return;
    closeStretch();
    openStretch();
}

// Every pass of the show (and the timeline around them) is bracketed by core/render's
// pushAllAttributes and popAllAttributes. The capture tool is linked with --wrap for
// both (tools/capture/CMakeLists.txt), so the show library's calls come here, by their
// mangled names; the show itself has no hook. The timeline's own bracket adds a stretch
// at each end of the frame; nothing is drawn in them, so the counts of each kind are
// those of the passes.
void realPushAllAttributes() __asm__("__real__Z17pushAllAttributesv");
void realPopAllAttributes() __asm__("__real__Z16popAllAttributesv");
void countedPushAllAttributes() __asm__("__wrap__Z17pushAllAttributesv");
void countedPopAllAttributes() __asm__("__wrap__Z16popAllAttributesv");

// ---- The GL work a frame asks for --------------------------------------------------------

// Counted through the same link-time wrapping (tools/capture/CMakeLists.txt): passes,
// the triangles of the models' display lists, lists compiled, texture images uploaded
// and copied from the frame, and GLSL programs built.
struct WorkCounts {
    double passes = 0, triangles = 0, lists = 0, uploads = 0, uploadBytes = 0, copies = 0,
           copyBytes = 0, programs = 0;
    void add(const WorkCounts& other) {
        passes += other.passes, triangles += other.triangles, lists += other.lists;
        uploads += other.uploads, uploadBytes += other.uploadBytes, copies += other.copies;
        copyBytes += other.copyBytes, programs += other.programs;
    }
};
static WorkCounts work;

// The real push comes first and the stretch closes after it, before the pass has changed any
// state, so the fragments drawn before the pass keep the previous kind.
void countedPushAllAttributes() {
    realPushAllAttributes();
    work.passes++;
    passBracket();
}

void countedPopAllAttributes() {
    // The stretch closes before the real pop, while the pass's own state is still current.
    passBracket();
    realPopAllAttributes();
}

static void countingStart() {
    // Drops the kinds of the last counting, so the pool's queries are used again from index 0.
    counter.kinds.clear();
    openStretch();
}

// Ends the counting and adds the fragments of each kind to `fragments`.
static void countingFinish(std::map<PassKind, double>* fragments) {
    // Closing the last stretch ends every query before any result is read; results of the same
    // kind add up in the map.
    closeStretch();
    for (size_t n = 0; n < counter.kinds.size(); n++)
        (*fragments)[counter.kinds[n]] += occlusionQueryResult(counter.pool[n]);
}

// ---- Cost of a fragment of each kind --------------------------------------------------

static void drawScreenQuad() {
    // Spans -1 to +1 in x and y, with texture coordinates that put t = 1 along the bottom edge.
    glBegin(GL_POLYGON);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
}

// A full-screen pass of one plain kind: the photo (256 x 256, linear) when textured,
// added when blended, depth-tested against a depth every quad passes.
static void drawPlainPass(bool textured, bool blended, bool depthTested) {
    // The pop undoes everything set here. The photo is bound for every kind but only takes effect
    // where GL_TEXTURE_2D is enabled; with additive blending, twenty passes of 0.05 add up to 1.0.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    bindPhotoTexture();
    if (textured) glEnable(GL_TEXTURE_2D);
    if (blended) glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    if (depthTested) glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColor4f(0.05f, 0.05f, 0.05f, 1);
    // The brackets around the quad make a stretch that holds only the quad's fragments, recorded
    // with this pass's kind.
    passBracket();
    drawScreenQuad();
    passBracket();
    glPopAttrib();
}

// Milliseconds of CPU per fragment of every kind `draw` produces, from repeated
// full-screen passes (the median of five rounds).
template <typename Draw>
static void measureFragmentCost(Draw draw, CpuClocks* clocks, std::map<PassKind, double>* cost) {
    // Each round times 20 draws and then counts the fragments of one more draw. Every kind that
    // draw produced gets the round's time divided by all of its fragments, so a draw of several
    // kinds gives them one shared figure. For example, 40 ms over 20 draws of 1,000,000 fragments
    // gives 2e-6 ms, printed as 2.00 ns.
    std::map<PassKind, std::vector<double>> rounds;
    for (int round = 0; round < 5; round++) {
        // glFinish before the clocks are read leaves the rasterisers idle, so their counts include
        // all earlier work.
        glFinish();
        // The copy keeps the descriptors, and readClocks then replaces the readings with current
        // ones.
        CpuClocks before = *clocks;
        readClocks(&before);
        for (int n = 0; n < 20; n++)
            draw();
        glFinish();
        const double spent = spentSince(before, clocks).frame();
        std::map<PassKind, double> fragments;
        countingStart();
        draw();
        countingFinish(&fragments);
        double total = 0;
        for (const auto& entry : fragments)
            total += entry.second;
        // Kinds with no fragments in a round get no entry, so a kind can end up with fewer than
        // five rounds.
        for (const auto& entry : fragments)
            if (entry.second > 0) rounds[entry.first].push_back(spent / (20 * total));
    }
    for (auto& entry : rounds) {
        // The median is element size / 2 of the sorted rounds: the third of five, or the upper
        // middle of an even count.
        std::sort(entry.second.begin(), entry.second.end());
        (*cost)[entry.first] = entry.second[entry.second.size() / 2];
    }
}

// Returns the median over five rounds of the CPU that one clear of `buffers` costs; each round is
// 20 clears between two glFinish calls, with red cycling through 0, 0.1 and 0.2.
static double clearCostMs(GLbitfield buffers, CpuClocks* clocks) {
    std::vector<double> rounds;
    for (int round = 0; round < 5; round++) {
        glFinish();
        CpuClocks before = *clocks;
        readClocks(&before);
        for (int n = 0; n < 20; n++) {
            glClearColor(0.1f * (n % 3), 0, 0, 1);
            glClear(buffers);
        }
        glFinish();
        rounds.push_back(spentSince(before, clocks).frame() / 20);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

struct MeshList;
struct Mesh;
// Like the attribute pair, these names are bound by __asm__ to the linker's __real_ and __wrap_
// symbols of the mangled functions.
void realMeshListDraw(const MeshList*) __asm__("__real__Z12meshListDrawPK8MeshList");
void countedMeshListDraw(const MeshList*) __asm__("__wrap__Z12meshListDrawPK8MeshList");
GlslProgram realGlslBuildProgram(const char*,
                                 const char*) __asm__("__real__Z16glslBuildProgramPKcS0_");
GlslProgram countedGlslBuildProgram(const char*,
                                    const char*) __asm__("__wrap__Z16glslBuildProgramPKcS0_");

// The list's meshes, by the layout geometry/mesh.h gives them (only the counts are read).
struct CountedMesh {
    // Only triangleCount is read; the other fields keep its offset.
    int32_t vertexCapacity, triangleCapacity, vertexCount, triangleCount;
};
struct CountedNode {
    const CountedMesh* mesh;
    const CountedNode* next;
};

// The list's first member is taken as the pointer to its first node. Each node's mesh adds its
// triangle count on every call, before the real draw runs.
void countedMeshListDraw(const MeshList* list) {
    if (list)
        for (const CountedNode* node = *reinterpret_cast<const CountedNode* const*>(list); node;
             node = node->next)
            work.triangles += node->mesh->triangleCount;
    realMeshListDraw(list);
}

GlslProgram countedGlslBuildProgram(const char* vertexSource, const char* fragmentSource) {
    work.programs++;
    return realGlslBuildProgram(vertexSource, fragmentSource);
}

extern "C" {
void __real_glNewList(GLuint list, GLenum mode);
void __real_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                         const void*);
void __real_glCopyTexSubImage2D(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
void __real_glCopyTexImage2D(GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint);

void __wrap_glNewList(GLuint list, GLenum mode) {
    work.lists++;
    __real_glNewList(list, mode);
}

void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels) {
    work.uploads++;
    // Bytes are counted only when pixels are given: two a texel for luminance-alpha and three for
    // any other format. The call counts as an upload either way.
    if (pixels) work.uploadBytes += double(width) * height * (format == GL_LUMINANCE_ALPHA ? 2 : 3);
    __real_glTexImage2D(target, level, internal, width, height, border, format, type, pixels);
}

void __wrap_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                GLint y, GLsizei width, GLsizei height) {
    work.copies++;
    // Every copy counts four bytes a texel, whatever the internal format.
    work.copyBytes += double(width) * height * 4;
    __real_glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void __wrap_glCopyTexImage2D(GLenum target, GLint level, GLenum internal, GLint x, GLint y,
                             GLsizei width, GLsizei height, GLint border) {
    work.copies++;
    work.copyBytes += double(width) * height * 4;
    __real_glCopyTexImage2D(target, level, internal, x, y, width, height, border);
}
}

// ---- The reference build -------------------------------------------------------------

std::string benchCompareTool(const std::string& path) {
    struct stat st;
    std::string tool = path;
    // A directory is taken as a build tree, and the tool is looked for at its capture path inside
    // it.
    if (stat(tool.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        tool = path + "/tools/capture/signalred-capture";
    // The result is empty unless the file exists, is a regular file and is executable by this
    // process. Otherwise it is the absolute path that realpath resolves.
    if (stat(tool.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(tool.c_str(), X_OK) != 0)
        return "";
    char* resolved = realpath(tool.c_str(), nullptr);
    if (!resolved) return "";
    std::string absolute = resolved;
    free(resolved);
    return absolute;
}

// One figure of the reference's table: by segment ("10-13.5") and column name ("CPU").
struct ReferenceTable {
    bool ran = false;
    std::string failure;
    // rows is indexed as rows[range][column], for example rows["10-13.5"]["CPU"]. wholeShow holds
    // the rest of the reference's whole-show line, and failure holds the reference's last output
    // when it exited with an error.
    std::map<std::string, std::map<std::string, double>> rows;
    std::string wholeShow;
};

static std::string shellQuoted(const std::string& text) {
    // Wraps the text in single quotes for the shell, with each ' becoming '\'' , so it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

static std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    // Splits at spaces, tabs and line breaks; runs of them produce no empty words.
    while ((at = text.find_first_not_of(" \t\n", at)) != std::string::npos) {
        size_t end = text.find_first_of(" \t\n", at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return out;
}

// Reads the reference's first table by its header's column names, so an older build's
// table (fewer columns) is read too. Rows: the range in the first 10 characters, the
// segment's name up to column 42, then one figure a column.
static void parseReference(const std::string& output, ReferenceTable* table) {
    std::vector<std::string> header;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        // Every line that starts with demoTime replaces the column names, so the rows after a
        // later header are read under that header's names.
        if (line.rfind("demoTime", 0) == 0) {
            header = words(line);
            continue;
        }
        // substr(12) drops the 12 characters of "whole show: ".
        if (line.rfind("whole show:", 0) == 0) table->wholeShow = line.substr(12);
        // A row is read only after a header of at least three words, and only when it starts with
        // a digit and reaches past column 42.
        if (header.size() < 3 || line.size() < 43 || line.find_first_of("0123456789") != 0)
            continue;
        const std::string range = words(line.substr(0, 10)).at(0);
        const std::vector<std::string> figures = words(line.substr(42));
        // The header's first two words name the range and segment columns, which the figures after
        // column 42 skip, so figure n belongs to header word n + 2. This build's own rows print 10
        // + 1 + 31 + 1 characters before the frames column.
        for (size_t n = 0; n < figures.size() && n + 2 < header.size(); n++)
            table->rows[range][header[n + 2]] = strtod(figures[n].c_str(), nullptr);
    }
}

static FILE* startReference(const BenchRequest& request, bool calm) {
    char rate[64], size[32];
    snprintf(rate, sizeof rate, "%lld/%lld", (long long)request.rate.numerator,
             (long long)request.rate.denominator);
    snprintf(size, sizeof size, "%dx%d", request.width, request.height);
    // The options repeat this run's rate, size, calm flag and stretch, so the reference's rows
    // match by range; --assets . has it read the assets from the current folder.
    std::string command = shellQuoted(request.compare) + " --assets . --bench --fps " + rate +
                          " --size " + size + (calm ? " --calm" : "");
    if (request.stretchGiven) {
        char range[64];
        snprintf(range, sizeof range, " --from %.9g --to %.9g", request.from, request.to);
        command += range;
    }
    // Standard error is merged into the pipe, so a failure message is part of the kept output.
    // popen returns at once, so the reference runs while this build draws its own frames.
    return popen((command + " 2>&1").c_str(), "r");
}

static void finishReference(FILE* pipe, ReferenceTable* table) {
    std::string output;
    char buffer[4096];
    size_t got;
    // Reads until end of file, which comes when the reference exits; pclose then returns its
    // status.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int status = pclose(pipe);
    table->ran = true;
    if (status != 0) {
        // On failure, the text is kept from the start of the last line that is not empty: for
        // output ending "x\ny\n\n", the failure text starts at y.
        const size_t last = output.find_last_not_of('\n');
        const size_t begin = output.rfind('\n', last == std::string::npos ? 0 : last);
        table->failure = output.substr(begin == std::string::npos ? 0 : begin + 1);
        return;
    }
    parseReference(output, table);
}

// ---- The table ------------------------------------------------------------------------

// The segments are the stretches of the script.
static const ScriptStretch* const segments = scriptStretches;
static const int segmentCount = scriptStretchCount;

struct SegmentTimes {
    std::vector<double> cpu, main, raster, wall;
    // first stays -1 until a timed frame with sinceStart 0 sets it.
    double first = -1; // CPU of the segment's first frame (always timed)
    std::map<PassKind, double> fragments;
    // counted is the number of frames drawn with counting; dividing fragments by it gives the mean
    // fragments of one such frame.
    int counted = 0;
    WorkCounts work;
};

// Returns the one-minute figure, the first field of /proc/loadavg, with two decimals, or unknown
// when the file cannot be opened.
static std::string loadAverage() {
    char text[128] = {0};
    FILE* file = fopen("/proc/loadavg", "r");
    if (!file) return "unknown";
    if (!fgets(text, sizeof text, file)) text[0] = 0;
    fclose(file);
    float one = 0;
    sscanf(text, "%f", &one);
    char out[64];
    snprintf(out, sizeof out, "%.2f", one);
    return out;
}

// The reference's figure of `column` in `range` printed as "%6.2f", or a dash.
static std::string referenceFigure(const ReferenceTable& table, const std::string& range,
                                   const char* column, int width) {
    char out[32];
    auto row = table.rows.find(range);
    // A missing row or column prints a dash, right-aligned in `width`.
    if (row == table.rows.end() || !row->second.count(column)) {
        snprintf(out, sizeof out, "%*s", width, "-");
        return out;
    }
    snprintf(out, sizeof out, "%*.2f", width, row->second.at(column));
    return out;
}

void runBenchmark(const BenchRequest& request, const double startupMs[3]) {
    const FrameRate rate = request.rate;
    const std::string loadBefore = loadAverage();
    // The reference starts before this build's clocks are first read, so both builds run over the
    // same period.
    FILE* reference = request.compare.empty() ? nullptr : startReference(request, showState.calm);
    CpuClocks clocks;
    clocks.rasterisers = rasteriserFiles();
    readClocks(&clocks);
    const bool counting = occlusionQueriesAvailable();
    std::vector<SegmentTimes> times(segmentCount);
    const int64_t firstFrame = framesBefore(request.from, rate);
    const int64_t frames = framesBefore(request.to, rate);
    // Frames firstFrame to frames - 1 are drawn; skipFrames is called first with firstFrame.
    skipFrames(firstFrame, rate);
    const double wallStart = clockMs(CLOCK_MONOTONIC);
    int previous = -1;
    int64_t sinceStart = 0;
    for (int64_t n = firstFrame; n < frames; n++) {
        const float showTime = frameDemoTime(n, rate);
        const int s = scriptStretchAt(showTime);
        // sinceStart counts frames within the current segment and restarts at 0 at each change of
        // segment, so each segment's first frame is always timed.
        sinceStart = s == previous ? sinceStart + 1 : 0;
        previous = s;
        // work is reset before every frame and added to the segment after it, whether the frame is
        // counted or timed.
        work = WorkCounts();
        // With countEvery 4, the frames at sinceStart 3, 7, 11 and so on are counted instead of
        // timed, so a segment's first three frames are always timed.
        if (counting && sinceStart % countEvery == countEvery - 1) {
            countingStart();
            drawFrame(showTime);
            printShowNotices();
            countingFinish(&times[s].fragments);
            times[s].counted++;
            times[s].work.add(work);
            // Refreshing the clocks here keeps the counted frame's CPU out of the next timed
            // frame.
            readClocks(&clocks);
            continue;
        }
        const CpuClocks before = clocks;
        const double wall = clockMs(CLOCK_MONOTONIC);
        drawFrame(showTime);
        // glFinish waits for the rasterisers, so their run times and the wall clock cover the
        // whole frame.
        glFinish();
        const CpuSpent spent = spentSince(before, &clocks);
        // Notices are printed after the clocks are read, so printing them is not part of the
        // frame's CPU.
        printShowNotices();
        times[s].wall.push_back(clockMs(CLOCK_MONOTONIC) - wall);
        times[s].cpu.push_back(spent.frame());
        times[s].main.push_back(spent.main);
        times[s].raster.push_back(spent.raster);
        if (sinceStart == 0) times[s].first = spent.frame();
        times[s].work.add(work);
    }
    const double wallMs = clockMs(CLOCK_MONOTONIC) - wallStart;
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Sums user and system CPU in seconds for the whole process, taken before the fragment and
    // clear measurements below.
    const double processCpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;

    std::map<PassKind, double> cost;
    if (counting) {
        // Bit 0 of mask turns on texturing, bit 1 blending and bit 2 the depth test, so mask 5 is
        // textured and depth-tested.
        for (int mask = 0; mask < 8; mask++)
            measureFragmentCost([&] { drawPlainPass(mask & 1, mask & 2, mask & 4); }, &clocks,
                                &cost);
        // The zoom streaks on the shader path, at 6 and at 10 layers, give the program kinds their
        // cost.
        for (int layers : {6, 10})
            measureFragmentCost(
                [&] {
                    drawZoomStreaksBy(streakPathShader, 1.0f, bindPhotoTexture, layers, 2.0f, 0.05f,
                                      0.3f, 0.4f, 0.5f);
                },
                &clocks, &cost);
    }
    const double colourClear = clearCostMs(GL_COLOR_BUFFER_BIT, &clocks);
    const double fullClear = clearCostMs(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, &clocks);
    const std::string loadAfterOwn = loadAverage();
    ReferenceTable ref;
    if (reference) finishReference(reference, &ref);

    // The seconds of show that the drawn frames cover.
    const double shownSeconds = frameSeconds(frames, rate) - frameSeconds(firstFrame, rate);
    printf("Signal Red benchmark: %dx%d, %lld frames at %lld/%lld fps, renderer %s\n",
           request.width, request.height, (long long)(frames - firstFrame),
           (long long)rate.numerator, (long long)rate.denominator,
           (const char*)glGetString(GL_RENDERER));
    GLint red = 0, depth = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    printf("buffer: %d bits a colour channel, depth %d; zoom streaks: %s\n", red, depth,
           streakPathChosen() == streakPathShader ? "one GLSL pass" : "one pass a copy");
    printf("machine: %ld cores, load average %s before, %s after this build's frames, %s at the "
           "end; %zu rasteriser threads\n",
           sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfterOwn.c_str(),
           loadAverage().c_str(), clocks.rasterisers.size());
    if (reference)
        printf("reference: %s, run at the same time%s%s\n", request.compare.c_str(),
               ref.failure.empty() ? "" : "; it failed: ", ref.failure.c_str());
    printf("start-up: %.1f ms (models %.1f, procedural textures %.1f, pictures and warm-up %.1f)\n",
           startupMs[0] + startupMs[1] + startupMs[2], startupMs[0], startupMs[1], startupMs[2]);
    printf("cost of a clear: colour %.3f ms, colour and depth %.3f ms\n", colourClear, fullClear);
    for (const auto& entry : cost)
        printf("cost of a fragment: %-34s %6.2f ns\n", kindName(entry.first).c_str(),
               entry.second * 1e6);
    // The comparison columns appear only when a reference ran and reported no failure.
    const bool compared = reference && ref.failure.empty();
    printf("\n%-10s %-31s %6s %7s %7s %7s %5s %7s %6s %6s %7s %6s %6s %6s%s\n", "demoTime",
           "segment", "frames", "CPU", "p99", "worst", "spike", "first", "main", "raster", "wall",
           "floor", "ratio", "fps", compared ? "  CPU/ref" : "");
    for (int s = 0; s < segmentCount; s++) {
        const SegmentTimes& seg = times[s];
        if (seg.cpu.empty()) continue;
        // The floor is the colour clear plus, for each kind with a measured cost, the mean
        // fragments of a counted frame times the cost of one. For example, 200,000 fragments over
        // 2 counted frames at 1e-5 ms each add 1 ms.
        double floorMs = colourClear;
        for (const auto& entry : seg.fragments) {
            auto known = cost.find(entry.first);
            if (known != cost.end() && seg.counted > 0)
                floorMs += entry.second / seg.counted * known->second;
        }
        // The CPU figure is the median of the timed frames only; counted frames add to the frame
        // count but to no time.
        const double cpu = medianOf(seg.cpu);
        char range[32];
        // %g gives ranges such as 10-13.5, the same text parseReference reads from the reference's
        // rows.
        snprintf(range, sizeof range, "%g-%g", segments[s].start, segments[s].end);
        std::string versus;
        if (compared) {
            auto row = ref.rows.find(range);
            // CPU/ref appears only where the reference's CPU for the same range is above 0.
            if (row != ref.rows.end() && row->second.count("CPU") && row->second.at("CPU") > 0) {
                char text[32];
                snprintf(text, sizeof text, "  %7.2f", cpu / row->second.at("CPU"));
                versus = text;
            }
        }
        // The frames column adds timed and counted frames. fps is 1000 / median CPU, so 12.5 ms
        // gives 80.
        printf("%-10s %-31s %6zu %5.2fms %5.2fms %5.2fms %5.2f %5.2fms %6.2f %6.2f %5.2fms %6.2f "
               "%6.2f %6.0f%s\n",
               range, segments[s].what, seg.cpu.size() + size_t(seg.counted), cpu,
               percentile99Of(seg.cpu), slowestOf(seg.cpu), spike99Of(seg.cpu), seg.first,
               medianOf(seg.main), medianOf(seg.raster), medianOf(seg.wall), floorMs,
               floorMs > 0 ? cpu / floorMs : 0.0, cpu > 0 ? 1000.0 / cpu : 0.0, versus.c_str());
        // The reference's figures go on a second row under each segment, each padded to the width
        // of this build's column.
        if (compared)
            printf("%-10s %-31s %6s %s %s %s %s %s %s %s %s %s %s\n", "", "  reference", "",
                   referenceFigure(ref, range, "CPU", 7).c_str(),
                   referenceFigure(ref, range, "p99", 7).c_str(),
                   referenceFigure(ref, range, "worst", 7).c_str(),
                   referenceFigure(ref, range, "spike", 5).c_str(),
                   referenceFigure(ref, range, "first", 7).c_str(),
                   referenceFigure(ref, range, "main", 6).c_str(),
                   referenceFigure(ref, range, "raster", 6).c_str(),
                   referenceFigure(ref, range, "wall", 7).c_str(),
                   referenceFigure(ref, range, "floor", 6).c_str(),
                   referenceFigure(ref, range, "ratio", 6).c_str());
    }
    printf("\nCPU: median per frame of the main thread's and the busiest rasteriser thread's own\n"
           "CPU clocks (main and raster: the two apart); p99: the 99th percentile, worst: the\n"
           "slowest frame, first: the segment's first frame; spike: the 99th percentile of a\n"
           "frame's CPU over the median of the nine around it, 1.5 when 1 %% of the frames take\n"
           "half as long again as their neighbours (a change of scene or view lasts, so it does\n"
           "not count). The CPU figures count only the time the\n"
           "threads ran, so they hold on a busy machine; trust them there. wall: median time\n"
           "from the start of a frame to the end of glFinish; it includes waiting for a core and\n"
           "equals the frame time only on a quiet machine (load average below the core count).\n"
           "floor: one colour clear plus the fragments each kind of pass really drew (occlusion\n"
           "queries on every %dth frame, not timed) times the CPU cost of a fragment of that\n"
           "kind; ratio: CPU / floor. fps: frames a second the CPU figure allows.%s\n",
           countEvery,
           compared ? "\nreference: the other build's figures from the same run; CPU/ref: this\n"
                      "build's CPU over the reference's (below 1: faster)."
                    : "");

    printf("\n%-10s %-31s %7s %9s %6s %9s %9s %8s\n", "demoTime", "segment", "passes", "triangles",
           "lists", "uploads", "copies", "programs");
    for (int s = 0; s < segmentCount; s++) {
        const SegmentTimes& seg = times[s];
        // Timed and counted frames both carry work counts, so all of them divide the per-frame
        // figures.
        const double count = double(seg.cpu.size() + size_t(seg.counted));
        if (count == 0) continue;
        char range[32], uploads[32], copies[32];
        snprintf(range, sizeof range, "%g-%g", segments[s].start, segments[s].end);
        // Uploads and copies print as count/KiB, so 3 uploads of 786,432 bytes each print as
        // 3/2304K.
        snprintf(uploads, sizeof uploads, "%.0f/%.0fK", seg.work.uploads,
                 seg.work.uploadBytes / 1024);
        snprintf(copies, sizeof copies, "%.0f/%.0fK", seg.work.copies, seg.work.copyBytes / 1024);
        printf("%-10s %-31s %7.1f %9.0f %6.0f %9s %9s %8.0f\n", range, segments[s].what,
               seg.work.passes / count, seg.work.triangles / count, seg.work.lists, uploads, copies,
               seg.work.programs);
    }
    printf("\npasses and triangles: per frame (a pass is one push of every attribute; triangles\n"
           "those of the models' display lists called); lists, uploads (texture images / their\n"
           "KiB), copies (from the frame into a texture / KiB) and programs (GLSL programs\n"
           "built): in the whole segment, so anything above 0 there is made during the show.\n");
    // The real-time factor is show seconds over wall seconds: 60 s of show in 30 s of wall time
    // prints 2.00x.
    printf("\nwhole show: %.1f s wall and %.1f s of process CPU for %.1f s of show (%.2fx real "
           "time by the wall clock)\n",
           wallMs / 1000.0, processCpu, shownSeconds, shownSeconds * 1000.0 / wallMs);
    if (compared && !ref.wholeShow.empty()) printf("reference:  %s\n", ref.wholeShow.c_str());
    // ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB.
    printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    // This is the only place where the schedstat descriptors opened by rasteriserFiles are closed.
    for (int file : clocks.rasterisers)
        close(file);
}
