/*
 * Connects OBS's filter callbacks to a hosted FFGL effect. update() turns the settings into a
 * module, widgets and parameter values in the Filter, under its lock; on the graphics thread
 * videoRender() has takeChanges() copy them over and send what differs to the effect, then lets
 * ObsFrame draw. The button callbacks also only leave something behind: an event to fire, or a new
 * tempo in the settings. A failure goes through report() into the log and into `status`, which
 * properties() shows, while the source appears without the effect. GL objects are released with
 * OBS's context current, in the render callback or in destroy().
 */
#include "ffgl_filter.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosting/core/hosted_effect.h"
#include "module_choice.h"
#include "obs_frame.h"
#include "tap_tempo.h"
#include "widget_plan.h"

namespace obsffgl {
namespace {

// The filter's own settings; every other key is a parameter's name.
constexpr const char* kModuleKey = "ffgl_module";
constexpr const char* kFileKey = "ffgl_module_file";
constexpr const char* kStatusKey = "ffgl_status";
constexpr const char* kBpmKey = "ffgl_bpm";
constexpr const char* kTapKey = "ffgl_tap";
constexpr const char* kAlphaKey = "ffgl_source_alpha";
constexpr const char* kGroupPrefix = "ffgl_group_";

constexpr double kDefaultBpm = 120.0;

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

struct Filter {
    obs_source_t* source = nullptr;

    // Set by update() and the buttons (OBS's UI or tick thread), read by
    // the graphics thread.
    std::mutex lock;
    std::string modulePath;  // as chosen
    std::string moduleName;
    std::shared_ptr<hosting::HostedModule> module;  // null when the choice cannot be hosted
    std::vector<Widget> widgets;
    std::vector<hosting::ParamSetting> values;
    uint64_t generation = 0;        // counts changes of `values`
    std::vector<unsigned> fired;    // events to send
    std::string status;             // why the source shows unchanged ("" when it does not)
    // `phaseAtZero` is the bar phase at stream time 0, from 0 up to 1.
    double bpm = kDefaultBpm, phaseAtZero = 0.0;
    hosting::Alpha alpha = hosting::Alpha::Premultiplied;
    TapTempo taps;

    // The graphics thread's own.
    std::shared_ptr<hosting::HostedModule> drawnModule;
    std::unique_ptr<hosting::HostedEffect> effect;
    // The last setting sent for each parameter index; emptied with the effect, as a new one has
    // been sent nothing.
    std::map<unsigned, hosting::ParamSetting> sent;
    std::vector<unsigned> releasing;  // events sent last frame, to release
    uint64_t seenGeneration = 0;
    // Set when a draw fails, so that the module is not tried again on each frame; another module
    // or an update of the settings clears it.
    bool failed = false;
    bool contextChecked = false;
    std::string contextProblem;
    ObsFrame frame;
};

void report(Filter& f, const std::string& reason) {
    const std::string line = oneLine(reason);
    blog(LOG_WARNING, "[FFGL Effect] '%s': %s; the source is shown unchanged", obs_source_get_name(f.source),
         line.c_str());
    // Taken here, so callers must not hold `lock` already: a std::mutex locked twice by one thread
    // can deadlock.
    std::lock_guard<std::mutex> hold(f.lock);
    f.status = line;
}

// GL thread, OBS's context current.
void releaseEffect(Filter& f) {
    // releaseGL() needs the object alive, so it comes before the reset.
    if (f.effect) f.effect->releaseGL();
    f.effect.reset();
    f.sent.clear();
    f.releasing.clear();
}

std::string chosenPath(obs_data_t* settings) {
    const char* file = obs_data_get_string(settings, kFileKey);
    // A file picked by hand wins over the list; emptying that field brings the list's choice back.
    return file && *file ? file : obs_data_get_string(settings, kModuleKey);
}

// Reads each kind with the getter that matches what setDefaults() and addWidget() use for it; the
// three switches must change together.
StoredValue storedValue(obs_data_t* settings, const Widget& w) {
    StoredValue v;
    const char* key = w.key.c_str();
    switch (w.kind) {
        case WidgetKind::Slider:
            v.number = obs_data_get_double(settings, key);
            break;
        case WidgetKind::IntSlider:
        case WidgetKind::Colour:
            v.number = double(obs_data_get_int(settings, key));
            break;
        case WidgetKind::Check:
            v.number = obs_data_get_bool(settings, key) ? 1.0 : 0.0;
            break;
        case WidgetKind::List:
        case WidgetKind::Text:
        case WidgetKind::File:
            v.text = obs_data_get_string(settings, key);
            break;
        case WidgetKind::Button:
            break;
    }
    return v;
}

void setDefaults(obs_data_t* settings, const std::vector<Widget>& widgets) {
    for (const Widget& w : widgets) {
        const char* key = w.key.c_str();
        switch (w.kind) {
            case WidgetKind::Slider:
                obs_data_set_default_double(settings, key, w.defaultValue);
                break;
            case WidgetKind::IntSlider:
            case WidgetKind::Colour:
                obs_data_set_default_int(settings, key, (long long)w.defaultValue);
                break;
            case WidgetKind::Check:
                obs_data_set_default_bool(settings, key, w.defaultValue != 0.0);
                break;
            case WidgetKind::List:
            case WidgetKind::Text:
            case WidgetKind::File:
                obs_data_set_default_string(settings, key, w.defaultText.c_str());
                break;
            case WidgetKind::Button:
                break;
        }
    }
}

// A new choice of module: described in a child first, loaded only when it
// is an effect we can host.
void chooseModule(Filter& f, const std::string& path) {
    std::shared_ptr<hosting::HostedModule> module;
    std::string name = path, why;
    hosting::ModuleDescription d;
    if (path.empty()) {
        why = "no FFGL module is chosen";
    } else if (describeEffect(path, d, why)) {
        name = d.name;
        module = hosting::openSharedModule(path, why);
    }
    {
        std::lock_guard<std::mutex> hold(f.lock);
        f.modulePath = path;
        f.moduleName = name;
        // Path, module and widgets change under one lock: properties() sees a new path together
        // with its own widgets, or with none when the module cannot be hosted.
        f.module = module;
        f.widgets = module ? planWidgets(module->catalog()) : std::vector<Widget>();
        f.status.clear();
    }
    // After the block above, because report() takes the lock itself and the clear() would wipe the
    // status it writes. A missing /a/b.so reads "/a/b.so: the file is missing".
    if (!module) report(f, path.empty() ? why : path + ": " + why);
}

void update(void* data, obs_data_t* settings) {
    Filter& f = *static_cast<Filter*>(data);
    const std::string path = chosenPath(settings);
    bool changed;
    {
        std::lock_guard<std::mutex> hold(f.lock);
        // The second half is for the first call: with no path at all, "" equals the initial
        // modulePath, yet chooseModule() must run once to set the status.
        changed = path != f.modulePath || (!f.module && f.generation == 0);
    }
    if (changed) chooseModule(f, path);
    std::lock_guard<std::mutex> hold(f.lock);
    // Before the reads below: a key the user never set answers with its default, which depends on
    // the module and so cannot be set in defaults().
    setDefaults(settings, f.widgets);
    f.values.clear();
    for (const Widget& w : f.widgets)
        for (const hosting::ParamSetting& s : settingsOf(w, storedValue(settings, w))) f.values.push_back(s);
    // Counted even when no value differs, which also lets a module that failed be tried again.
    ++f.generation;
    f.bpm = obs_data_get_double(settings, kBpmKey);
    // Worked out anew for each tempo, so the last tap stays on a bar's start when the tempo is
    // moved by hand.
    f.phaseAtZero = f.taps.phaseAtZero(f.bpm);
    f.alpha = obs_data_get_int(settings, kAlphaKey) == 1 ? hosting::Alpha::Straight : hosting::Alpha::Premultiplied;
    if (changed) obs_source_update_properties(f.source);
}

void* create(obs_data_t* settings, obs_source_t* source) {
    Filter* f = new Filter;
    f->source = source;
    update(f, settings);
    return f;
}

void destroy(void* data) {
    Filter* f = static_cast<Filter*>(data);
    // GL objects go with OBS's context current, whichever thread this is.
    obs_enter_graphics();
    // Before the delete, which runs after the context is left and must find no GL objects to free.
    releaseEffect(*f);
    f->frame.release();
    obs_leave_graphics();
    delete f;
}

// GL thread: what update() and the buttons left, taken over.
void takeChanges(Filter& f, hosting::Alpha& alpha) {
    std::vector<hosting::ParamSetting> values;
    std::vector<unsigned> fired;
    double bpm, phase;
    bool changed;
    {
        std::lock_guard<std::mutex> hold(f.lock);
        if (f.module != f.drawnModule) {
            // `drawnModule` still holds the old module while its effect is released; only then is
            // it replaced.
            releaseEffect(f);
            f.drawnModule = f.module;
            f.failed = false;
        }
        changed = f.generation != f.seenGeneration;
        if (changed) values = f.values;
        f.seenGeneration = f.generation;
        // Taken even when nothing can be drawn: presses made meanwhile are dropped, not played
        // back later.
        fired.swap(f.fired);
        bpm = f.bpm;
        phase = f.phaseAtZero;
        alpha = f.alpha;
    }
    // A change of settings tries a module that failed again.
    if (changed && f.failed) f.failed = false;
    if (!f.drawnModule || f.failed) return;
    if (!f.effect) {
        f.effect.reset(new hosting::HostedEffect(f.drawnModule));
        // A new effect has been sent nothing, and `values` is empty here when the generation was
        // already seen, so the full list is read again.
        std::lock_guard<std::mutex> hold(f.lock);
        values = f.values;
        changed = true;
    }
    if (changed)
        for (const hosting::ParamSetting& s : values) {
            auto at = f.sent.find(s.index);
            // update() rebuilds the whole list for any change; with 40 parameters and one slider
            // moved, only that one gets past this test.
            if (at != f.sent.end() && at->second.value == s.value && at->second.text == s.text) continue;
            f.effect->set(s);
            f.sent[s.index] = s;
        }
    // An event is one frame long: sent as 1, released to 0 the frame after.
    for (unsigned index : f.releasing) f.effect->setFloat(index, 0.0f);
    // After the releases: an event pressed again on the very next frame gets 0, then 1, and so
    // ends at 1.
    for (unsigned index : fired) f.effect->setFloat(index, 1.0f);
    f.releasing = fired;
    f.effect->setBeat(bpm, phase);
}

void videoRender(void* data, gs_effect_t*) {
    Filter& f = *static_cast<Filter*>(data);
    if (!f.contextChecked) {
        // Asked once per filter; a problem found is kept, and the filter is skipped from then on.
        f.contextChecked = true;
        if (!hosting::prepareHostContext(f.contextProblem)) report(f, "OBS's graphics: " + f.contextProblem);
    }
    hosting::Alpha alpha = hosting::Alpha::Premultiplied;
    takeChanges(f, alpha);
    if (!f.contextProblem.empty() || !f.effect) {
        obs_source_skip_video_filter(f.source);
        return;
    }
    std::string error;
    if (f.frame.render(f.source, *f.effect, alpha, error) == FrameResult::Unchanged) {
        // render() has already drawn the source, so nothing is skipped here. With `failed` set,
        // the next frames find no effect and take the skip above.
        f.failed = true;
        releaseEffect(f);
        std::string name;
        {
            // The name is copied under the lock and used after it, because report() locks again.
            std::lock_guard<std::mutex> hold(f.lock);
            name = f.moduleName;
        }
        report(f, name + ": " + error);
    } else {
        std::lock_guard<std::mutex> hold(f.lock);
        f.status.clear();
    }
}

const char* name(void*) { return obs_module_text("FfglEffect"); }

void defaults(obs_data_t* settings) {
    obs_data_set_default_string(settings, kModuleKey, ownEffectPath().c_str());
    obs_data_set_default_string(settings, kFileKey, "");
    obs_data_set_default_double(settings, kBpmKey, kDefaultBpm);
    obs_data_set_default_int(settings, kAlphaKey, 0);
}

bool tapped(obs_properties_t*, obs_property_t*, void* data) {
    Filter& f = *static_cast<Filter*>(data);
    // Nanoseconds to seconds, on the clock ObsFrame passes to the effect, so the phase from a tap
    // matches the picture.
    const double now = double(obs_get_video_frame_time()) * 1e-9;
    double bpm = 0.0;
    {
        std::lock_guard<std::mutex> hold(f.lock);
        // A first tap only starts a count; it takes two before the tempo changes.
        if (!f.taps.tap(now)) return false;
        bpm = f.taps.bpm();
    }
    obs_data_t* settings = obs_source_get_settings(f.source);
    // The tempo goes through the settings, so that it is saved and the slider shows it; update()
    // then works out the phase. The lock is released by now, as update() takes it.
    obs_data_set_double(settings, kBpmKey, bpm);
    obs_source_update(f.source, settings);
    obs_data_release(settings);
    // True has OBS refresh the properties, which moves the tempo slider.
    return true;
}

bool fireEvent(obs_properties_t*, obs_property_t* property, void* data) {
    Filter& f = *static_cast<Filter*>(data);
    const std::string key = obs_property_name(property);
    // The key is looked up among the present widgets, which may have changed since the button was
    // made.
    std::lock_guard<std::mutex> hold(f.lock);
    for (const Widget& w : f.widgets)
        if (w.kind == WidgetKind::Button && w.key == key) f.fired.push_back(w.params[0]);
    return false;
}

void addWidget(obs_properties_t* group, const Widget& w, Filter* f) {
    const char* key = w.key.c_str();
    switch (w.kind) {
        case WidgetKind::Slider:
            obs_properties_add_float_slider(group, key, key, w.min, w.max, w.step);
            break;
        case WidgetKind::IntSlider:
            obs_properties_add_int_slider(group, key, key, int(w.min), int(w.max), 1);
            break;
        case WidgetKind::Check:
            obs_properties_add_bool(group, key, key);
            break;
        case WidgetKind::Button:
            if (f) obs_properties_add_button2(group, key, key, fireEvent, f);
            break;
        case WidgetKind::List: {
            obs_property_t* list =
                obs_properties_add_list(group, key, key, OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
            for (const hosting::OptionElement& e : w.choices)
                obs_property_list_add_string(list, e.name.c_str(), e.name.c_str());
            break;
        }
        case WidgetKind::Colour:
            obs_properties_add_color(group, key, key);
            break;
        case WidgetKind::Text:
            obs_properties_add_text(group, key, key, OBS_TEXT_DEFAULT);
            break;
        case WidgetKind::File:
            obs_properties_add_path(group, key, key, OBS_PATH_FILE, w.fileFilter.c_str(), nullptr);
            break;
    }
}

obs_properties_t* properties(void* data) {
    // Null when OBS asks for the properties with no filter instance: the fixed controls still
    // appear, without the tap button or any parameters.
    Filter* f = static_cast<Filter*>(data);
    std::string path, status;
    std::vector<Widget> widgets;
    if (f) {
        // Copied out, so that the lock is not held during findEffects(), which may wait for child
        // processes.
        std::lock_guard<std::mutex> hold(f->lock);
        path = f->modulePath;
        status = f->status;
        widgets = f->widgets;
    }
    obs_properties_t* props = obs_properties_create();
    obs_property_t* list = obs_properties_add_list(props, kModuleKey, obs_module_text("Module"), OBS_COMBO_TYPE_LIST,
                                                   OBS_COMBO_FORMAT_STRING);
    bool listed = false;
    for (const ModuleChoice& c : findEffects()) {
        obs_property_list_add_string(list, c.label.c_str(), c.path.c_str());
        listed = listed || c.path == path;
    }
    // A saved choice that is no longer found stays visible as what it is.
    if (!listed && !path.empty()) obs_property_list_add_string(list, path.c_str(), path.c_str());
    // The parameters shown follow the module: update() has OBS reload
    // these properties once it has the new one.
    obs_properties_add_path(props, kFileKey, obs_module_text("ModuleFile"), OBS_PATH_FILE,
                            "FFGL modules (*.so);;All files (*.*)", nullptr);
    if (!status.empty()) {
        obs_property_t* info = obs_properties_add_text(props, kStatusKey, status.c_str(), OBS_TEXT_INFO);
        obs_property_text_set_info_type(info, OBS_TEXT_INFO_ERROR);
        obs_property_text_set_info_word_wrap(info, true);
    }
    obs_property_t* alpha = obs_properties_add_list(props, kAlphaKey, obs_module_text("SourceAlpha"),
                                                    OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    obs_property_list_add_int(alpha, obs_module_text("SourceAlpha.Premultiplied"), 0);
    obs_property_list_add_int(alpha, obs_module_text("SourceAlpha.Straight"), 1);
    obs_properties_add_float_slider(props, kBpmKey, obs_module_text("Bpm"), 0.0, TapTempo::kFastest, 0.1);
    if (f) obs_properties_add_button2(props, kTapKey, obs_module_text("Tap"), tapped, f);

    // The module's parameters, in its own groups and order.
    std::map<std::string, obs_properties_t*> groups;
    for (const Widget& w : widgets) {
        const std::string groupName = w.group.empty() ? obs_module_text("Parameters") : w.group;
        // A new name starts as null and its first widget creates the group. Widgets in groups A,
        // B, A give two groups in that order, the third widget joining the first.
        obs_properties_t*& group = groups[groupName];
        if (!group) {
            group = obs_properties_create();
            obs_properties_add_group(props, (kGroupPrefix + groupName).c_str(), groupName.c_str(), OBS_GROUP_NORMAL,
                                     group);
        }
        addWidget(group, w, f);
    }
    return props;
}

obs_source_info makeInfo() {
    obs_source_info info = {};
    info.id = "ffgl_effect_filter";
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = name;
    info.create = create;
    info.destroy = destroy;
    info.update = update;
    info.get_defaults = defaults;
    info.get_properties = properties;
    info.video_render = videoRender;
    return info;
}

}  // namespace

const obs_source_info& filterInfo() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static const obs_source_info info = makeInfo();
    return info;
}

}  // namespace obsffgl
