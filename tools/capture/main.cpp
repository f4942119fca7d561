// SPDX-License-Identifier: MIT
// signalred-capture: renders the show offline on a headless GL context, frame by frame
// at exact times, into an MP4, numbered PNG frames or one PNG; or benchmarks it.
#include "tools/capture/bench.h"
#include "tools/capture/request.h"
#include "tools/capture/run.h"

#include "core/about.h"
#include "platform/datafiles.h"
#include "platform/headless.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

static std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

int main(int argc, char** argv) {
    const RequestFacts facts{benchCompareTool, headlessLargestSampleCount};
    Request request;
    if (RequestError error =
            parseRequest(std::vector<std::string>(argv + 1, argv + argc), facts, &request)) {
        fprintf(stderr, "signalred-capture: %s\n", error.message.c_str());
        return error.status;
    }
    if (request.info != infoNone) {
        fputs(infoText(request.info, "signalred-capture", captureUsage().c_str()).c_str(), stdout);
        return 0;
    }
    CaptureFiles files;
    files.assets =
        absolutePath(request.assets.empty() ? showDataFolder(showModelFiles[0]) : request.assets);
    for (const char* model : showModelFiles)
        files.models.push_back(files.assets + "/" + model);
    files.soundtrack = files.assets + "/" + showSoundtrackFile;
    return runCapture(request, files);
}
