// lumivex-live's frame loop: the window, the module, the input, and what
// the keys, the panel and dropped files ask for. Every problem (a module
// that will not load, instantiate or draw, an input that cannot be read, a
// recording that fails) is shown in the window and printed on the terminal,
// and the window goes on.
//
// Nothing dropped onto the window can end the show: a module is loaded
// beside the running one and takes its place only once it answers as an
// FFGL effect; an input is opened beside the current one and takes its
// place only with its first frame. Until then, and when they fail, what
// runs stays, and so does a recording. Nothing the window writes is ever a
// file it reads (the input, its frames, the module).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumivex_live/beat_clock.h"
#include "lumivex_live/frame_presenter.h"
#include "lumivex_live/frame_stats.h"
#include "lumivex_live/gpu_timer.h"
#include "lumivex_live/live_input.h"
#include "lumivex_live/key_map.h"
#include "lumivex_live/live_effect.h"
#include "lumivex_live/live_options.h"
#include "lumivex_live/live_window.h"
#include "lumivex_live/osc_senders.h"
#include "lumivex_live/osc_server.h"
#include "lumivex_live/output_window.h"
#include "lumivex_live/panel_view.h"
#include "lumivex_live/picture_writer.h"
#include "lumivex_live/presets.h"
#include "lumivex_live/recorder.h"
#include "lumivex_live/status_log.h"
#include "lumivex_live/tap_tempo.h"

namespace live {

class LiveApp {
public:
    LiveApp(const LiveOptions& options, const std::string& pluginPath);
    ~LiveApp();

    // Runs until the window is closed (or --frames ran). The exit code: 0,
    // or with --frames 1 when any error was reported.
    int run();

private:
    void report(const std::string& text, bool error);
    void loadModule(const std::string& path);
    // The input's news: a new one shown, one lost or back.
    void followInput();
    // A recording goes on at its size while its input comes back at another.
    bool recordingPinsSize() const;
    void applyStartValues();
    void handleDrops(const std::vector<WindowEvent>& events);
    void handleKeys(const std::vector<WindowEvent>& events);
    void runCommand(const KeyCommand& command);
    void handleOsc();
    void applyOsc(const OscMessage& message);
    // Whether the message is for the field being typed into (it waits).
    bool forTypedField(const OscMessage& message) const;
    void answerOsc(const OscMessage& message, const OscRequest& request);
    void toggleOutput();
    bool checkOutputs();
    void stepLook(int steps);
    void chooseLook(int position);
    void resetAll();
    void handleActions(const PanelActions& actions);
    void frame();
    bool drawEffect(const Rect& area, double now);
    void pictureSize(const Rect& area, int& width, int& height) const;
    void drawUi(const Rect& area, double now, bool escape, bool enter, PanelActions& actions);
    void record(double now);
    // `path` "" for a new name in the output folder.
    void takeScreenshot(const std::string& path);
    void takeWindowShot(const std::string& path);
    void writePicture(media::Image picture, const std::string& path);
    // What became of the screenshots written since the last call.
    void reportPictures();
    // False, with the reason shown, when `path` is a file the window reads.
    bool notRead(const std::string& path, const std::string& what);
    void toggleRecording();
    void stopRecording(const std::string& why);
    void reportPresetError(const std::string& error);
    void savePreset(std::string wanted);
    void loadPreset(const std::string& name);
    std::string outputName(const std::string& extension) const;
    std::string title() const;

    const LiveOptions& options;
    // Declared first, so it goes last: everything below may hold GL objects.
    LiveWindow window;
    OutputWindow output;  // before the effect: it shows the effect's texture
    std::unique_ptr<LiveEffect> effect;
    FramePresenter presenter;
    GpuTimer timer;
    LiveInput input{[this](const std::string& text, bool error) { report(text, error); }};
    OscServer osc;
    OscSenders oscSenders;
    std::vector<OscMessage> heldOsc;  // for a field being typed into, in order
    int typing = kTypingNothing;      // the panel's field typed into, last frame
    Recorder recorder;
    int recordedInput = 0;  // the input's generation when the recording started
    media::Image recordFrame;
    PictureWriter pictures;
    bool startRecordingDone = false;
    PanelView panel;
    PresetBook presets;
    std::string presetPath;
    FrameStats stats;
    BeatClock beat;
    TapTempo taps;
    StatusLog status;
    QuitGuard quitGuard;
    std::string pluginPath;
    std::string drawError;  // the last failure to draw, reported once
    int failedWidth = 0, failedHeight = 0;  // a size the module refused
    bool showInput = false;
    bool panelShown = true;
    bool overlaysHidden = false;
    bool helpShown = false;
    bool logShown = false;
    bool errorsReported = false;
    // Asked for by a key or the panel: taken at the end of the next frame,
    // so it shows what the other keys of the same moment changed; each
    // press its own file.
    int screenshotsAsked = 0, windowShotsAsked = 0;
    int outputMonitor = 0;             // --output-monitor; 0: the one under the control window
    bool outputMonitorFailed = false;  // then a window on the first monitor
    std::string oscError;     // the last OSC mistake, reported once
    std::string presetError;  // the preset file's last problem, reported once
    double startTime = 0.0;
    double lastBarPhase = 0.0;
    long framesDone = 0;
};

}  // namespace live
