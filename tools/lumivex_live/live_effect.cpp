/*
 * Keeps a host's copy of a plugin's parameters in step with the plugin itself. Loading fills the
 * catalogue, default values and visibility from the module alone; the first sized instance then
 * replaces them with its own answers, and so does each new instance after it. Between those
 * moments, values set here go to both the copy and the session, and parameter events bring back
 * what the module changed. The catalogue, values and faces share one index, the module's parameter
 * number, and the panel is derived from the catalogue and faces.
 */
#include "lumivex_live/live_effect.h"

#include <cmath>

#include "hosting/core/ffgl_calls.h"
#include "lumivex_live/input_kind.h"
#include "session/plugin_listing.h"

namespace live {
namespace {

// The instance's value, or `known` when it does not answer (a failed call
// reads as NaN).
float valueOr(const hosting::PluginModule& m, FFInstanceID instance, unsigned index, float known) {
    // NaN and infinity both fail isfinite, so neither gets into the stored values, and a slider
    // keeps its last good number.
    const float v = hosting::getParameterFloat(m, instance, index);
    return std::isfinite(v) ? v : known;
}

}  // namespace

bool LiveEffect::load(const std::string& path, FFLogCallback log, std::string& error) {
    // Path and file label are set before anything can fail, so path() and name() answer even after
    // a failed load.
    modulePath = path;
    moduleName = inputLabel(path);
    session.useCurrentContext();  // the window's
    if (!session.load(path, error, log)) return false;
    // What a host asks first: a module of another kind or an older FFGL
    // would be called in ways it does not expect.
    const auto info = hosting::getInfo(session.module());
    if (!info || info->APIMajorVersion < 2 || info->PluginType != FF_EFFECT) {
        // The cases are told apart in the order of the test above, the missing information first,
        // because the other two read through `info`. A 1.5 source is reported for its version, not
        // for its kind.
        error = "cannot load the plugin " + path + ": " +
                (!info ? std::string("it does not describe itself (no plugin information)")
                       : info->APIMajorVersion < 2
                             ? "it is an FFGL " + std::to_string(info->APIMajorVersion) + "." +
                                   std::to_string(info->APIMinorVersion) + " module, not FFGL 2.x"
                             : std::string("it is not an effect (a source or mixer)"));
        return false;
    }
    const std::string given = session::pluginName(session.module());
    if (!given.empty()) moduleName = given;
    params = session.catalog();
    // There is no instance yet, so these are the catalogue's defaults and the visibility is asked
    // of the module as a whole. Any answer but FF_FALSE counts as visible. readInstance() goes
    // over both once an instance exists.
    current = defaultValues(params);
    faces.assign(params.size(), ParamFace());
    for (unsigned i = 0; i < params.size(); ++i)
        faces[i].visible = hosting::getParameterVisibility(session.module(), i) != FF_FALSE;
    rebuildPanel();
    return true;
}

bool LiveEffect::ensureSize(int width, int height, std::string& error) {
    if (!session.module().loaded()) {
        error = "no module is loaded";
        return false;
    }
    // The id is compared across the call because a resize may keep the instance or make another. A
    // kept one has its values here already, and reading them all again would be wasted work.
    const FFInstanceID before = session.instanceId();
    const bool ok = started ? session.resize(width, height, error) : session.start(width, height, error);
    started = true;
    // A new instance (the first, or one made for a new size) says what it holds.
    if (ok && session.instanceId() != before) readInstance();
    return ok;
}

void LiveEffect::readInstance() {
    const auto& m = session.module();
    const FFInstanceID instance = session.instanceId();
    for (unsigned i = 0; i < params.size(); ++i) {
        // Text and number parameters live in separate arrays under the same index. Event and
        // buffer parameters are not read and keep what `current` holds.
        if (ffIsTextType(params[i].type))
            current.texts[i] = hosting::str(hosting::getParameterText(m, instance, i));
        else if (params[i].type != FF_TYPE_EVENT && params[i].type != FF_TYPE_BUFFER)
            current.numbers[i] = valueOr(m, instance, i, current.numbers[i]);
        readFace(i);
    }
    rebuildPanel();
}

void LiveEffect::readFace(unsigned index) {
    const auto& m = session.module();
    const FFInstanceID instance = session.instanceId();
    faces[index].visible = hosting::getParameterVisibility(m, index, instance) != FF_FALSE;
    std::string displayName;
    // The name is taken only on success, so a module that gives none leaves the earlier name in
    // place.
    if (hosting::getParameterDisplayName(m, instance, index, displayName) == FF_SUCCESS)
        faces[index].displayName = displayName;
}

void LiveEffect::set(const hosting::ParamSetting& setting) {
    // An index past the catalogue is dropped before it reaches the copy or the module. For a valid
    // one the copy is updated first, so values() shows the new value at once, instance or not.
    if (setting.index >= params.size()) return;
    applySetting(current, setting);
    session.apply(setting);
}

void LiveEffect::set(const std::vector<hosting::ParamSetting>& settings) {
    for (const hosting::ParamSetting& s : settings) set(s);
}

std::string LiveEffect::displayText(unsigned index) const {
    if (!hasInstance()) return std::string();
    return hosting::str(hosting::getParameterDisplay(session.module(), session.instanceId(), index));
}

void LiveEffect::followEvents() {
    if (!hasInstance()) return;
    const auto& m = session.module();
    const FFInstanceID instance = session.instanceId();
    FFUInt32 count = 0;
    // The count comes first because the next call is asked for exactly that many events. A failed
    // count is treated like no events.
    if (hosting::countParameterEvents(m, instance, count) != FF_SUCCESS || count == 0) return;
    std::vector<ParamEventStruct> events;
    hosting::takeParameterEvents(m, instance, count, events);
    bool changedPanel = false;
    for (const ParamEventStruct& e : events) {
        const unsigned i = e.ParameterNumber;
        // The number comes from the module and indexes three arrays. With 12 parameters, 0 to 11
        // are followed and an event for 12 is skipped.
        if (i >= params.size()) continue;
        // The flags are bits and one event may carry several, so each is tested by itself and not
        // as an else of the one before.
        if (e.eventFlags & FF_EVENT_FLAG_VALUE) {
            if (ffIsTextType(params[i].type))
                current.texts[i] = hosting::str(hosting::getParameterText(m, instance, i));
            else
                current.numbers[i] = valueOr(m, instance, i, current.numbers[i]);
        }
        if (e.eventFlags & (FF_EVENT_FLAG_VISIBILITY | FF_EVENT_FLAG_DISPLAY_NAME)) {
            readFace(i);
            // Only noted here: however many events touch a face, the panel is rebuilt once, after
            // the loop.
            changedPanel = true;
        }
        if (e.eventFlags & FF_EVENT_FLAG_ELEMENTS) {
            // The old options go first, so a shorter list leaves none behind. FF_FAIL is the
            // largest unsigned value; without the test on `n` a failed call would be taken for
            // billions of elements.
            const FFUInt32 n = hosting::getNumParameterElements(m, i, instance);
            params[i].elements.clear();
            for (FFUInt32 k = 0; n != FF_FAIL && k < n; ++k)
                params[i].elements.push_back({hosting::str(hosting::getParameterElementName(m, i, k, instance)),
                                              hosting::getParameterElementValue(m, i, k, instance)});
        }
    }
    if (changedPanel) rebuildPanel();
}

void LiveEffect::rebuildPanel() { sections = buildPanel(params, faces); }

}  // namespace live
