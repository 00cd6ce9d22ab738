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
#include "media/pending_file.h"

namespace live {
namespace {

// A scripted run waits this long at most for a clip's or camera's first frame.
constexpr double kFirstFrameWait = 20.0;

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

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

Rect scaled(const Rect& r, float factor) {
    return Rect{int(float(r.x) * factor), int(float(r.y) * factor), int(float(r.width) * factor),
                int(float(r.height) * factor)};
}

}  // namespace

LiveApp::LiveApp(const LiveOptions& o, const std::string& plugin)
    : options(o),
      presetPath(o.presetFile.empty() ? defaultPresetFile() : o.presetFile),
      beat(o.bpm),
      pluginPath(plugin),
      showInput(o.showInput),
      panelShown(!o.hidePanel) {}

LiveApp::~LiveApp() {
    stopRecording("");
    feed.close();
    effect.reset();  // the instance goes while its context is still there
}

void LiveApp::report(const std::string& text, bool error) {
    std::fprintf(stderr, "lumivex-live: %s%s\n", error ? "" : "note: ", text.c_str());
    if (error) errorsReported = true;
    status.add(text, error, steadySeconds(), clockNow());
}

void LiveApp::loadModule(const std::string& path) {
    stopRecording("the module changed");
    effect.reset();
    drawError.clear();
    failedWidth = failedHeight = 0;
    auto loaded = std::make_unique<LiveEffect>();
    std::string error;
    if (!loaded->load(path, &collectPluginLog, error)) {
        report(error, true);
    } else {
        effect = std::move(loaded);
        inputPending = !inputFrame.empty();  // the new session needs the input too
    }
    window.setTitle(title());
}

void LiveApp::openInput(const std::string& path, const media::InputFormat& source) {
    std::string error;
    inputFrame = media::Image();
    inputPending = false;
    inputFailed = false;
    if (!feed.open(path, source, error)) {
        inputFailed = true;
        report(error, true);
    }
    std::string note;
    if (feed.takeNote(note)) report(note, false);
    window.setTitle(title());
}

void LiveApp::applyStartValues() {
    if (!effect) return;
    const session::ParamCatalog& catalog = effect->catalog();
    if (!options.preset.empty()) loadPreset(options.preset);
    std::vector<session::ParamSetting> settings;
    std::string error;
    if (!options.look.empty()) {
        session::ParamSetting look;
        if (session::resolveLook(catalog, options.look, look, error))
            settings.push_back(look);
        else
            report("--look: " + error, true);
    }
    for (const std::string& s : options.settings)
        if (!session::resolveSetting(catalog, s, settings, error)) report("--set: " + error, true);
    effect->set(settings);
}

bool LiveApp::checkOutputs() {
    std::string error;
    bool ok = checkOutputFolder(options.outputDir, "--output-dir", error);
    for (const auto& [option, file] : {std::pair<const char*, const std::string&>{"--screenshot", options.screenshot},
                                       {"--window-shot", options.windowShot},
                                       {"--output-shot", options.outputShot},
                                       {"--record", options.record}})
        if (ok && !file.empty()) ok = checkOutputFile(file, option, error);
    if (!ok) std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
    return ok;
}

int LiveApp::run() {
    if (!checkOutputs()) return 2;
    if (options.oscPort > 0) {
        std::string error;
        if (!osc.open(options.oscPort, error)) {
            std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
            return 2;
        }
    }
    if (!options.input.empty()) openInput(options.input, options.source);
    int width = options.width, height = options.height;
    if (width == 0) defaultWindowSize(feed.frameWidth(), feed.frameHeight(), kPanelWidth, width, height);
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
    if (osc.isOpen())
        report("taking OSC on UDP port " + std::to_string(options.oscPort) + " from " +
                   (options.oscAllow.size() == 1 ? options.oscAllow[0] : std::to_string(options.oscAllow.size()) + " senders"),
               false);
    startTime = window.seconds();
    while (!window.closeRequested() && stopSignal() == 0) {
        frame();
        if (options.frames > 0 && framesDone >= options.frames) break;
    }
    if (const int signal = stopSignal()) {
        if (recorder.active()) report("stopping on a signal: finishing the recording", false);
        stopRecording("");
        return 128 + signal;
    }
    stopRecording("");
    return options.frames > 0 && errorsReported ? 1 : 0;
}

bool LiveApp::waitingForInput(double now) const {
    return feed.isOpen() && inputFrame.empty() && !inputFailed && now - startTime < kFirstFrameWait;
}

void LiveApp::frame() {
    const double now = window.seconds();
    std::string screenshot, windowShot;
    screenshot.swap(nextScreenshot);
    windowShot.swap(nextWindowShot);
    std::vector<WindowEvent> events = window.poll();
    for (const WindowEvent& key : output.takeKeys()) events.push_back(key);
    if (output.closeRequested()) output.close();
    handleDrops(events);
    handleOsc();
    for (const std::string& line : takePluginLog()) report("plugin: " + line, false);
    if (feed.takeFrame(inputFrame)) inputPending = true;
    std::string failure;
    if (feed.takeFailure(failure)) {
        inputFailed = true;
        report(failure, true);
    }

    const int fbWidth = window.framebufferWidth(), fbHeight = window.framebufferHeight();
    if (fbWidth <= 0 || fbHeight <= 0) {  // minimised
        window.idle();
        return;
    }
    const float scale = window.pixelScale();
    const int panelPixels = panelShown ? int(float(kPanelWidth) * scale) : 0;
    const Rect area = effectArea(fbWidth, fbHeight, panelPixels, feed.frameWidth(), feed.frameHeight());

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
    for (const WindowEvent& e : events) escape = escape || (e.kind == WindowEvent::Kind::Key && e.key == GLFW_KEY_ESCAPE);
    drawUi(area, now, escape, actions);
    // Keys after the panel: a key typed into one of its fields is the field's.
    if (!actions.busy) handleKeys(events);
    handleActions(actions);
    if (drew) record(now);

    const bool counted = !waitingForInput(now);
    const bool last = options.frames > 0 && counted && framesDone + 1 >= options.frames;
    if (last && !options.screenshot.empty()) screenshot = options.screenshot;
    if (last && !options.windowShot.empty()) windowShot = options.windowShot;
    if (!screenshot.empty()) takeScreenshot(screenshot);
    if (!windowShot.empty()) takeWindowShot(windowShot);
    if (output.isOpen()) {
        media::Image outputShot;
        const bool shot = last && !options.outputShot.empty();
        output.show(shownTexture, shownWidth, shownHeight, shot ? &outputShot : nullptr);
        if (shot) writePicture(outputShot, options.outputShot);
    }
    window.present();
    stats.frameAt(now);
    if (counted) ++framesDone;
}

void LiveApp::pictureSize(const Rect& area, int& width, int& height) const {
    outputPictureSize(feed.frameWidth(), feed.frameHeight(), options.recordWidth, options.recordHeight, width,
                      height);
    if (width == 0) {  // no input yet: nothing is drawn, but the module gets its instance
        width = area.width;
        height = area.height;
    }
}

bool LiveApp::drawEffect(const Rect& area, double now) {
    if (!effect) return false;
    int width = 0, height = 0;
    pictureSize(area, width, height);
    const bool sizeChanged = width != effect->effectSession().outputWidth() ||
                             height != effect->effectSession().outputHeight() || !effect->hasInstance();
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
    if (inputPending) {
        s.setInput(inputFrame);
        inputPending = false;
    }
    if (!s.inputTexture().Handle) return false;
    effect->followEvents();
    s.setTime(now - startTime);
    lastBarPhase = beat.barPhase(now);
    s.setBeat(float(beat.bpm()), float(lastBarPhase));
    std::string error;
    timer.begin();
    const bool ok = s.renderFrame(error);
    timer.end();
    if (!ok && error != drawError) report(error, true);
    drawError = ok ? std::string() : error;
    return ok;
}

void LiveApp::drawUi(const Rect& area, double now, bool escape, PanelActions& actions) {
    window.beginUi();
    const float scale = window.pixelScale();
    if (panelShown) {
        PanelInfo info;
        info.moduleName = effect ? effect->name() : std::string();
        if (feed.isOpen())
            info.inputText = feed.label() + "  " + std::to_string(feed.frameWidth()) + "x" +
                             std::to_string(feed.frameHeight()) +
                             (feed.sourceRate().empty() ? "" : "  " + feed.sourceRate());
        else
            info.inputText = "no input: drop a picture or clip here";
        info.showingInput = showInput;
        info.recording = recorder.active();
        info.bpm = beat.bpm();
        info.presetNames = presets.names();
        info.status = &status;
        info.now = steadySeconds();
        info.logShown = logShown;
        info.outputOpen = output.isOpen();
        info.escape = escape;
        panel.draw(float(kPanelWidth), float(window.framebufferHeight()) / scale, effect.get(), info, actions);
    }
    const Rect view = scaled(area, 1.0f / scale);
    if (helpShown) drawHelp(view);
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
    hud.recordSeconds = recorder.active() ? now - recorder.startedAt() : 0.0;
    if (!effect)
        hud.centreText = "No module: drop an FFGL module (.so) onto the window";
    else if (!feed.isOpen())
        hud.centreText = "Drop a picture, clip or image sequence onto the window";
    else if (inputFrame.empty() && !inputFailed && !feed.sourceSize().empty())
        hud.centreText = "Loading " + feed.label() + " (" + feed.sourceSize() + ") ...";
    else if (inputFrame.empty() && !inputFailed)
        hud.centreText = "Waiting for the first frame of " + feed.label();
    drawHud(view, hud);
    window.endUi();
}

void LiveApp::handleDrops(const std::vector<WindowEvent>& events) {
    for (const WindowEvent& e : events) {
        if (e.kind != WindowEvent::Kind::Drop) continue;
        if (classifyInput(e.path, media::InputFormat()) == InputKind::Module)
            loadModule(e.path);
        else
            openInput(e.path, media::InputFormat());
    }
}

void LiveApp::handleKeys(const std::vector<WindowEvent>& events) {
    for (const WindowEvent& e : events)
        if (e.kind == WindowEvent::Kind::Key) runCommand(commandForKey(e.key, e.mods));
}

void LiveApp::runCommand(const KeyCommand& c) {
    PanelActions asked;
    switch (c.command) {
        case Command::None: break;
        case Command::Quit:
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
        case Command::WindowScreenshot: nextWindowShot = outputName("png"); break;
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
    }
    handleActions(asked);
}

void LiveApp::handleOsc() {
    for (const OscMessage& m : osc.take()) {
        // Only the senders allowed may drive the show.
        if (!oscSenderAllowed(m.host, options.oscAllow)) {
            const std::string e = "OSC: a message from " + m.host + " ignored (--osc-allow lets senders in)";
            if (e != oscError) report(e, true);
            oscError = e;
            continue;
        }
        if (!effect) continue;
        OscRequest r;
        std::string error;
        if (!parseOscMessage(m.address, m.args, effect->catalog(), r, error)) {
            if (error != oscError) report("OSC " + error, true);
            oscError = error;
            continue;
        }
        if (r.query) {
            answerOsc(m, r);
            continue;
        }
        using Kind = OscRequest::Kind;
        const session::ParamCatalog& catalog = effect->catalog();
        switch (r.kind) {
            case Kind::Look: {
                session::ParamSetting look;
                if (session::resolveLook(catalog, r.text, look, error))
                    effect->set(look);
                else
                    error = m.address + ": " + error;
                break;
            }
            case Kind::LookStep: stepLook(r.step); break;
            case Kind::Param: {
                std::vector<session::ParamSetting> settings;
                if (session::resolveSetting(catalog, r.text, settings, error))
                    effect->set(settings);
                else
                    error = m.address + ": " + error;
                break;
            }
            case Kind::Reset: resetAll(); break;
            case Kind::Tap: runCommand({Command::Tap}); break;
            case Kind::Bpm:
                if (r.number >= 20.0 && r.number <= 300.0)
                    beat.setBpm(r.number, window.seconds());
                else
                    error = m.address + ": a tempo from 20 to 300";
                break;
            case Kind::Preset: loadPreset(r.text); break;
            case Kind::Record:
                if ((r.number != 0.0) != recorder.active()) toggleRecording();
                break;
        }
        if (!error.empty() && error != oscError) report("OSC " + error, true);
        oscError = error;
    }
}

void LiveApp::answerOsc(const OscMessage& m, const OscRequest& r) {
    const session::ParamCatalog& catalog = effect->catalog();
    const ParamValues& values = effect->values();
    using Kind = OscRequest::Kind;
    switch (r.kind) {
        case Kind::Look: {
            const int index = lookParameter(catalog);
            if (index < 0) return;
            const session::ParamInfo& p = catalog[size_t(index)];
            const int at = optionIndex(p, values.numbers[size_t(index)]);
            if (at >= 0) osc.reply(m, {oscNumber(at), oscText(p.elements[size_t(at)].name)});
            break;
        }
        case Kind::Param: {
            const session::ParamInfo* p = session::findParam(catalog, r.param);
            if (!p) return;
            if (ffIsTextType(p->type))
                osc.reply(m, {oscText(values.texts[p->index])});
            else
                osc.reply(m, {oscNumber(values.numbers[p->index]), oscText(effect->displayText(p->index))});
            break;
        }
        case Kind::Bpm: osc.reply(m, {oscNumber(beat.bpm())}); break;
        case Kind::Record: osc.reply(m, {oscNumber(recorder.active() ? 1.0 : 0.0)}); break;
        default: break;
    }
}

void LiveApp::stepLook(int steps) {
    if (!effect) return;
    const int index = lookParameter(effect->catalog());
    if (index < 0) return;
    session::ParamSetting s;
    s.index = unsigned(index);
    s.value = steppedOption(effect->catalog()[size_t(index)], effect->values().numbers[size_t(index)], steps);
    effect->set(s);
}

void LiveApp::chooseLook(int position) {
    if (!effect) return;
    const int index = lookParameter(effect->catalog());
    session::ParamSetting s;
    if (index < 0 || !optionAt(effect->catalog()[size_t(index)], position, s.value)) return;
    s.index = unsigned(index);
    effect->set(s);
}

void LiveApp::resetAll() {
    if (!effect) return;
    effect->set(allDefaultSettings(effect->catalog()));
    report("every control back to its default", false);
}

void LiveApp::handleActions(const PanelActions& a) {
    if (effect) effect->set(a.changes);
    if (a.toggleView) showInput = !showInput;
    if (a.screenshot) nextScreenshot = outputName("png");
    if (a.toggleRecording) toggleRecording();
    const double now = window.seconds();
    if (a.tap) {
        taps.tap(now);
        // The first tap of a series puts the bar's start there; later taps set the tempo too.
        beat.align(now, taps.phaseAtLastTap(), taps.hasTempo() ? taps.bpm() : beat.bpm());
    }
    if (a.bpmChanged) beat.setBpm(a.bpm, now);
    if (!a.savePreset.empty()) savePreset(a.savePreset);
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
    if (!output.open(window, fitted.width, fitted.height, options.outputMonitor, error)) report(error, true);
}

void LiveApp::record(double now) {
    const session::EffectSession& s = effect->effectSession();
    if (!options.record.empty() && !startRecordingDone) {
        startRecordingDone = true;
        std::string error;
        if (!recorder.start(options.record, s.outputWidth(), s.outputHeight(), now, error))
            report("--record: " + error, true);
    }
    if (!recorder.active()) return;
    // Only a new input or module changes the picture's size; the window's never does.
    if (s.outputWidth() != recorder.frameWidth() || s.outputHeight() != recorder.frameHeight()) {
        stopRecording("the output picture's size changed");
        return;
    }
    effect->effectSession().readFrameInto(recordFrame, true);
    std::string error;
    if (!recorder.add(recordFrame, now, error)) {
        report(error, true);
        stopRecording("");
    }
}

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
    const std::string path = outputName("mp4");
    if (recorder.start(path, s.outputWidth(), s.outputHeight(), window.seconds(), error))
        report("recording " + path, false);
    else
        report(error, true);
}

void LiveApp::stopRecording(const std::string& why) {
    if (!recorder.active()) return;
    std::string message;
    const bool ok = recorder.stop(message);
    report((why.empty() ? "" : "recording stopped (" + why + "): ") + message, !ok);
}

void LiveApp::takeScreenshot(const std::string& path) {
    if (!effect || !effect->hasInstance() || !effect->effectSession().inputTexture().Handle) {
        report("screenshot: no picture yet", true);
        return;
    }
    media::Image picture;
    effect->effectSession().readFrameInto(picture, true);
    writePicture(picture, path);
}

void LiveApp::takeWindowShot(const std::string& path) { writePicture(window.readPixels(), path); }

void LiveApp::writePicture(const media::Image& picture, const std::string& path) {
    media::PendingFile pending;
    std::string error;
    if (pending.create(path, error) && media::writePng(pending.path(), picture, error) && pending.commit(error)) {
        if (options.frames == 0) report("saved " + path, false);
    } else {
        report("screenshot: " + error, true);
    }
}

void LiveApp::reportPresetError(const std::string& error) {
    // The same broken file is said once, not at every use.
    if (error != presetError) report(error, true);
    presetError = error;
}

void LiveApp::savePreset(const std::string& wanted) {
    if (!effect) return;
    std::string error;
    PresetBook book;
    // Presets saved meanwhile by another window stay.
    if (!book.load(presetPath, error)) {
        reportPresetError(error);
        return;
    }
    const std::string name = freePresetName(book.names(), wanted);
    book.put(name, effect->name(), presetValues(effect->catalog(), effect->values()));
    if (!book.save(presetPath, error)) {
        reportPresetError(error);
        return;
    }
    presets = book;
    presetError.clear();
    if (name != wanted)
        report("a preset \"" + wanted + "\" exists: saved as \"" + name + "\" in " + presetPath, false);
    else
        report("saved preset \"" + name + "\" in " + presetPath, false);
}

void LiveApp::loadPreset(const std::string& name) {
    if (!effect) return;
    std::string error;
    if (!presets.load(presetPath, error, true)) {
        reportPresetError(error);
        return;
    }
    presetError.clear();
    const nlohmann::json* values = presets.values(name);
    if (!values) {
        report("no preset \"" + name + "\" in " + presetPath, true);
        return;
    }
    std::vector<std::string> problems;
    effect->set(presetSettings(effect->catalog(), *values, problems));
    // A value the module does not take is an error, as on the command line.
    for (const std::string& problem : problems) report("preset \"" + name + "\": " + problem, true);
    report("loaded preset \"" + name + "\"", false);
}

std::string LiveApp::outputName(const std::string& extension) const {
    return timestampedName(options.outputDir, extension, std::time(nullptr), fileExists);
}

std::string LiveApp::title() const {
    std::string t = "lumivex-live";
    if (effect) t += " - " + effect->name();
    if (feed.isOpen()) t += " - " + feed.label();
    return t;
}

}  // namespace live
