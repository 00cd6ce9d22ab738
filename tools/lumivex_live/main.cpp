// lumivex-live: any FFGL 2.x effect module live in a desktop window, on a
// picture, a clip, an image sequence or a camera, with the module's
// parameters as controls.
//
// Exit codes: 0 done; with --frames, 1 when an error was reported; 1 when
// no window can be opened; 2 a mistake on the command line; 128 + the
// signal when stopped by SIGINT, SIGTERM or SIGHUP (after finishing a
// recording).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/plugin_location.h"
#include "common/program_version.h"
#include "lumivex_live/live_app.h"
#include "lumivex_live/live_options.h"
#include "lumivex_live/stop_signals.h"
#include "media/av_errors.h"
#include "media/file_kinds.h"
#include "session/plugin_listing.h"

int main(int argc, char** argv) {
    using namespace live;
    const std::vector<std::string> args(argv + 1, argv + argc);
    LiveOptions options;
    std::string error;
    if (!parseLiveArguments(args, options, error)) {
        std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(liveUsageText(tools::defaultPlugin()).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("lumivex-live %s\n", tools::programVersion());
        return 0;
    }
    // Ctrl-C ends the run as closing the window does: a recording is
    // finished and kept.
    installStopSignals("lumivex-live");
    media::quietLibraryLog();
    signal(SIGPIPE, SIG_IGN);

    // dlopen searches its library path for a bare name, never the working
    // folder: a module named on the command line is a file name.
    std::string plugin = options.plugin.empty() ? tools::defaultPlugin() : options.plugin;
    if (!options.plugin.empty()) {
        std::vector<char> cwd(4096);
        if (getcwd(cwd.data(), cwd.size())) plugin = media::absoluteFrom(cwd.data(), plugin);
    }
    if (options.list) {
        session::EffectSession session;
        if (!session.load(plugin, error) || !session::listPlugin(session, error)) {
            std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    LiveApp app(options, plugin);
    return app.run();
}
