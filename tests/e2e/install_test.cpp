// SPDX-License-Identifier: MIT
// The programs as a user meets them once installed: --help and --version of each, the
// manual pages and the README against --help, the window's title and class, the installed
// tree (cmake --install) played from another folder, and what scripts/package makes: the
// Debian package's contents and lintian's verdict, the tarball and its README. The package
// installed on a bare system is tests/checks/bare-system.sh.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// In a sanitizer build the show ends through exit() with Mesa's driver and the X
// libraries holding blocks that cannot be named for a suppression (see the exit table);
// leaks are checked by the unit, GL and capture tests.
const char* const showLeakOptions = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";

// A shell command's exit status and standard output, without a display.
// The show's files as assets/show-files.txt lists them (ROLE FILE a line), in its order.
std::vector<std::string> showFiles() {
    std::vector<std::string> files;
    std::ifstream list(SIGNALRED_SOURCE_DIR "/assets/show-files.txt");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string role, file;
        if (line.empty() || line[0] == '#' || !(words >> role >> file)) continue;
        files.push_back(file);
    }
    return files;
}

int shell(const std::string& command, std::string* output = nullptr) {
    return runCommand(command, "", output);
}

struct InfoCase {
    const char* name; // the program's name as --version prints it
    const char* path;
    bool showsKeys; // the show: its keys are part of the help
};

const InfoCase infoCases[] = {
    {"signalred", SIGNALRED_PROGRAM, true},
    {"signalred-capture", SIGNALRED_CAPTURE, false},
    {"signalred-render-frame", SIGNALRED_RENDER_FRAME, false},
    {"make-models", SIGNALRED_MAKE_MODELS, false},
    {"preview-model", SIGNALRED_PREVIEW_MODEL, false},
    {"signalred-dump-textures", SIGNALRED_DUMP_TEXTURES, false},
#ifdef SIGNALRED_MAKE_SOUNDTRACK
    {"make-soundtrack", SIGNALRED_MAKE_SOUNDTRACK, false},
#endif
#ifdef SIGNALRED_COMPARE_3DS
    {"compare_3ds", SIGNALRED_COMPARE_3DS, false},
#endif
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramInfo : public ::testing::TestWithParam<InfoCase> {};

// Without a display at all: a program that opened a window would fail instead.
TEST_P(ProgramInfo, HelpAndVersionWithoutDisplay) {
    const InfoCase& c = GetParam();
    std::string dir = makeTempDir();
    for (const char* option : {"--help", "--version"}) {
        double started = now();
        Child child = startProgram({c.path, option}, dir, {"DISPLAY="});
        EXPECT_EQ(waitProgram(child, 20), 0) << option << ": " << readFile(child.stderrPath);
        EXPECT_LT(now() - started, timeLimit(5.0)) << option;
        std::string out = readFile(child.stdoutPath);
        EXPECT_EQ(readFile(child.stderrPath), "") << option;
        if (std::string(option) == "--version") {
            EXPECT_EQ(out, std::string(c.name) + " " + SIGNALRED_VERSION + "\n");
            continue;
        }
        EXPECT_EQ(out.rfind(std::string("usage: ") + c.name, 0), 0u) << out;
        for (const char* part :
             {"--help", "--version", "Exit status", "flashing lights", "calm mode"})
            EXPECT_NE(out.find(part), std::string::npos) << part << " missing in\n" << out;
        if (c.showsKeys) {
            for (const char* part : {"Keys:", "ESC", "+ ", "-window", "-native", "-calm"})
                EXPECT_NE(out.find(part), std::string::npos) << part << " missing in\n" << out;
        }
    }
    // Nothing was written where it ran.
    std::string left;
    shell("ls -A '" + dir + "' | grep -v -e '^stdout.txt$' -e '^stderr.txt$'", &left);
    EXPECT_EQ(left, "");
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramInfo, ::testing::ValuesIn(infoCases),
                         [](const ::testing::TestParamInfo<InfoCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// Ends the show playing on `display` with '+' presses into its window; the status.
int pressToTheEnd(Child& show, const std::string& display) {
    std::string window = waitForShowWindow(show, display, 30);
    if (window.empty()) return -2;
    usleep(300000);
    runCommand("xdotool windowfocus --sync " + window + " key --delay 20 --repeat 40 plus",
               display);
    return waitProgram(show, 30);
}

struct Identity {
    std::string name, windowClass;
};

Identity windowIdentity(const std::string& window, const std::string& display) {
    Identity identity;
    runCommand("xprop -id " + window + " WM_NAME | sed 's/^[^=]*= //'", display, &identity.name);
    runCommand("xprop -id " + window + " WM_CLASS | sed 's/^[^=]*= //'", display,
               &identity.windowClass);
    return identity;
}

// Task bars and window managers name the show by its title and class, in a window and
// full screen alike.
TEST(WindowIdentity, TitleAndClass) {
    for (bool windowed : {true, false}) {
        XServer server = startXServer();
        ASSERT_FALSE(server.display.empty());
        std::string dir = makeTempDir();
        copyModels(dir);
        ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 20));
        std::vector<std::string> argv = {SIGNALRED_PROGRAM};
        if (windowed) argv.push_back("-window");
        Child show = startProgram(
            argv, dir, {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy", showLeakOptions});
        std::string window = waitForShowWindow(show, server.display, 30);
        ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
        Identity identity = windowIdentity(window, server.display);
        EXPECT_EQ(identity.name, "\"Signal Red\"\n") << (windowed ? "window" : "full screen");
        EXPECT_EQ(identity.windowClass, "\"signalred\", \"SignalRed\"\n");
        kill(show.pid, SIGTERM);
        EXPECT_EQ(waitProgram(show, 10), 143);
        stopXServer(server);
    }
}

// `cmake --install` into a fresh prefix: the show plays from any folder with the
// installed models and soundtrack, a file in the working folder still comes first, and
// the tree works moved elsewhere as a whole.
TEST(InstallTree, PlaysFromAnyFolder) {
    std::string prefix = makeTempDir() + "/prefix";
    std::string log;
    ASSERT_EQ(
        shell("cmake --install '" SIGNALRED_BUILD_DIR "' --prefix '" + prefix + "' 2>&1", &log), 0)
        << log;
    std::vector<std::string> installed;
    for (const std::string& file : showFiles())
        installed.push_back("share/signalred/" + file);
    ASSERT_FALSE(installed.empty());
    for (const char* file :
         {"bin/signalred", "bin/signalred-capture", "bin/signalred-render-frame",
          "share/man/man6/signalred.6.gz", "share/man/man1/signalred-capture.1.gz",
          "share/man/man1/signalred-render-frame.1.gz", "share/applications/signalred.desktop",
          "share/icons/hicolor/scalable/apps/signalred.svg", "share/doc/signalred/copyright",
          "share/doc/signalred/changelog.gz", "share/doc/signalred/CREDITS.md"})
        installed.push_back(file);
    for (const std::string& file : installed)
        EXPECT_TRUE(exists(prefix + "/" + file)) << file;
    std::string manual;
    EXPECT_EQ(
        shell("MANWIDTH=80 man -l '" + prefix + "/share/man/man6/signalred.6.gz' 2>&1", &manual),
        0);
    EXPECT_NE(manual.find("calm mode"), std::string::npos) << manual;
    std::string entry = readFile(prefix + "/share/applications/signalred.desktop");
    // The menu offers calm mode beside the show, and says why, before anyone starts it.
    for (const char* line : {"Exec=signalred\n", "Icon=signalred\n", "Name=Signal Red\n",
                             "StartupWMClass=SignalRed\n", "Exec=signalred -calm\n",
                             "Name=Calm mode (fewer flashes)\n", "flashing lights and a strobe"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    std::string validation;
    EXPECT_EQ(shell("desktop-file-validate '" + prefix +
                        "/share/applications/signalred.desktop' 2>&1 | grep -v ' hint: '",
                    &validation),
              1)
        << validation; // grep finds no error or warning

    std::string moved = makeTempDir() + "/moved";
    ASSERT_EQ(shell("mv '" + prefix + "' '" + moved + "'"), 0);
    XServer server = startXServer(800, 600);
    ASSERT_FALSE(server.display.empty());
    const std::vector<std::string> env = {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy",
                                          showLeakOptions};
    std::string elsewhere = makeTempDir();
    Child show = startProgram({moved + "/bin/signalred"}, elsewhere, env);
    double started = now();
    EXPECT_EQ(pressToTheEnd(show, server.display), 0) << readFile(show.stderrPath);
    EXPECT_LT(now() - started, timeLimit(60.0));
    EXPECT_EQ(readFile(show.stderrPath), "");

    // A model in the working folder is read before the installed one.
    std::string own = makeTempDir();
    ASSERT_EQ(mkdir((own + "/t80.3ds").c_str(), 0755), 0);
    Child refused = startProgram({moved + "/bin/signalred", "-window"}, own, env);
    EXPECT_EQ(waitProgram(refused, 30), 1);
    EXPECT_EQ(readFile(refused.stderrPath), "not a regular file: t80.3ds\n");

    // The capture tool finds the installed models too.
    Child capture = startProgram(
        {moved + "/bin/signalred-capture", "--at", "20", "--output", "at20.png"}, elsewhere, {});
    EXPECT_EQ(waitProgram(capture, 120), 0) << readFile(capture.stderrPath);
    EXPECT_TRUE(exists(elsewhere + "/at20.png"));
    stopXServer(server);
}

// On a machine where everything is installed and built, scripts/run-show says what it
// does in a few lines and starts the show.
TEST(RunShow, FewLinesThenTheShow) {
    XServer server = startXServer();
    ASSERT_FALSE(server.display.empty());
    Child show = startProgram({SIGNALRED_SOURCE_DIR "/scripts/run-show", "-window"}, makeTempDir(),
                              {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy",
                               showLeakOptions, "BUILD_DIR=" SIGNALRED_BUILD_DIR});
    std::string window = waitForShowWindow(show, server.display, 120);
    EXPECT_FALSE(window.empty()) << readFile(show.stdoutPath) << readFile(show.stderrPath);
    std::string said = readFile(show.stdoutPath);
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 4) << said;
    EXPECT_NE(said.find("run-show: starting the show"), std::string::npos) << said;
    EXPECT_EQ(readFile(show.stderrPath), "");
    kill(show.pid, SIGTERM);
    EXPECT_EQ(waitProgram(show, 10), 143);
    stopXServer(server);
}

// The entries of a --help text: the options' "NAMES ARGUMENT" (an option's line starts
// with two to six spaces and a dash) and the exit statuses' codes, in their order.
struct HelpEntries {
    std::vector<std::string> options, statuses;
};

std::string tagOf(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    size_t end = line.find("  ", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

HelpEntries helpEntries(const std::string& help) {
    enum { before, options, notes, statuses } part = before;
    HelpEntries entries;
    for (const std::string& line : lines(help)) {
        if (line.empty()) break; // the note on flashing lights follows
        if (part == before && line.rfind("Options", 0) == 0) {
            part = options;
        } else if (line == "Exit status:") {
            part = statuses;
        } else if (part == options) {
            size_t dash = line.find_first_not_of(' ');
            if (dash == 0) part = notes;
            if (dash >= 2 && dash <= 6 && line[dash] == '-') entries.options.push_back(tagOf(line));
        } else if (part == statuses && line.size() > 2 && isdigit(uint8_t(line[2]))) {
            entries.statuses.push_back(tagOf(line));
        }
    }
    return entries;
}

// The tagged paragraphs of a section of a rendered manual page: the lines after an empty
// one (or the heading) indented by seven columns that start with one of `starts` (a plain
// paragraph, such as a section's opening words, starts otherwise).
std::vector<std::string> manualTags(const std::string& manual, const std::string& section,
                                    const char* starts) {
    std::vector<std::string> tags;
    bool inside = false, afterBreak = false;
    for (const std::string& line : lines(manual)) {
        if (!line.empty() && line[0] != ' ') {
            inside = line == section;
            afterBreak = true;
            continue;
        }
        if (inside && afterBreak && line.rfind("       ", 0) == 0 && line.size() > 7 &&
            strchr(starts, line[7]))
            tags.push_back(line.substr(7));
        afterBreak = line.empty();
    }
    return tags;
}

struct ManualCase {
    const char* name;
    const char* path;
    const char* manual; // under packaging/
};

const ManualCase manualCases[] = {
    {"signalred", SIGNALRED_PROGRAM, "signalred.6"},
    {"signalred-capture", SIGNALRED_CAPTURE, "signalred-capture.1"},
    {"signalred-render-frame", SIGNALRED_RENDER_FRAME, "signalred-render-frame.1"},
};

void PrintTo(const ManualCase& c, std::ostream* out) {
    *out << c.name;
}

class ManualAgrees : public ::testing::TestWithParam<ManualCase> {};

// The manual page's OPTIONS and EXIT STATUS and the README's table of exit statuses list
// what --help lists, in the same order: each tag of the manual starts with the option as
// --help names it (with its argument), and each status line with the same codes.
TEST_P(ManualAgrees, OptionsAndExitStatusesAsInHelp) {
    const ManualCase& c = GetParam();
    std::string help;
    ASSERT_EQ(shell(std::string("'") + c.path + "' --help", &help), 0);
    HelpEntries entries = helpEntries(help);
    ASSERT_GE(entries.options.size(), 3u) << help;
    ASSERT_GE(entries.statuses.size(), 2u) << help;
    std::string manual;
    ASSERT_EQ(shell(std::string("MANWIDTH=200 man -l '" SIGNALRED_SOURCE_DIR "/packaging/") +
                        c.manual + "' 2>&1 | col -bx",
                    &manual),
              0);
    auto agree = [&](const std::vector<std::string>& fromHelp, const char* section,
                     const char* starts) {
        std::vector<std::string> tags = manualTags(manual, section, starts);
        ASSERT_EQ(tags.size(), fromHelp.size()) << section << " of " << c.manual << ":\n" << manual;
        for (size_t i = 0; i < tags.size(); i++) {
            const std::string& want = fromHelp[i];
            EXPECT_TRUE(tags[i].rfind(want, 0) == 0 &&
                        (tags[i].size() == want.size() || tags[i][want.size()] == ' '))
                << section << " entry " << i << " of " << c.manual << " is '" << tags[i]
                << "'; --help has '" << want << "'";
        }
    };
    agree(entries.options, "OPTIONS", "-");
    agree(entries.statuses, "EXIT STATUS", "0123456789");

    // README: "| `PROGRAM` | CODES | meaning |" rows.
    std::vector<std::string> readme;
    std::regex row("^\\| `" + std::string(c.name) + "` \\| ([0-9, ]+) \\|.*");
    std::smatch match;
    for (const std::string& line : lines(readFile(SIGNALRED_SOURCE_DIR "/README.md")))
        if (std::regex_match(line, match, row)) readme.push_back(match[1]);
    EXPECT_EQ(readme, entries.statuses) << "the README's exit statuses of " << c.name;
}

INSTANTIATE_TEST_SUITE_P(InstalledPrograms, ManualAgrees, ::testing::ValuesIn(manualCases),
                         [](const ::testing::TestParamInfo<ManualCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// The show's --help and manual page name calm mode as an option of its own, not only in
// the warning; the capture tool's --help says which outputs need ffmpeg.
TEST(ManualAgrees, CalmModeAndFfmpegAreNamed) {
    std::string help;
    ASSERT_EQ(shell("'" SIGNALRED_PROGRAM "' --help", &help), 0);
    HelpEntries show = helpEntries(help);
    EXPECT_NE(std::find(show.options.begin(), show.options.end(), "-calm"), show.options.end())
        << help;
    ASSERT_EQ(shell("'" SIGNALRED_CAPTURE "' --help", &help), 0);
    std::regex needs("Needs ffmpeg[^:]*: --output \\(an MP4, or a\\s+PNG with --at\\) and "
                     "--frames\\. --hashes and --bench work without it\\.");
    EXPECT_TRUE(std::regex_search(help, needs)) << help;
    std::string manual;
    shell("MANWIDTH=1000 man -l '" SIGNALRED_SOURCE_DIR "/packaging/signalred.6' 2>&1 | col -bx",
          &manual);
    EXPECT_NE(manual.find("lost the connection to the X server"), std::string::npos) << manual;
}

// What scripts/package made, once for every test that looks at it: the .deb's path, or
// "" with the script's output in `log`.
struct Packaged {
    std::string deb, tarball, log;
};

const Packaged& packaged() {
    static Packaged result = [] {
        Packaged made;
        if (shell("BUILD_DIR='" SIGNALRED_BUILD_DIR "' '" SIGNALRED_SOURCE_DIR
                  "/scripts/package' 2>&1",
                  &made.log) != 0)
            return made;
        shell("ls " SIGNALRED_BUILD_DIR "/package/signalred_" SIGNALRED_VERSION "_*.deb",
              &made.deb);
        while (!made.deb.empty() && made.deb.back() == '\n')
            made.deb.pop_back();
        made.tarball = SIGNALRED_BUILD_DIR "/package/signalred-" SIGNALRED_VERSION "-show.tar.gz";
        return made;
    }();
    return result;
}

// The Debian package's control fields and files: a section that fits programs in
// /usr/bin, a maintainer address, the libraries it links declared, ffmpeg only
// recommended; the machine-readable copyright file, the changelog and compressed manual
// pages.
TEST(DebianPackage, FieldsAndFiles) {
#ifndef SIGNALRED_PACKAGE_TESTS
    GTEST_SKIP() << "this build is not one to package";
#endif
    const Packaged& made = packaged();
    ASSERT_TRUE(exists(made.deb)) << made.log;
    auto field = [&](const char* name) {
        std::string value;
        shell("dpkg-deb -f '" + made.deb + "' " + name, &value);
        return value;
    };
    EXPECT_EQ(field("Section"), "video\n");
    EXPECT_EQ(field("Package"), "signalred\n");
    EXPECT_EQ(field("Version"), SIGNALRED_VERSION "\n");
    EXPECT_EQ(field("Recommends"), "ffmpeg\n");
    EXPECT_TRUE(std::regex_match(field("Maintainer"),
                                 std::regex("[^<]+ <[^@<>]+@[a-z0-9-]+(\\.[a-z0-9-]+)+>\n")))
        << field("Maintainer");
    std::string depends = field("Depends");
    for (const char* library : {"libc6", "libglut3", "libsdl2-mixer", "libjpeg62-turbo", "libpng16",
                                "libx11-6", "libegl1"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    EXPECT_EQ(depends.find("ffmpeg"), std::string::npos) << depends;

    std::string files;
    ASSERT_EQ(shell("dpkg-deb -c '" + made.deb + "' | awk '{print $6}'", &files), 0);
    std::vector<std::string> packagedFiles;
    for (const std::string& file : showFiles())
        packagedFiles.push_back("./usr/share/signalred/" + file + "\n");
    for (const char* file :
         {"./usr/bin/signalred\n", "./usr/bin/signalred-capture\n",
          "./usr/bin/signalred-render-frame\n", "./usr/share/applications/signalred.desktop\n",
          "./usr/share/man/man6/signalred.6.gz\n", "./usr/share/man/man1/signalred-capture.1.gz\n",
          "./usr/share/man/man1/signalred-render-frame.1.gz\n",
          "./usr/share/doc/signalred/copyright\n", "./usr/share/doc/signalred/changelog.gz\n",
          "./usr/share/doc/signalred/CREDITS.md\n"})
        packagedFiles.push_back(file);
    for (const std::string& file : packagedFiles)
        EXPECT_NE(files.find(file), std::string::npos) << file << " not in\n" << files;
    EXPECT_EQ(files.find("./usr/games"), std::string::npos) << files;

    std::string dir = makeTempDir();
    ASSERT_EQ(shell("dpkg-deb -x '" + made.deb + "' '" + dir + "'"), 0);
    std::string copyright = readFile(dir + "/usr/share/doc/signalred/copyright");
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u)
        << copyright;
    for (const char* part : {"\nFiles: *\n", "\nLicense: MIT\n", "\nLicense: CC-BY-4.0\n",
                             "assets/tembrix2.mp3", "Permission is hereby granted"})
        EXPECT_NE(copyright.find(part), std::string::npos) << part;
    // The changelog's latest entry is this version.
    std::string changelog;
    shell("zcat '" + dir + "/usr/share/doc/signalred/changelog.gz' | head -n1", &changelog);
    EXPECT_EQ(changelog.rfind("signalred (" SIGNALRED_VERSION ") ", 0), 0u) << changelog;
    // The manual pages read as they are, compressed.
    std::string manual;
    EXPECT_EQ(shell("MANWIDTH=80 man -l '" + dir +
                        "/usr/share/man/man1/signalred-capture.1.gz' 2>&1 | col -bx",
                    &manual),
              0);
    EXPECT_NE(manual.find("OPTIONS"), std::string::npos) << manual;
}

// lintian, Debian's package checker, finds no error and no warning.
TEST(DebianPackage, LintianFindsNothing) {
#ifndef SIGNALRED_PACKAGE_TESTS
    GTEST_SKIP() << "this build is not one to package";
#endif
    if (shell("command -v lintian >/dev/null") != 0)
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps installs it)";
    const Packaged& made = packaged();
    ASSERT_TRUE(exists(made.deb)) << made.log;
    std::string report;
    int status = shell(
        "lintian --fail-on error,warning --tag-display-limit 0 '" + made.deb + "' 2>&1", &report);
    EXPECT_EQ(status, 0) << report;
    std::regex tag("^[EW]: ");
    for (const std::string& line : lines(report))
        EXPECT_FALSE(std::regex_search(line, tag)) << line;
}

// The tarball of the show's folder: the program, its files, the licence and a README that
// starts with the flash warning, says how to start it (-window, -calm), its keys and the
// packages it needs; unpacked anywhere, it plays from another folder.
TEST(Tarball, ExplainsItselfAndPlaysFromAnywhere) {
#ifndef SIGNALRED_PACKAGE_TESTS
    GTEST_SKIP() << "this build is not one to package";
#endif
    const Packaged& made = packaged();
    ASSERT_TRUE(exists(made.tarball)) << made.log;
    std::string listing;
    shell("tar -tzf '" + made.tarball + "' | sort", &listing);
    const std::string top = "signalred-" SIGNALRED_VERSION "/";
    std::vector<std::string> inFolder = showFiles();
    ASSERT_FALSE(inFolder.empty());
    inFolder.insert(inFolder.end(), {"CREDITS.md", "LICENSE", "README", "signalred"});
    std::sort(inFolder.begin(), inFolder.end());
    std::string expected = top + "\n";
    for (const std::string& file : inFolder)
        expected += top + file + "\n";
    EXPECT_EQ(listing, expected);
    std::string unpacked = makeTempDir();
    ASSERT_EQ(shell("tar -xzf '" + made.tarball + "' -C '" + unpacked + "'"), 0);
    const std::string folder = unpacked + "/" + top;
    EXPECT_EQ(readFile(folder + "LICENSE"), readFile(SIGNALRED_SOURCE_DIR "/LICENSE"));

    std::string readme = readFile(folder + "README");
    size_t warning = readme.find("WARNING: FLASHING LIGHTS");
    ASSERT_NE(warning, std::string::npos) << readme;
    // Nothing but the title stands before the warning; calm mode is named right there.
    EXPECT_LT(warning, readme.find('\n') + 3) << readme;
    EXPECT_LT(readme.find("./signalred -calm"), readme.find("HOW TO START")) << readme;
    // Every option of the program's --help, and the keys.
    std::string help;
    ASSERT_EQ(shell("'" + folder + "signalred' --help", &help), 0);
    for (const std::string& option : helpEntries(help).options)
        EXPECT_NE(readme.find("./signalred " + option), std::string::npos) << option;
    for (const char* key : {"\n    ESC ", "\n    +  "})
        EXPECT_NE(readme.find(key), std::string::npos) << key;
    // Every library package the program needs that a Debian system may lack.
    std::string packages;
    ASSERT_EQ(shell("true; for lib in $(objdump -p '" + folder +
                        "signalred' | awk '$1 == \"NEEDED\" {print $2}'); do"
                        " path=$(ldconfig -p | awk -v l=\"$lib\" '$1 == l {print $NF; exit}');"
                        " pkg=$( (dpkg -S \"$path\" || dpkg -S \"$(readlink -f \"$path\")\")"
                        " 2>/dev/null | cut -d: -f1);"
                        " [ -n \"$pkg\" ] || { echo \"no package holds $lib\"; continue; };"
                        " prio=$(dpkg-query -W -f='${Priority}' \"$pkg\");"
                        " [ \"$prio\" = required ] || [ \"$prio\" = important ] || echo \"$pkg\";"
                        " done | sort -u",
                    &packages),
              0);
    ASSERT_NE(packages, "");
    for (const std::string& package : lines(packages))
        EXPECT_NE(readme.find(" " + package), std::string::npos)
            << package << " is not named in the README";

    // Started by its path from an empty folder elsewhere, it finds its files beside it.
    XServer server = startXServer(800, 600);
    ASSERT_FALSE(server.display.empty());
    std::string elsewhere = makeTempDir();
    Child show =
        startProgram({folder + "signalred", "-window"}, elsewhere,
                     {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy", showLeakOptions});
    EXPECT_EQ(pressToTheEnd(show, server.display), 0) << readFile(show.stderrPath);
    EXPECT_EQ(readFile(show.stderrPath), "");
    stopXServer(server);
}

} // namespace
