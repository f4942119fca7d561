// SPDX-License-Identifier: MIT
// Each argument is looked up in renderFrameCommandLine's options, so the names the tool
// reads are the ones its --help and manual page show; the messages are the tool's own.
#include "tools/render-frame/request.h"

#include "core/options.h"
#include "core/script.h"

#include <vector>

// Turns argv into a RenderRequest by looking each argument up in the renderFrameCommandLine table,
// so the accepted option names are the ones the usage text built from that table shows. Parsing
// stops at the first problem with status 2, and most messages append the usage; the request may
// then be left partly filled. The usage text is composed on the first call and reused afterwards.
const std::string& renderFrameUsage() {
    static const std::string usage = usageText(renderFrameCommandLine);
    return usage;
}

bool parseShowTime(const std::string& text, float* time) {
    double units = 0;
    if (!parseScriptTime(text, &units)) return false;
    *time = float(units);
    return true;
}

// Every refusal carries exit status 2, which main passes to fail.
static RenderRequestError refusal(const std::string& message) {
    return RenderRequestError{2, message};
}

RenderRequestError parseRenderRequest(int argc, const char* const* argv, RenderRequest* r) {
    const std::string& usage = renderFrameUsage();
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const OptionDeclaration* option = declaredOption(renderFrameCommandLine, arg);
        if (!option) {
            // A word of '-' followed by a digit, such as "-1", stays positional so it can reach
            // parseShowTime and be refused there as a bad time. A lone "-" is positional too.
            if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'))
                return refusal("unknown option '" + arg + "'\n" + usage);
            positional.push_back(arg);
            continue;
        }
        const std::string name = longName(*option);
        // Help or version returns at once, so later arguments and the positional checks are never
        // looked at.
        if (name == "--help" || name == "--version") {
            r->info = name == "--help" ? infoHelp : infoVersion;
            return {};
        }
        // Every other option takes the next word as its value, even a word that looks like an
        // option. A repeated option overwrites the earlier value.
        if (i + 1 >= argc) return refusal("option " + arg + " needs a value\n" + usage);
        const std::string value = argv[++i];
        if (name == "--assets") {
            r->assets = value;
        } else if (name == "--fps") {
            if (!parseFrameRate(value, &r->rate)) return refusal("bad frame rate '" + value + "'");
            r->run = true;
        } else if (name == "--update-golden") {
            r->golden = value;
        } else {
            return refusal("unknown option '" + arg + "'\n" + usage);
        }
    }
    // Without --update-golden exactly TIME and OUTPUT are needed; with it, both and --fps are
    // refused.
    if (r->golden.empty()) {
        if (positional.size() != 2)
            return refusal(std::string("give TIME and OUTPUT.png\n") + usage);
        if (!parseShowTime(positional[0], &r->time))
            return refusal("bad time '" + positional[0] + "': give demoTime from 0 up to " +
                           scriptEndText());
        r->output = positional[1];
    } else if (!positional.empty() || r->run) {
        return refusal(std::string("--update-golden takes no TIME, OUTPUT or --fps\n") + usage);
    }
    return {};
}
