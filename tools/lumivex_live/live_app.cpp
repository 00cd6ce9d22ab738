#include "lumivex_live/live_app.h"

#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "lumivex_live/hud_view.h"
#include "lumivex_live/output_names.h"
#include "lumivex_live/plugin_log.h"
#include "lumivex_live/stop_signals.h"
#include "lumivex_live/view_layout.h"
#include "lumivex_render/image_io.h"
#include "lumivex_render/pending_file.h"

namespace renderer::live {
namespace {

constexpr size_t kMessagesShown = 6;
// Notes leave the panel after a while; errors stay until newer ones push them out.
constexpr double kNoteSeconds = 10.0;
// A scripted run waits this long at most for a clip's or camera's first frame.
constexpr double kFirstFrameWait = 20.0;

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
    messages.push_back(TimedMessage{{text, error}, steadySeconds() + kNoteSeconds});
    if (messages.size() > kMessagesShown) messages.erase(messages.begin());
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

void LiveApp::openInput(const std::string& path, const InputFormat& source) {
    std::string error;
    inputFrame = Image();
    inputPending = false;
    inputFailed = false;
    if (!feed.open(path, source, error)) {
        inputFailed = true;
        report(error, true);
    }
    window.setTitle(title());
}

void LiveApp::applyStartValues() {
    if (!effect) return;
    const ParamCatalog& catalog = effect->catalog();
    if (!options.preset.empty()) loadPreset(options.preset);
    std::vector<ParamSetting> settings;
    std::string error;
    if (!options.look.empty()) {
        ParamSetting look;
        if (resolveLook(catalog, options.look, look, error))
            settings.push_back(look);
        else
            report("--look: " + error, true);
    }
    for (const std::string& s : options.settings)
        if (!resolveSetting(catalog, s, settings, error)) report("--set: " + error, true);
    effect->set(settings);
}

int LiveApp::run() {
    if (!options.input.empty()) openInput(options.input, options.source);
    int width = options.width, height = options.height;
    if (width == 0) defaultWindowSize(feed.frameWidth(), feed.frameHeight(), kPanelWidth, width, height);
    std::string error;
    if (!window.open(width, height, title(), error)) {
        std::fprintf(stderr, "lumivex-live: %s\n", error.c_str());
        return 1;
    }
    {
        std::string presetError;
        if (!presets.load(presetPath, presetError)) report(presetError, true);
    }
    loadModule(pluginPath);
    applyStartValues();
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
    std::string screenshot;
    screenshot.swap(nextScreenshot);
    const std::vector<WindowEvent> events = window.poll();
    handleDrops(events);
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
    if (effect && effect->hasInstance()) {
        const EffectSession& s = effect->effectSession();
        const FFGLTextureStruct& in = s.inputTexture();
        if (showInput || !drew)
            presenter.show(in.Handle, int(in.Width), int(in.Height), area, fbHeight);
        else
            presenter.show(s.outputFramebuffer().texture, s.outputWidth(), s.outputHeight(), area, fbHeight);
    }
    while (const auto milliseconds = timer.take()) stats.gpuTime(*milliseconds);

    PanelActions actions;
    drawUi(area, now, actions);
    // Keys after the panel: a key typed into one of its fields is the field's.
    if (!actions.busy) handleKeys(events);
    handleActions(actions);
    if (drew) record(area, now);

    const bool counted = !waitingForInput(now);
    if (options.frames > 0 && counted && framesDone + 1 >= options.frames && !options.screenshot.empty())
        screenshot = options.screenshot;
    if (!screenshot.empty()) takeScreenshot(screenshot);
    window.present();
    stats.frameAt(now);
    if (counted) ++framesDone;
}

bool LiveApp::drawEffect(const Rect& area, double now) {
    if (!effect) return false;
    const bool sizeChanged = area.width != effect->effectSession().outputWidth() ||
                             area.height != effect->effectSession().outputHeight() || !effect->hasInstance();
    const bool refused = area.width == failedWidth && area.height == failedHeight;
    if (sizeChanged && !refused) {
        std::string error;
        if (!effect->ensureSize(area.width, area.height, error)) {
            report(error, true);
            failedWidth = area.width;
            failedHeight = area.height;
        } else {
            failedWidth = failedHeight = 0;
        }
    }
    if (!effect->hasInstance()) return false;
    EffectSession& s = effect->effectSession();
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

void LiveApp::drawUi(const Rect& area, double now, PanelActions& actions) {
    window.beginUi();
    const float scale = window.pixelScale();
    if (panelShown) {
        PanelInfo info;
        info.moduleName = effect ? effect->name() : std::string();
        if (feed.isOpen())
            info.inputText = feed.label() + "  " + std::to_string(feed.frameWidth()) + "x" +
                             std::to_string(feed.frameHeight());
        else
            info.inputText = "no input: drop a picture or clip here";
        info.showingInput = showInput;
        info.recording = recorder.active();
        info.bpm = beat.bpm();
        info.presetNames = presets.names();
        const double shownSince = steadySeconds();
        for (const TimedMessage& m : messages)
            if (m.message.error || m.until > shownSince) info.messages.push_back(m.message);
        panel.draw(float(kPanelWidth), float(window.framebufferHeight()) / scale, effect.get(), info, actions);
    }
    HudInfo hud;
    hud.figures = effect && effect->hasInstance();
    hud.fps = stats.fps();
    hud.gpuMilliseconds = stats.gpuMilliseconds();
    hud.effectWidth = area.width;
    hud.effectHeight = area.height;
    hud.bpm = beat.bpm();
    hud.barPhase = lastBarPhase;
    hud.showingInput = showInput;
    hud.recording = recorder.active();
    hud.recordSeconds = recorder.active() ? now - recorder.startedAt() : 0.0;
    if (!effect)
        hud.centreText = "No module: drop an FFGL module (.so) onto the window";
    else if (!feed.isOpen())
        hud.centreText = "Drop a picture, clip or image sequence onto the window";
    else if (inputFrame.empty() && !inputFailed)
        hud.centreText = "Waiting for the first frame of " + feed.label();
    drawHud(scaled(area, 1.0f / scale), hud);
    window.endUi();
}

void LiveApp::handleDrops(const std::vector<WindowEvent>& events) {
    for (const WindowEvent& e : events) {
        if (e.kind != WindowEvent::Kind::Drop) continue;
        if (classifyInput(e.path, InputFormat()) == InputKind::Module)
            loadModule(e.path);
        else
            openInput(e.path, InputFormat());
    }
}

void LiveApp::handleKeys(const std::vector<WindowEvent>& events) {
    for (const WindowEvent& e : events) {
        if (e.kind != WindowEvent::Kind::Key) continue;
        PanelActions asked;
        switch (e.key) {
            case GLFW_KEY_B: asked.toggleView = true; break;
            case GLFW_KEY_TAB: panelShown = !panelShown; break;
            case GLFW_KEY_S:
            case GLFW_KEY_F12: asked.screenshot = true; break;
            case GLFW_KEY_R: asked.toggleRecording = true; break;
            case GLFW_KEY_T: asked.tap = true; break;
            case GLFW_KEY_ESCAPE:
            case GLFW_KEY_Q: window.requestClose(); break;
            default: break;
        }
        handleActions(asked);
    }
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
}

void LiveApp::record(const Rect& area, double now) {
    if (!options.record.empty() && !startRecordingDone) {
        startRecordingDone = true;
        std::string error;
        if (!recorder.start(options.record, area.width, area.height, now, error))
            report("--record: " + error, true);
    }
    if (!recorder.active() || !effect) return;
    if (area.width != recorder.frameWidth() || area.height != recorder.frameHeight()) {
        stopRecording("the effect's size changed");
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
    const EffectSession& s = effect->effectSession();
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
    const Image picture = window.readPixels();
    PendingFile pending;
    std::string error;
    if (pending.create(path, error) && writePng(pending.path(), picture, error) && pending.commit(error)) {
        if (options.frames == 0) report("saved " + path, false);
    } else {
        report("screenshot: " + error, true);
    }
}

void LiveApp::savePreset(const std::string& name) {
    if (!effect) return;
    std::string error;
    PresetBook book;
    // Presets saved meanwhile by another window stay.
    if (!book.load(presetPath, error)) {
        report(error, true);
        return;
    }
    book.put(name, effect->name(), presetValues(effect->catalog(), effect->values()));
    if (!book.save(presetPath, error)) {
        report(error, true);
        return;
    }
    presets = book;
    report("saved preset \"" + name + "\" in " + presetPath, false);
}

void LiveApp::loadPreset(const std::string& name) {
    if (!effect) return;
    std::string error;
    if (!presets.load(presetPath, error)) {
        report(error, true);
        return;
    }
    const nlohmann::json* values = presets.values(name);
    if (!values) {
        report("no preset \"" + name + "\" in " + presetPath, true);
        return;
    }
    std::vector<std::string> notes;
    effect->set(presetSettings(effect->catalog(), *values, notes));
    for (const std::string& note : notes) report("preset \"" + name + "\": " + note, false);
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

}  // namespace renderer::live
