/*
 * Runs the live window: run() checks the options, opens input, window and module, then calls
 * frame() until the window is closed, a signal arrives or the asked number of frames is done. A
 * frame first takes in events, OSC messages and news of the input, draws the effect, then the
 * panel, and after that carries out what keys and panel asked for. Keys and panel buttons meet in
 * handleActions(), so both act alike. The module needs the window's context, so it is loaded after
 * the window opens and released before the window goes.
 */
#include "lumivex_live/live_app.h"

#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "host/ffgl_types.h"
#include "lumivex_live/control_steps.h"
#include "lumivex_live/hud_view.h"
#include "lumivex_live/output_checks.h"
#include "lumivex_live/output_names.h"
#include "lumivex_live/plugin_log.h"
#include "lumivex_live/stop_signals.h"
#include "lumivex_live/view_layout.h"
#include "media/image_io.h"
#include "media/timing.h"
#include "media/same_file.h"

namespace live {
namespace {

// Anything of that name counts, a folder as well: the name is taken either way.
bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The clock for the age of messages: report() stamps them with it and drawUi() gives the panel its
// `now` from it. The two must stay on the same clock.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string clockNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof(text), "%H:%M:%S", &local);
    return text;
}

// Turns framebuffer pixels into window units when given 1 / pixel scale. Fractions are cut off:
// 1001 pixels at scale 2 become 500 units.
Rect scaled(const Rect& r, float factor) {
    return Rect{int(float(r.x) * factor), int(float(r.y) * factor), int(float(r.width) * factor),
                int(float(r.height) * factor)};
}

}  // namespace

// The module is merely named here. run() loads it, once there is a window with a context to load
// it into.
LiveApp::LiveApp(const LiveOptions& o, const std::string& plugin)
    : options(o),
      presetPath(o.presetFile.empty() ? defaultPresetFile() : o.presetFile),
      beat(o.bpm),
      pluginPath(plugin),
      showInput(o.showInput),
      panelShown(!o.hidePanel),
      outputMonitor(o.outputMonitor) {}

LiveApp::~LiveApp() {
    // After a normal run the recording is stopped already and this does nothing.
    stopRecording("");
    input.close();
    effect.reset();  // the instance goes while its context is still there
}

// Messages go to stderr and to the log in the window. `errorsReported` is not cleared again in
// here: one error makes a run with a frame limit end with exit code 1.
void LiveApp::report(const std::string& text, bool error) {
    std::fprintf(stderr, "lumivex-live: %s%s\n", error ? "" : "note: ", text.c_str());
    if (error) errorsReported = true;
    status.add(text, error, steadySeconds(), clockNow());
}

// Prepares the new module completely in `loaded` before touching `effect`, so each way out on
// failure leaves the running one as it was.
void LiveApp::loadModule(const std::string& path) {
    // The very file already running: loading it again would hand the
    // system's one copy of it a second initialisation, then the old
    // instance's end.
    media::SameFile same;
    if (effect && media::findSameFile({path}, {effect->path()}, same)) {
        report(effect->name() + " (" + path + ") is the module running already", false);
        return;
    }
    auto loaded = std::make_unique<LiveEffect>();
    std::string error;
    bool ok = loaded->load(path, &collectPluginLog, error);
    // It must also make an instance at the running size before it replaces
    // anything: a module that loads but will not draw ends no show.
    if (ok && effect && effect->hasInstance()) {
        const session::EffectSession& running = effect->effectSession();
        ok = loaded->ensureSize(running.outputWidth(), running.outputHeight(), error);
        if (!ok) error = path + ": " + error;
    }
    if (!ok) {
        report(effect ? error + " (still running " + effect->name() + ")" : error, true);
        window.setTitle(title());
        return;
    }
    const bool replacing = effect != nullptr;
    // The same effect again (a new build of it, say): the show's values go on.
    if (replacing && loaded->name() == effect->name()) {
        // The values travel as a preset would. What the new build does not take is left out
        // without a message, unlike in loadPreset().
        std::vector<std::string> skipped;
        loaded->set(presetSettings(loaded->catalog(), presetValues(effect->catalog(), effect->values()), skipped));
    }
    effect = std::move(loaded);
    pluginPath = path;
    // What the old module failed at says nothing about the new one: without this, drawEffect()
    // would not try a size the old one refused, and an equal error text would go unsaid.
    drawError.clear();
    failedWidth = failedHeight = 0;
    input.sendAgain();  // the new instance needs the input too
    if (replacing) report("loaded the module " + effect->name() + " (" + path + ")", false);
    window.setTitle(title());
}

// The input's generation tells a new input from the old one, and the title names the input, so it
// is rebuilt when the number changes.
void LiveApp::followInput() {
    const int before = input.generation();
    const InputNews news = input.update(media::hostSeconds());
    if (input.generation() != before) window.setTitle(title());
    // The clip goes on through a gap, holding the last frame: the log says where.
    if (recorder.active() && news.lost)
        report("recording: the input gives no new picture; the clip holds its last frame until it is back", false);
    if (recorder.active() && news.back)
        report("recording: the input is back; the clip held its last frame for " + durationText(news.gap), false);
}

// True while the input being recorded is the one the clip began with. If it comes back at another
// size, the picture stays at the clip's; after a change of input the picture takes its own size
// and record() decides whether the clip can go on.
bool LiveApp::recordingPinsSize() const { return recorder.active() && input.generation() == recordedInput; }

// The preset is applied first, so --look and --set can change what it brought. A setting that
// cannot be resolved is reported and the others still go in.
void LiveApp::applyStartValues() {
    if (!effect) return;
    const hosting::ParamCatalog& catalog = effect->catalog();
    if (!options.preset.empty()) loadPreset(options.preset);
    std::vector<hosting::ParamSetting> settings;
    std::string error;
    if (!options.look.empty()) {
        hosting::ParamSetting look;
        if (hosting::resolveLook(catalog, options.look, look, error))
            settings.push_back(look);
        else
            report("--look: " + error, true);
    }
    for (const std::string& s : options.settings)
        if (!hosting::resolveSetting(catalog, s, settings, error)) report("--set: " + error, true);
    effect->set(settings);
}

// Runs before the input, the window or a port is opened. The first problem ends the checks, so one
// message is printed. On success `oscSenders` is filled, which run() and handleOsc() rely on.
bool LiveApp::checkOutputs() {
    std::string error;
    bool ok = checkOutputFolder(options.outputDir, "--output-dir", error);
    // The preset file is written too: it must not be the input or the module either.
    for (const auto& [option, file] : {std::pair<const char*, const std::string&>{"--screenshot", options.screenshot},
                                       {"--window-shot", options.windowShot},
                                       {"--output-shot", options.outputShot},
                                       {"--record", options.record},
                                       {"--presets", presetPath}})
        if (ok && !file.empty())
            ok = (option == std::string("--presets") || checkOutputFile(file, option, error)) &&
                 checkNotRead(file, option, options.input, pluginPath, error);
    if (ok) ok = parseOscSenders(options.oscAllow, resolveMachineName, oscSenders, error);
    if (!ok) std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
    return ok;
}

// Returns 2 when the options or the OSC port are refused, 1 when the window does not open or a run
// with a frame limit reported an error, 128 plus the signal's number after a signal, and 0
// otherwise.
int LiveApp::run() {
    if (!checkOutputs()) return 2;
    std::string oscNote;
    if (options.oscPort > 0) {
        std::string error;
        if (!osc.open(options.oscPort, oscSendersOverIpv6(oscSenders), error, oscNote)) {
            std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
            return 2;
        }
    }
    // Opened before the window because the picture's size helps choose the default window size. A
    // width of 0 in the options means none was asked for.
    if (!options.input.empty()) input.open(options.input, options.source, media::hostSeconds());
    int width = options.width, height = options.height;
    if (width == 0) defaultWindowSize(input.pictureWidth(), input.pictureHeight(), kPanelWidth, width, height);
    std::string error;
    if (!window.open(width, height, title(), error)) {
        std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
        return 1;
    }
    {
        // A preset asked for needs its file; the default file may come later.
        std::string error;
        if (!presets.load(presetPath, error, !options.preset.empty())) reportPresetError(error);
    }
    loadModule(pluginPath);
    applyStartValues();
    if (options.outputWindow) toggleOutput();
    if (!oscNote.empty()) report(oscNote, true);
    if (osc.isOpen()) {
        std::string from;
        for (const std::string& sender : options.oscAllow) from += (from.empty() ? "" : ", ") + sender;
        report("taking OSC on " + osc.listening() + " from " + from, false);
    }
    // Taken after loading, so the time given to the effect starts near 0 however long the start
    // took.
    startTime = window.seconds();
    // The signal is looked at between frames, so the frame under way is completed and the
    // recording can be closed properly.
    while (!window.closeRequested() && stopSignal() == 0) {
        frame();
        if (options.frames > 0 && framesDone >= options.frames) break;
    }
    if (const int signal = stopSignal()) {
        if (recorder.active()) report("stopping on a signal: finishing the recording", false);
        stopRecording("");
        pictures.finish();
        reportPictures();
        return 128 + signal;
    }
    stopRecording("");
    // finish() comes before the report so that the last pictures' results are there to be taken. A
    // failure among them still counts for the exit code below.
    pictures.finish();
    reportPictures();
    return options.frames > 0 && errorsReported ? 1 : 0;
}

// `now` is read once and serves the effect, the recorder and the figures, so they agree on the
// moment of this frame.
void LiveApp::frame() {
    const double now = window.seconds();
    int screenshots = 0, windowShots = 0;
    // Takes the requests made so far and sets the counters to 0. A screenshot asked for by a key
    // or button below is counted for the next frame.
    std::swap(screenshots, screenshotsAsked);
    std::swap(windowShots, windowShotsAsked);
    std::vector<WindowEvent> events = window.poll();
    // Keys pressed in the output window join the others and so have the same effect there.
    for (const WindowEvent& key : output.takeKeys()) events.push_back(key);
    if (output.closeRequested()) output.close();
    handleDrops(events);
    handleOsc();
    for (const std::string& line : takePluginLog()) report("plugin: " + line, false);
    reportPictures();
    followInput();

    const int fbWidth = window.framebufferWidth(), fbHeight = window.framebufferHeight();
    // Without a framebuffer nothing is drawn or recorded, and the frame does not count towards the
    // limit.
    if (fbWidth <= 0 || fbHeight <= 0) {  // minimised
        window.idle();
        return;
    }
    const float scale = window.pixelScale();
    const int panelPixels = panelShown ? int(float(kPanelWidth) * scale) : 0;
    int pictureWidth = input.pictureWidth(), pictureHeight = input.pictureHeight();
    // drawEffect() keeps to the clip's size in this case, so the area on screen has to take its
    // shape from the clip too, or the picture would be stretched.
    if (recordingPinsSize()) {
        pictureWidth = recorder.frameWidth();
        pictureHeight = recorder.frameHeight();
    }
    const Rect area = effectArea(fbWidth, fbHeight, panelPixels, pictureWidth, pictureHeight);

    presenter.clear(fbWidth, fbHeight);
    const bool drew = drawEffect(area, now);
    // The audience's picture: the effect (the input while the effect fails).
    unsigned shownTexture = 0;
    int shownWidth = 0, shownHeight = 0;
    if (effect && effect->hasInstance()) {
        const session::EffectSession& s = effect->effectSession();
        const FFGLTextureStruct& in = s.inputTexture();
        if (showInput || !drew)
            presenter.show(in.Handle, int(in.Width), int(in.Height), area, fbHeight);
        else
            presenter.show(s.outputFramebuffer().texture, s.outputWidth(), s.outputHeight(), area, fbHeight);
        // Does not look at `showInput`: switching the control window to the input leaves the
        // output window on the effect.
        if (drew) {
            shownTexture = s.outputFramebuffer().texture;
            shownWidth = s.outputWidth();
            shownHeight = s.outputHeight();
        } else {
            shownTexture = in.Handle;
            shownWidth = int(in.Width);
            shownHeight = int(in.Height);
        }
    }
    while (const auto milliseconds = timer.take()) stats.gpuTime(*milliseconds);

    PanelActions actions;
    bool escape = false;
    bool enter = false;
    for (const WindowEvent& e : events) {
        escape = escape || (e.kind == WindowEvent::Kind::Key && e.key == GLFW_KEY_ESCAPE);
        enter = enter || (e.kind == WindowEvent::Kind::Key && (e.key == GLFW_KEY_ENTER || e.key == GLFW_KEY_KP_ENTER));
    }
    drawUi(area, now, escape, enter, actions);
    // Kept for the next frame, where handleOsc() holds back messages for the field being typed
    // into.
    typing = actions.typing;
    // Keys after the panel: a key typed into one of its fields is the field's.
    if (!actions.busy) handleKeys(events);
    handleActions(actions);
    // Without a drawn effect there is no new picture to add, so the recorder is left alone for
    // this frame.
    if (drew) record(now);

    // Frames spent waiting for the input do not count, so a limited run does not use up its frames
    // before there is a picture. With a limit of 3, the frame that finds framesDone at 2 is the
    // last, and the shots named on the command line are taken in it.
    const bool counted = !input.waiting(media::hostSeconds());
    const bool last = options.frames > 0 && counted && framesDone + 1 >= options.frames;
    for (; screenshots > 0; --screenshots) takeScreenshot("");
    for (; windowShots > 0; --windowShots) takeWindowShot("");
    if (last && !options.screenshot.empty()) takeScreenshot(options.screenshot);
    if (last && !options.windowShot.empty()) takeWindowShot(options.windowShot);
    if (output.isOpen()) {
        media::Image outputShot;
        const bool shot = last && !options.outputShot.empty();
        // The picture is read back just for the frame that needs it; otherwise the pointer is
        // null.
        output.show(shownTexture, shownWidth, shownHeight, shot ? &outputShot : nullptr);
        if (shot && notRead(options.outputShot, "--output-shot")) writePicture(std::move(outputShot), options.outputShot);
    }
    window.present();
    stats.frameAt(now);
    if (counted) ++framesDone;
}

// Starts from the input's size and --record-size, then lets a running clip of the same input
// override it, and falls back on `area` when that leaves a width of 0. toggleOutput() uses it with
// a made-up area for the same answer.
void LiveApp::pictureSize(const Rect& area, int& width, int& height) const {
    outputPictureSize(input.pictureWidth(), input.pictureHeight(), options.recordWidth, options.recordHeight, width,
                      height);
    if (recordingPinsSize()) {
        // The same input back at another size: the clip goes on at its own.
        width = recorder.frameWidth();
        height = recorder.frameHeight();
    }
    if (width == 0) {  // no input yet: nothing is drawn, but the module gets its instance
        width = area.width;
        height = area.height;
    }
}

// Returns true when the effect rendered a picture in this frame. It gives false without a module,
// an instance or an input texture, and when rendering fails; frame() then shows the input if there
// is one. The size is settled first, because the instance must exist before it can take the input.
bool LiveApp::drawEffect(const Rect& area, double now) {
    if (!effect) return false;
    int width = 0, height = 0;
    pictureSize(area, width, height);
    const bool sizeChanged = width != effect->effectSession().outputWidth() ||
                             height != effect->effectSession().outputHeight() || !effect->hasInstance();
    // A size the module refused is not tried again until another size succeeds or fails, or a
    // module is loaded. Otherwise the same error would be reported in every frame.
    const bool refused = width == failedWidth && height == failedHeight;
    if (sizeChanged && !refused) {
        std::string error;
        if (!effect->ensureSize(width, height, error)) {
            report(error, true);
            failedWidth = width;
            failedHeight = height;
        } else {
            failedWidth = failedHeight = 0;
        }
    }
    if (!effect->hasInstance()) return false;
    session::EffectSession& s = effect->effectSession();
    // A null pointer means nothing new to send, and the session goes on with the texture it has.
    // OpenGL uses 0 for no texture, which is the check after this.
    if (const media::Image* picture = input.pictureToSend()) s.setInput(*picture);
    if (!s.inputTexture().Handle) return false;
    effect->followEvents();
    s.setTime(now - startTime);
    // Kept so that the figures show the very phase the effect was given.
    lastBarPhase = beat.barPhase(now);
    s.setBeat(float(beat.bpm()), float(lastBarPhase));
    std::string error;
    timer.begin();
    const bool ok = s.renderFrame(error);
    timer.end();
    // An error that repeats from frame to frame is said once. A frame that succeeds clears the
    // text, so the same error is reported again if it returns later.
    if (!ok && error != drawError) report(error, true);
    drawError = ok ? std::string() : error;
    return ok;
}

// Draws panel, help, log and figures between beginUi() and endUi(). What the user asks for is
// collected in `actions` and carried out by frame() afterwards, so the effect does not change
// while its controls are being drawn.
void LiveApp::drawUi(const Rect& area, double now, bool escape, bool enter, PanelActions& actions) {
    window.beginUi();
    const InputView shown = input.view(media::hostSeconds());
    const float scale = window.pixelScale();
    if (panelShown) {
        PanelInfo info;
        info.moduleName = effect ? effect->name() : std::string();
        // Only what is really shown: a picture that could not be read is no input.
        info.inputText = shown.panel;
        info.inputProblem = shown.panelProblem;
        info.showingInput = showInput;
        info.recording = recorder.active();
        info.bpm = beat.bpm();
        info.presetNames = presets.names();
        info.status = &status;
        info.now = steadySeconds();
        info.logShown = logShown;
        info.outputOpen = output.isOpen();
        info.escape = escape;
        info.enter = enter;
        panel.draw(float(kPanelWidth), float(window.framebufferHeight()) / scale, effect.get(), info, actions);
    }
    // The user interface is laid out in window units, while `area` is in framebuffer pixels.
    const Rect view = scaled(area, 1.0f / scale);
    if (helpShown) drawHelp(view);
    // With the overlays hidden the log is not drawn but `logShown` keeps its value, so it comes
    // back with them.
    if (logShown && !overlaysHidden) logShown = drawLog(view, status);
    HudInfo hud;
    hud.figures = effect && effect->hasInstance() && !overlaysHidden;
    hud.fps = stats.fps();
    hud.gpuMilliseconds = stats.gpuMilliseconds();
    hud.effectWidth = effect ? effect->effectSession().outputWidth() : 0;
    hud.effectHeight = effect ? effect->effectSession().outputHeight() : 0;
    hud.bpm = beat.bpm();
    hud.barPhase = lastBarPhase;
    hud.showingInput = showInput;
    hud.recording = recorder.active();
    // startedAt() and `now` can be subtracted because the recorder is started with the window's
    // clock.
    hud.recordSeconds = recorder.active() ? now - recorder.startedAt() : 0.0;
    if (!effect)
        hud.centreText = "No module: drop an FFGL module (.so) onto the window";
    else
        hud.centreText = shown.centre;
    hud.frozenText = shown.frozen;
    drawHud(view, hud);
    window.endUi();
}

void LiveApp::handleDrops(const std::vector<WindowEvent>& events) {
    std::vector<std::string> dropped;
    for (const WindowEvent& e : events)
        if (e.kind == WindowEvent::Kind::Drop) dropped.push_back(e.path);
    if (dropped.empty()) return;
    // One file at a time, and the window says which.
    const std::string& taken = dropped.front();
    if (dropped.size() > 1)
        report(std::to_string(dropped.size()) + " files dropped: taking the first, " + inputLabel(taken) +
                   " (one at a time)",
               false);
    // A dropped file brings no format or options, so its path alone decides between module and
    // input.
    if (classifyInput(taken, media::InputFormat()) == InputKind::Module)
        loadModule(taken);
    else
        input.open(taken, media::InputFormat(), media::hostSeconds());
}

void LiveApp::handleKeys(const std::vector<WindowEvent>& events) {
    for (const WindowEvent& e : events)
        if (e.kind == WindowEvent::Kind::Key) runCommand(commandForKey(e.key, e.mods));
}

// Most commands are written into a PanelActions and carried out by handleActions() at the end,
// just as the panel's buttons are. The ones with no button's field to use act directly.
void LiveApp::runCommand(const KeyCommand& c) {
    PanelActions asked;
    switch (c.command) {
        case Command::None: break;
        case Command::Quit:
            // requestClose() leaves the loop in run() to end by itself, and the recording is
            // finished there.
            if (quitGuard.press(window.seconds(), recorder.active()))
                window.requestClose();
            else
                report("recording: press Q again to finish the clip and quit", false);
            break;
        case Command::Cancel:
            // Closes what is open over the view, one thing a press; never quits.
            if (helpShown)
                helpShown = false;
            else
                logShown = false;
            break;
        case Command::ToggleView: asked.toggleView = true; break;
        case Command::TogglePanel: panelShown = !panelShown; break;
        case Command::HideOverlays: overlaysHidden = !overlaysHidden; break;
        case Command::Screenshot: asked.screenshot = true; break;
        case Command::WindowScreenshot: ++windowShotsAsked; break;
        case Command::ToggleRecording: asked.toggleRecording = true; break;
        case Command::Tap: asked.tap = true; break;
        case Command::NextLook: stepLook(1); break;
        case Command::PreviousLook: stepLook(-1); break;
        case Command::Look: chooseLook(c.look); break;
        case Command::ResetAll: asked.resetAll = true; break;
        case Command::ToggleLog: asked.toggleLog = true; break;
        case Command::DismissErrors: asked.dismissErrors = true; break;
        case Command::ToggleOutput: asked.toggleOutput = true; break;
        case Command::Help: helpShown = !helpShown; break;
        case Command::ReopenInput: input.reopen(media::hostSeconds()); break;
    }
    handleActions(asked);
}

// Takes the messages held back earlier and then the new ones, and sorts each one: refused by
// sender, held for the field being typed into, or applied. Held messages go through all of this
// again in each frame.
void LiveApp::handleOsc() {
    if (const uint32_t lost = osc.takeDropped())
        report("OSC: " + std::to_string(lost) + (lost == 1 ? " message" : " messages") +
                   " lost: they came faster than they could be taken",
               true);
    // What waited for a field that is closed now goes first, in order.
    std::vector<OscMessage> messages;
    std::vector<OscMessage> waiting;
    // The swap empties `heldOsc` before the loop, which may put the same messages back while their
    // field is still open.
    waiting.swap(heldOsc);
    for (OscMessage& m : waiting) messages.push_back(std::move(m));
    for (OscMessage& m : osc.take()) messages.push_back(std::move(m));
    for (OscMessage& m : messages) {
        // Only the senders allowed may drive the show.
        if (!oscSenderAllowed(m.host, oscSenders)) {
            const std::string e = "OSC: a message from " + m.host + " ignored (--osc-allow lets senders in)";
            // A sender that keeps sending would fill the log, so a text equal to the last is not
            // repeated. applyOsc() shares `oscError` and empties it when a message succeeds.
            if (e != oscError) report(e, true);
            oscError = e;
            continue;
        }
        // Once one message for a field waits, the later ones for it wait behind it.
        if (forTypedField(m))
            heldOsc.push_back(std::move(m));
        else
            applyOsc(m);
    }
}

// Says whether a message would change the value under the user's hands. `typing` is one of two
// special values or a parameter's index. Queries change nothing and do not wait; a message that
// cannot be parsed is let through so that applyOsc() reports it.
bool LiveApp::forTypedField(const OscMessage& m) const {
    if (typing == kTypingNothing || !effect) return false;
    OscRequest r;
    std::string ignored;
    if (!parseOscMessage(m.address, m.args, effect->catalog(), r, ignored) || r.query) return false;
    using Kind = OscRequest::Kind;
    if (typing == kTypingBpm) return r.kind == Kind::Bpm;
    const hosting::ParamCatalog& catalog = effect->catalog();
    if (r.kind == Kind::Look || r.kind == Kind::LookStep) return lookParameter(catalog) == typing;
    if (r.kind != Kind::Param) return false;
    // With `typing` at 4 and parameter 4 a red or hue channel, messages for 4, 5 and 6 wait; for
    // another type only those for 4 do.
    const hosting::ParamInfo* p = hosting::findParam(catalog, r.param);
    // A colour's field holds its three channels.
    return p && int(p->index) >= typing && int(p->index) <= typing + 2 &&
           (int(p->index) == typing || catalog[size_t(typing)].type == FF_TYPE_RED ||
            catalog[size_t(typing)].type == FF_TYPE_HUE);
}

// Carries out one message or answers it. The cases put their complaint into `error`, and the end
// reports it unless it was the last thing said. Success leaves it empty, which clears `oscError`.
void LiveApp::applyOsc(const OscMessage& m) {
    if (!effect) return;
    OscRequest r;
    std::string error;
    if (!parseOscMessage(m.address, m.args, effect->catalog(), r, error)) {
        if (error != oscError) report("OSC " + error, true);
        oscError = error;
        return;
    }
    if (r.query) {
        answerOsc(m, r);
        return;
    }
    using Kind = OscRequest::Kind;
    const hosting::ParamCatalog& catalog = effect->catalog();
    switch (r.kind) {
        case Kind::Look: {
            hosting::ParamSetting look;
            if (hosting::resolveLook(catalog, r.text, look, error))
                effect->set(look);
            else
                error = m.address + ": " + error;
            break;
        }
        case Kind::LookStep: stepLook(r.step); break;
        case Kind::Param: {
            std::vector<hosting::ParamSetting> settings;
            if (hosting::resolveSetting(catalog, r.text, settings, error))
                effect->set(settings);
            else
                error = m.address + ": " + error;
            break;
        }
        case Kind::Reset: resetAll(); break;
        case Kind::Tap: runCommand({Command::Tap}); break;
        case Kind::Bpm:
            // Both ends are allowed. A NaN fails the comparisons and lands in the error too.
            if (r.number >= 20.0 && r.number <= 300.0)
                beat.setBpm(r.number, window.seconds());
            else
                error = m.address + ": a tempo from 20 to 300";
            break;
        case Kind::Preset: loadPreset(r.text); break;
        case Kind::ReopenInput: input.reopen(media::hostSeconds()); break;
        case Kind::Record:
            // The number states what is wanted instead of toggling: 1 during a recording changes
            // nothing, and so does 0 without one.
            if ((r.number != 0.0) != recorder.active()) toggleRecording();
            break;
    }
    if (!error.empty() && error != oscError) report("OSC " + error, true);
    oscError = error;
}

// applyOsc() calls this after checking that there is an effect. Requests that have no value to
// tell, such as a reset or a tap, get no answer.
void LiveApp::answerOsc(const OscMessage& m, const OscRequest& r) {
    const hosting::ParamCatalog& catalog = effect->catalog();
    using Kind = OscRequest::Kind;
    switch (r.kind) {
        case Kind::Look: {
            const int index = lookParameter(catalog);
            if (index >= 0) osc.reply(m, oscParamAnswer(catalog, effect->values(), unsigned(index), ""));
            break;
        }
        case Kind::Param: {
            const hosting::ParamInfo* p = hosting::findParam(catalog, r.param);
            if (p) osc.reply(m, oscParamAnswer(catalog, effect->values(), p->index, effect->displayText(p->index)));
            break;
        }
        case Kind::Bpm: osc.reply(m, {oscNumber(beat.bpm())}); break;
        case Kind::Record: osc.reply(m, {oscWhole(recorder.active() ? 1 : 0)}); break;
        default: break;
    }
}

// Steps from the look the effect has now. A negative index means the module has no look parameter,
// and it must be ruled out before it is used to index the catalog.
void LiveApp::stepLook(int steps) {
    if (!effect) return;
    const int index = lookParameter(effect->catalog());
    if (index < 0) return;
    hosting::ParamSetting s;
    s.index = unsigned(index);
    s.value = steppedOption(effect->catalog()[size_t(index)], effect->values().numbers[size_t(index)], steps);
    effect->set(s);
}

// A position past the last look is ignored, so key 9 does nothing in a module with five. The index
// is tested first because optionAt() is given the catalog entry it points to.
void LiveApp::chooseLook(int position) {
    if (!effect) return;
    const int index = lookParameter(effect->catalog());
    hosting::ParamSetting s;
    if (index < 0 || !optionAt(effect->catalog()[size_t(index)], position, s.value)) return;
    s.index = unsigned(index);
    effect->set(s);
}

void LiveApp::resetAll() {
    if (!effect) return;
    effect->set(allDefaultSettings(effect->catalog()));
    report("every control back to its default", false);
}

// Changed controls go in before a preset or a reset, so those have the last word when they come
// together. The same holds for a typed tempo over a tapped one.
void LiveApp::handleActions(const PanelActions& a) {
    if (effect) effect->set(a.changes);
    if (a.toggleView) showInput = !showInput;
    if (a.screenshot) ++screenshotsAsked;
    if (a.toggleRecording) toggleRecording();
    const double now = window.seconds();
    if (a.tap) {
        taps.tap(now);
        // The first tap of a series puts the bar's start there; later taps set the tempo too.
        beat.align(now, taps.phaseAtLastTap(), taps.hasTempo() ? taps.bpm() : beat.bpm());
    }
    if (a.bpmChanged) beat.setBpm(a.bpm, now);
    if (a.savePresetAsked) savePreset(a.savePreset);
    if (!a.loadPreset.empty()) loadPreset(a.loadPreset);
    if (a.resetAll) resetAll();
    if (a.dismissErrors) status.dismissErrors();
    if (a.toggleLog) logShown = !logShown;
    if (a.toggleOutput) toggleOutput();
}

void LiveApp::toggleOutput() {
    if (output.isOpen()) {
        output.close();
        return;
    }
    // At the output picture's aspect ratio, fitted into 960 x 540 (the full
    // screen's own size on a monitor).
    int width = 0, height = 0;
    pictureSize(Rect{0, 0, 960, 540}, width, height);
    const Rect fitted = effectArea(960, 540, 0, width, height);
    std::string error;
    if (output.open(window, fitted.width, fitted.height, outputMonitor, outputMonitor > 0 && !outputMonitorFailed,
                    error))
        return;
    if (outputMonitor > 0 && !outputMonitorFailed) {
        // The monitor is gone or was mistyped: O still works, on the first one.
        outputMonitorFailed = true;
        // Merely remembered: the window is not opened here but at the next toggle, which passes
        // monitor 1. A failure after that is reported without the hint.
        outputMonitor = 1;
        error += "; O opens the output window on monitor 1";
    }
    report(error, true);
}

// Called after the effect drew, so `effect` is set. A recording asked for on the command line
// starts here because the picture's size is certain only now.
void LiveApp::record(double now) {
    const session::EffectSession& s = effect->effectSession();
    if (!options.record.empty() && !startRecordingDone) {
        // Set before the attempt, so a start that fails is reported once and not tried again in
        // the next frame.
        startRecordingDone = true;
        std::string error;
        if (!recorder.start(options.record, s.outputWidth(), s.outputHeight(), now, error))
            report("--record: " + error, true);
        recordedInput = input.generation();
    }
    if (!recorder.active()) return;
    // Only a new input changes the picture's size (the window's never does,
    // nor does --record-size): the clip is finished whole, and says why.
    if (s.outputWidth() != recorder.frameWidth() || s.outputHeight() != recorder.frameHeight()) {
        stopRecording("the new input makes " + std::to_string(s.outputWidth()) + "x" +
                      std::to_string(s.outputHeight()) + " pictures, the clip is " +
                      std::to_string(recorder.frameWidth()) + "x" + std::to_string(recorder.frameHeight()));
        return;
    }
    // `recordFrame` is a member so that its buffer can serve from frame to frame.
    effect->effectSession().readFrameInto(recordFrame, true);
    std::string error;
    if (!recorder.add(recordFrame, now, error)) {
        // One failure, one message: what went wrong, and what became of the clip.
        std::string message;
        recorder.stop(message);
        report("recording stopped: " + error + "; " + message, true);
    }
}

// Starts or ends a recording by hand, at the size the effect has now. The generation noted on
// success is what recordingPinsSize() compares with.
void LiveApp::toggleRecording() {
    if (recorder.active()) {
        stopRecording("");
        return;
    }
    if (!effect || !effect->hasInstance()) {
        report("nothing to record yet: no effect is drawn", true);
        return;
    }
    const session::EffectSession& s = effect->effectSession();
    std::string error;
    // A name taken between the look and the start (another window, the same
    // second) moves on to the next: a recording never replaces a file.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string path = outputName("mp4");
        error.clear();
        if (recorder.start(path, s.outputWidth(), s.outputHeight(), window.seconds(), error)) {
            recordedInput = input.generation();
            report("recording " + path, false);
            return;
        }
        // If the name is still free, it was not the reason for the failure and another name would
        // not help. If it is taken now, the next round picks a new one, ten times at most.
        if (!fileExists(path)) break;
    }
    report(error, true);
}

// Does nothing when no recording runs, so callers need not check. The recorder's message is
// reported in both cases, as an error if the clip could not be finished.
void LiveApp::stopRecording(const std::string& why) {
    if (!recorder.active()) return;
    std::string message;
    const bool ok = recorder.stop(message);
    report((why.empty() ? "" : "recording stopped (" + why + "): ") + message, !ok);
}

// An empty path leaves the naming to the writer, in the output folder. Without an input texture
// the effect has drawn nothing yet, so there would be no picture to save.
void LiveApp::takeScreenshot(const std::string& path) {
    if (!effect || !effect->hasInstance() || !effect->effectSession().inputTexture().Handle) {
        report("screenshot: no picture yet", true);
        return;
    }
    media::Image picture;
    effect->effectSession().readFrameInto(picture, true);
    writePicture(std::move(picture), path);
}

void LiveApp::takeWindowShot(const std::string& path) { writePicture(window.readPixels(), path); }

// checkOutputs() made this check at the start, but files dropped since may have changed the input
// and the module. It is made again just before writing, against what is in use now.
bool LiveApp::notRead(const std::string& path, const std::string& what) {
    std::string error;
    if (checkNotRead(path, what, input.path(), effect ? effect->path() : pluginPath, error)) return true;
    report(error, true);
    return false;
}

void LiveApp::writePicture(media::Image picture, const std::string& path) {
    // The one the command line named (replaced when it exists), unless the window reads it.
    if (!path.empty() && !notRead(path, "screenshot")) return;
    // Handed on as a job; the outcome comes back through reportPictures(). The time is taken here,
    // so it is that of the shot and not of the writing.
    pictures.add(PictureJob{std::move(picture), path, options.outputDir, std::time(nullptr)});
}

// Failures are reported in each case. Successes are left out in a run with a frame limit.
void LiveApp::reportPictures() {
    for (const PictureResult& r : pictures.take()) {
        if (!r.ok)
            report("screenshot: " + r.error, true);
        else if (options.frames == 0)
            report("saved " + r.saved, false);
    }
}

void LiveApp::reportPresetError(const std::string& error) {
    // The same broken file is said once, not at every use.
    if (error != presetError) report(error, true);
    // Cleared after a successful load or save, so the same error is said again if the file breaks
    // anew.
    presetError = error;
}

// Reads the preset file again into a book of its own, adds the preset and writes it back. A name
// in use is not overwritten: freePresetName() gives another, and the message says which.
void LiveApp::savePreset(std::string wanted) {
    if (!effect) return;
    // "Warm" and "Warm  " would be two presets that look the same.
    wanted = trimmedPresetName(wanted);
    if (wanted.empty()) {
        report("preset not saved: type its name in the field beside Save", true);
        return;
    }
    std::string error;
    PresetBook book;
    // Presets saved meanwhile by another window stay. Every failure to save
    // is said, even one the file already gave on loading.
    if (!book.load(presetPath, error)) {
        report("preset \"" + wanted + "\" not saved: " + error, true);
        return;
    }
    const std::string name = freePresetName(book.names(), wanted);
    book.put(name, effect->name(), presetValues(effect->catalog(), effect->values()));
    if (!book.save(presetPath, presetPath == defaultPresetFile(), error)) {
        report("preset \"" + wanted + "\" not saved: " + error, true);
        return;
    }
    // Taken over after the file is written, so a failed save leaves the names in the panel as they
    // were.
    presets = book;
    presetError.clear();
    // The next name is typed into an empty field, not into the middle of this one.
    panel.clearPresetName();
    if (name != wanted)
        report("a preset \"" + wanted + "\" exists: saved as \"" + name + "\" in " + presetPath, false);
    else
        report("saved preset \"" + name + "\" in " + presetPath, false);
}

// Reads the file again first, so a preset saved by another window since the start is found too.
void LiveApp::loadPreset(const std::string& name) {
    if (!effect) return;
    std::string error;
    if (!presets.load(presetPath, error, true)) {
        reportPresetError(error);
        return;
    }
    presetError.clear();
    // Points into `presets`, so it has to be used before the book is loaded or replaced again.
    const nlohmann::json* values = presets.values(name);
    if (!values) {
        report("no preset \"" + name + "\" in " + presetPath, true);
        return;
    }
    std::vector<std::string> problems;
    // Values the module takes are applied even when others are not; the latter are collected in
    // `problems`.
    effect->set(presetSettings(effect->catalog(), *values, problems));
    // A value the module does not take is an error, as on the command line.
    for (const std::string& problem : problems) report("preset \"" + name + "\": " + problem, true);
    report("loaded preset \"" + name + "\"", false);
}

std::string LiveApp::outputName(const std::string& extension) const {
    return timestampedName(options.outputDir, extension, std::time(nullptr), fileExists);
}

// Built afresh from the module and input in use, as in "lumivex-live - module - clip.mp4". It does
// not update the window itself: callers pass it to setTitle() after a change.
std::string LiveApp::title() const {
    std::string t = "lumivex-live";
    if (effect) t += " - " + effect->name();
    if (input.isOpen()) t += " - " + input.label();
    return t;
}

}  // namespace live
