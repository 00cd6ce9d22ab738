// lumivex-render: the effect applied to pictures and clips from the command
// line, through the plugin module's FFGL interface like any host.
//
// Exit codes: 0 done, 1 the work failed, 2 refused before any work (the
// command line, the files, the settings), 128 + the signal when stopped by
// SIGINT, SIGTERM or SIGHUP.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/plugin_location.h"
#include "common/program_version.h"
#include "lumivex_render/cli_options.h"
#include "lumivex_render/preflight.h"
#include "lumivex_render/render_modes.h"
#include "lumivex_render/setting_notes.h"
#include "media/av_errors.h"
#include "media/file_kinds.h"
#include "media/interruption.h"
#include "media/pending_file.h"
#include "session/effect_session.h"
#include "session/plugin_listing.h"

namespace renderer {

int fail(const std::string& message) {
    std::fprintf(stderr, "lumivex-render: %s\n", message.c_str());
    return 1;
}

int refuse(const std::string& message) {
    std::fprintf(stderr, "lumivex-render: %s\n", message.c_str());
    return 2;
}

void note(const std::string& message) { std::fprintf(stderr, "lumivex-render: note: %s\n", message.c_str()); }

namespace {

// --look, --speed and every --set, checked against the plugin, in the
// order given (a later --set wins over --look).
bool resolveJobSettings(const Options& o, const hosting::ParamCatalog& catalog,
                        std::vector<hosting::ParamSetting>& settings, std::string& error) {
    if (!o.look.empty()) {
        hosting::ParamSetting look;
        if (!hosting::resolveLook(catalog, o.look, look, error)) return false;
        settings.push_back(look);
    }
    if (o.speedGiven && !hosting::resolveSetting(catalog, "Speed=" + hosting::formatNumber(o.speed), settings, error)) {
        error = "--speed: " + error;
        return false;
    }
    for (const std::string& s : o.settings)
        if (!hosting::resolveSetting(catalog, s, settings, error)) {
            error = "--set: " + error;
            return false;
        }
    return true;
}

}  // namespace
}  // namespace renderer

int main(int argc, char** argv) {
    using namespace renderer;
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!parseArguments(args, options, error)) {
        std::fprintf(stderr, "lumivex-render: %s\n", error.c_str());
        return 2;
    }
    if (options.mode == Mode::Help) {
        std::fputs(usageText(tools::defaultPlugin()).c_str(), stdout);
        return 0;
    }
    if (options.mode == Mode::Version) {
        std::printf("lumivex-render %s\n", tools::programVersion());
        return 0;
    }

    JobFiles files;
    if (options.mode != Mode::List && !checkJobFiles(options, files, error)) {
        std::fprintf(stderr, "lumivex-render: %s\n", error.c_str());
        return 2;
    }
    media::installInterruptHandlers();
    media::quietLibraryLog();

    // dlopen searches its library path for a bare name, never the working
    // folder: a plugin named on the command line is a file name.
    std::string plugin = options.plugin.empty() ? tools::defaultPlugin() : options.plugin;
    if (!options.plugin.empty()) {
        std::vector<char> cwd(4096);
        if (getcwd(cwd.data(), cwd.size())) plugin = media::absoluteFrom(cwd.data(), plugin);
        // A plugin that is not there is a mistake on the command line.
        struct stat st;
        if (stat(plugin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "lumivex-render: --plugin %s: %s\n", options.plugin.c_str(),
                         stat(plugin.c_str(), &st) != 0 ? "no such file" : "not a file");
            return 2;
        }
    }
    session::EffectSession session;
    if (!session.load(plugin, error)) return fail(error);
    if (options.mode == Mode::List) return session::listPlugin(session, error) ? 0 : fail(error);

    // Files are made as fast as the machine goes: the module's clock steps
    // by the frame, not by the wall clock.
    std::string why;
    if (!session.driveClock(why))
        note("the plugin's clock cannot be driven (" + why + "): animated looks are timed in real time");

    RenderJob job{options, {}, hosting::findParam(session.catalog(), "Speed")};
    if (!files.inputFrames.empty()) {
        job.sequenceStart = files.inputFrames.front().number;
        job.sequenceFrames = long(files.inputFrames.size());
        if (files.firstGap > 0) {
            job.sequenceFrames = files.firstGap - job.sequenceStart;
            note(options.input + ": frame " + std::to_string(files.firstGap) +
                 " is missing; the sequence is read up to the frame before it");
        }
    }
    if (!resolveJobSettings(options, session.catalog(), job.settings, error)) {
        std::fprintf(stderr, "lumivex-render: %s\n", error.c_str());
        return 2;
    }
    if (options.mode != Mode::Video && job.speed)
        for (const hosting::ParamSetting& s : job.settings)
            if (s.index == job.speed->index) {
                std::fprintf(stderr, "lumivex-render: --set: \"%s\" sets how fast a clip animates; a picture shows "
                                     "the look at --time\n", job.speed->name.c_str());
                return 2;
            }
    for (const std::string& text : settingNotes(session.catalog(), options.settings, job.settings)) note(text);

    // What an earlier render of this output left when it was killed.
    if (!options.sink.isSequence()) media::removeStaleTemporaries(options.output);

    switch (options.mode) {
        case Mode::Still: return renderStill(session, job);
        case Mode::Gallery: return renderGallery(session, job);
        case Mode::Video: return renderVideo(session, job);
        default: return 2;
    }
}
