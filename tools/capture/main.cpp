// signalred-capture: renders the show offline on a headless GL context, frame by frame
// at exact times, into an MP4, numbered PNG frames or one PNG; or benchmarks it.
#include "tools/capture/bench.h"
#include "tools/capture/encoder.h"

#include "geometry/models.h"
#include "platform/headless.h"
#include "runtime/clock.h"
#include "runtime/demo.h"
#include "runtime/frameclock.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

static const char* const usage =
    "usage: signalred-capture [options]\n"
    "  -o, --output FILE.mp4    capture the whole show to an MP4 (H.264 + AAC)\n"
    "      --frames DIR         write every frame as DIR/frame000000.png ...\n"
    "      --at TIME --output FILE.png\n"
    "                           one frame at demoTime TIME (timeline units, 0 to 34)\n"
    "      --hashes FILE        write one line per frame: a hash of its pixels\n"
    "      --bench              render the show without writing and print frame times\n"
    "      --size WxH           frame size, 4:3 (default 640x480)\n"
    "      --fps RATE           frames a second, whole or a fraction such as 30000/1001\n"
    "                           (default 60)\n"
    "      --samples N          multisampling with N samples (default off)\n"
    "      --preset NAME        x264 speed preset (default ultrafast; slower presets make\n"
    "                           smaller files and take longer)\n"
    "      --from T --to T      capture only frames with demoTime in [from, to); frames\n"
    "                           before are still drawn, unwritten, so the show's random\n"
    "                           numbers come out as in a full run\n"
    "      --assets DIR         folder with the four models and tembrix2.mp3 (default .)\n";

static volatile sig_atomic_t interrupted = 0;
static void onInterrupt(int) {
    interrupted = 1;
}

[[noreturn]] static void fail(const std::string& message) {
    fprintf(stderr, "signalred-capture: %s\n", message.c_str());
    exit(2);
}

static double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A demoTime from 0 up to 34 (34 itself only when `endAllowed`).
static bool parseTime(const char* text, bool endAllowed, float* value) {
    char* end = nullptr;
    double v = strtod(text, &end);
    if (!end || *end || end == text || !(v >= 0 && (v < 34 || (endAllowed && v == 34))))
        return false;
    *value = float(v);
    return true;
}

static bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Checks that `path` can be created for writing, without leaving a file behind.
static bool writable(const std::string& path) {
    bool existed = fileExists(path);
    FILE* f = fopen(path.c_str(), "ab");
    if (!f) return false;
    fclose(f);
    if (!existed) unlink(path.c_str());
    return true;
}

static void progress(int64_t done, int64_t total, double started, bool last) {
    static double lastPrint = 0;
    double now = nowSeconds();
    if (!last && now - lastPrint < 0.5) return;
    lastPrint = now;
    double fps = done / std::max(now - started, 1e-9);
    double left = fps > 0 ? (total - done) / fps : 0;
    fprintf(stderr, "\rframe %lld of %lld (%.1f%%), %.1f frames/s, %d:%02d left   ",
            (long long)done, (long long)total, 100.0 * done / total, fps, int(left) / 60,
            int(left) % 60);
    if (last) fputc('\n', stderr);
}

int main(int argc, char** argv) {
    EncoderSettings encoding;
    std::string output, framesDir, hashes, assets = ".";
    FrameRate rate;
    int width = 640, height = 480, samples = 0;
    float at = -1, from = 0, to = 34;
    bool bench = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail("option " + arg + " needs a value\n" + usage);
            return argv[++i];
        };
        if (arg == "-o" || arg == "--output")
            output = value();
        else if (arg == "--frames")
            framesDir = value();
        else if (arg == "--hashes")
            hashes = value();
        else if (arg == "--assets")
            assets = value();
        else if (arg == "--bench")
            bench = true;
        else if (arg == "--size") {
            if (!parseFrameSize(value(), &width, &height))
                fail(std::string("bad size '") + argv[i] + "': give WxH of 4:3 shape, 16 to 8192");
        } else if (arg == "--fps") {
            if (!parseFrameRate(value(), &rate))
                fail(std::string("bad frame rate '") + argv[i] + "': give e.g. 60 or 30000/1001");
        } else if (arg == "--samples") {
            samples = atoi(value());
            if (samples < 0 || samples > 16) fail("bad sample count: give 0 to 16");
        } else if (arg == "--at" || arg == "--from" || arg == "--to") {
            float* target = arg == "--at" ? &at : arg == "--from" ? &from : &to;
            if (!parseTime(value(), arg == "--to", target))
                fail(std::string("bad time '") + argv[i] + "': give demoTime from 0 to 34");
        } else if (arg == "-h" || arg == "--help") {
            fputs(usage, stdout);
            return 0;
        } else {
            fail("unknown argument '" + arg + "'\n" + usage);
        }
    }
    int modes = int(bench) + int(!framesDir.empty()) + int(!hashes.empty()) +
                int(at >= 0 || !output.empty());
    if (modes != 1)
        fail(std::string("choose one of --output, --frames, --hashes, --at or --bench\n") + usage);
    if (from >= to) fail("--from must lie before --to");

    encoding.width = width;
    encoding.height = height;
    encoding.rate = rate;
    const std::string assetsDir = absolutePath(assets);
    for (const char* model : {"t80.3ds", "box2.3ds", "p08luger.3ds", "mini_me4.3ds"})
        if (!fileExists(assetsDir + "/" + model))
            fail(std::string("missing model file ") + assetsDir + "/" + model);
    if (!hashes.empty()) {
        encoding.kind = encoderHashes;
        encoding.output = absolutePath(hashes);
        if (!writable(encoding.output)) fail("cannot write " + encoding.output);
    } else if (!bench) {
        if (!encoderAvailable()) fail("ffmpeg is not installed (apt-get install ffmpeg)");
        if (!framesDir.empty()) {
            encoding.kind = encoderFrames;
            encoding.output = absolutePath(framesDir);
            mkdir(encoding.output.c_str(), 0755);
            if (!writable(encoding.output + "/frame000000.png"))
                fail("cannot write frames into " + encoding.output);
        } else {
            encoding.kind = at >= 0 ? encoderImage : encoderVideo;
            if (output.empty()) fail("--at needs --output FILE.png");
            encoding.output = absolutePath(output);
            if (!writable(encoding.output)) fail("cannot write " + encoding.output);
            if (encoding.kind == encoderVideo) {
                encoding.soundtrack = assetsDir + "/tembrix2.mp3";
                if (!fileExists(encoding.soundtrack))
                    fail("missing soundtrack " + encoding.soundtrack);
            }
        }
    }

    if (!headlessCreate(width, height, samples)) fail("no headless OpenGL context");
    if (chdir(assetsDir.c_str()) != 0) fail("cannot enter " + assetsDir);
    double startup[3];
    double mark = nowSeconds();
    loadModels();
    startup[0] = (nowSeconds() - mark) * 1e3;
    mark = nowSeconds();
    bindSphereMap();
    bindNoiseTexture();
    startup[1] = (nowSeconds() - mark) * 1e3;
    mark = nowSeconds();
    setupDemo(); // the five pictures; models and procedural textures are made already
    startup[2] = (nowSeconds() - mark) * 1e3;
    onReshape(width, height);

    if (bench) {
        runBenchmark(rate, width, height, startup);
        return 0;
    }

    // Frames of the capture: [first, last) of the show's frames at this rate. A single
    // frame (--at) is drawn alone, right after the start-up.
    int64_t first = at >= 0 ? 0 : framesBefore(from, rate);
    int64_t last = at >= 0 ? 1 : framesBefore(to, rate);
    encoding.seconds = frameSeconds(last - first, rate);
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    if (!encoderStart(encoding)) fail("cannot start writing " + encoding.output);

    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    double started = nowSeconds();
    bool ok = true;
    for (int64_t n = 0; n < last && !interrupted && ok; n++) {
        demoTime = at >= 0 ? at : frameDemoTime(n, rate);
        drawFrame();
        if (n < first) continue;
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        ok = encoderWrite(pixels.data(), pixels.size());
        progress(n - first + 1, last - first, started, false);
    }
    bool finished = encoderFinish();
    progress(last - first, last - first, started, true);
    if (interrupted) {
        fprintf(stderr, "signalred-capture: interrupted; %s holds what was captured\n",
                encoding.output.c_str());
        return 130;
    }
    if (!ok || !finished) {
        fprintf(stderr, "signalred-capture: failed writing %s\n", encoding.output.c_str());
        return 1;
    }
    return 0;
}
