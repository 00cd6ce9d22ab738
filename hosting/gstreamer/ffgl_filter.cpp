/*
 * Turns a module description into a GStreamer element type and runs the module's effect inside it.
 * registerElement makes one ModuleClass per module and hands it to classInit, which builds the
 * properties from its plans; instanceInit then gives the element a State with the default values.
 * Property writes go into State under its lock and on to the effect if there is one. glStart makes
 * the effect and replays the kept values, beforeTransform sets the time of the buffer,
 * filterTexture draws it, and glStop frees the effect.
 */
#include "ffgl_filter.h"

#include <gst/gl/gl.h>

#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "hosting/core/hosted_effect.h"
#include "property_plan.h"

GST_DEBUG_CATEGORY_EXTERN(gst_ffgl_debug);
#define GST_CAT_DEFAULT gst_ffgl_debug

namespace gstffgl {
namespace {

// What the class of one module's element holds.
struct ModuleClass {
    hosting::ModuleDescription module;
    // Property ids follow this order from 1: plans[i] has id i + 1, and the beat's two come after.
    // With 3 plans, bpm is 4 and bar-phase is 5.
    std::vector<PropertyPlan> plans;
    guint bpmProperty = 0, barPhaseProperty = 0;
};

// A property's current value, whatever its kind.
struct Value {
    // Bool is kept as 1 or 0 and Enum as the element's position in the option list; String uses
    // only the text.
    double number = 0.0;
    std::string text;
};

// What an element instance holds besides GStreamer's part. Made in
// instance_init (which gst-inspect calls just to describe the element:
// nothing heavy), the effect only on the GL thread.
struct State {
    std::mutex lock;  // values and beat, set from any thread
    std::vector<Value> values;
    double bpm = 120.0, barPhase = 0.0;
    hosting::HostedEffect* effect = nullptr;  // GL thread only
    // Written by beforeTransform ahead of the buffer's transform, read by drawIntoTarget.
    int64_t streamNs = 0;
    int64_t framesWithoutTime = 0;
    bool failed = false;  // an error was posted; the stream has stopped
};

// GObject allocates this as plain zeroed memory and casts between it and its parent type, so the
// parent must come first and the C++ members sit behind a pointer, made in instanceInit and
// deleted in finalize.
struct FfglFilter {
    GstGLFilter parent;
    State* state;
};

// The parent comes first here too. classInit fills in data, which the elements of one module's
// type share.
struct FfglFilterClass {
    GstGLFilterClass parent;
    ModuleClass* data;
};

GstElementClass* parentClass = nullptr;  // GstGLFilter's, the same for every module's type

ModuleClass* classOf(gpointer object) {
    return reinterpret_cast<FfglFilterClass*>(G_OBJECT_GET_CLASS(object))->data;
}
State* stateOf(gpointer object) { return reinterpret_cast<FfglFilter*>(object)->state; }

// The FFGL setting a property's value stands for.
hosting::ParamSetting settingOf(const ModuleClass& c, const PropertyPlan& plan, const Value& v) {
    hosting::ParamSetting s;
    s.index = plan.param;
    switch (plan.kind) {
        case PropertyKind::String:
            s.isText = true;
            s.text = v.text;
            break;
        case PropertyKind::Enum: {
            // The host sees positions, the module its own element values: with elements worth 0,
            // 0.5 and 1, position 1 sends 0.5. A position past the list sends 0. plan.param also
            // serves as the position in params, so a parameter's index and its place in the
            // catalog must agree.
            const auto& elements = c.module.params[plan.param].elements;
            const size_t at = size_t(v.number);
            s.value = at < elements.size() ? elements[at].value : 0.0f;
            break;
        }
        default:
            s.value = float(v.number);
            break;
    }
    return s;
}

// Keeps the value first, then passes it to the effect if glStart has made one; otherwise the kept
// value waits for glStart to replay it. The lock covers both steps, so glStart cannot slip in
// between and miss a write.
void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    ModuleClass* c = classOf(object);
    State* s = stateOf(object);
    std::lock_guard<std::mutex> hold(s->lock);
    if (id == c->bpmProperty) {
        s->bpm = g_value_get_double(value);
        // The effect takes tempo and phase in one call, so a change of one sends the kept other
        // along.
        if (s->effect) s->effect->setBeat(s->bpm, s->barPhase);
        return;
    }
    if (id == c->barPhaseProperty) {
        s->barPhase = g_value_get_double(value);
        if (s->effect) s->effect->setBeat(s->bpm, s->barPhase);
        return;
    }
    // GObject's property ids start at 1, so 0 is invalid and id - 1 is the index into both plans
    // and values.
    if (id == 0 || id > c->plans.size()) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    const PropertyPlan& plan = c->plans[id - 1];
    Value& v = s->values[id - 1];
    switch (plan.kind) {
        case PropertyKind::Double: v.number = g_value_get_double(value); break;
        case PropertyKind::Int: v.number = g_value_get_int(value); break;
        case PropertyKind::Bool: v.number = g_value_get_boolean(value) ? 1.0 : 0.0; break;
        case PropertyKind::Enum: v.number = g_value_get_enum(value); break;
        case PropertyKind::String: {
            const gchar* t = g_value_get_string(value);
            // A string property may be set to NULL, which std::string cannot be assigned from, so
            // it is kept as empty text.
            v.text = t ? t : "";
            break;
        }
    }
    if (s->effect) s->effect->set(settingOf(*c, plan, v));
}

// Answers from the kept values without asking the effect, so it works before glStart and after
// glStop as well.
void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    ModuleClass* c = classOf(object);
    State* s = stateOf(object);
    std::lock_guard<std::mutex> hold(s->lock);
    if (id == c->bpmProperty) return g_value_set_double(value, s->bpm);
    if (id == c->barPhaseProperty) return g_value_set_double(value, s->barPhase);
    if (id == 0 || id > c->plans.size()) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    const Value& v = s->values[id - 1];
    switch (c->plans[id - 1].kind) {
        case PropertyKind::Double: g_value_set_double(value, v.number); break;
        case PropertyKind::Int: g_value_set_int(value, int(v.number)); break;
        case PropertyKind::Bool: g_value_set_boolean(value, v.number > 0.5); break;
        case PropertyKind::Enum: g_value_set_enum(value, int(v.number)); break;
        case PropertyKind::String: g_value_set_string(value, v.text.c_str()); break;
    }
}

// Chaining up comes last, since the base finalize ends the object whose State is still read here.
void finalize(GObject* object) {
    // The effect went in gl_stop, with its context current.
    delete stateOf(object);
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

// Runs after classInit, so the plans are ready. It pushes one value per plan in plan order, which
// lets setProperty, getProperty and glStart use the same index for both lists.
void instanceInit(GTypeInstance* instance, gpointer klass) {
    ModuleClass* c = reinterpret_cast<FfglFilterClass*>(klass)->data;
    State* s = new State();
    for (const PropertyPlan& plan : c->plans) {
        Value v;
        v.number = plan.defaultValue;
        v.text = plan.defaultText;
        s->values.push_back(v);
    }
    reinterpret_cast<FfglFilter*>(instance)->state = s;
}

// The macro takes printf arguments in parentheses. Both texts go through "%s", so a percent sign
// in a module's name or message is not read as a format.
void postError(GstGLBaseFilter* base, const std::string& what, const std::string& detail) {
    GST_ELEMENT_ERROR(base, LIBRARY, FAILED, ("%s", what.c_str()), ("%s", detail.c_str()));
}

// Refuses an unusable context before the module is opened, then opens the module and makes the
// effect. These refusals post an error and return FALSE with no effect made.
gboolean glStart(GstGLBaseFilter* base) {
    ModuleClass* c = classOf(base);
    State* s = stateOf(base);
    GstGLContext* context = base->context;
    const GstGLAPI api = gst_gl_context_get_gl_api(context);
    gint major = 0, minor = 0;
    gst_gl_context_get_gl_version(context, &major, &minor);
    // GLES is refused whatever its version, and so is desktop GL below 4.1: 3.3 fails on the major
    // number, 4.0 on the minor, while 4.1 and 4.6 pass.
    if (!(api & (GST_GL_API_OPENGL | GST_GL_API_OPENGL3)) || major < 4 || (major == 4 && minor < 1)) {
        gchar* apiName = gst_gl_api_to_string(api);
        const std::string detail = std::string("GStreamer's GL context is ") + apiName + " " +
                                   std::to_string(major) + "." + std::to_string(minor) +
                                   "; FFGL effects need desktop OpenGL 4.1 or later. Set GST_GL_API=opengl3 (and, "
                                   "with no display, GST_GL_WINDOW=egl-device)";
        g_free(apiName);
        postError(base, c->module.name + " cannot run in this GL context", detail);
        return FALSE;
    }
    std::string error;
    if (!hosting::prepareHostContext(error)) {
        postError(base, c->module.name + " cannot run in this GL context", error);
        return FALSE;
    }
    std::shared_ptr<hosting::HostedModule> module = hosting::openSharedModule(c->module.path, error);
    if (!module) {
        postError(base, "cannot load the FFGL module " + c->module.path, error);
        return FALSE;
    }
    // One lock spans making and filling the effect: a property set meanwhile is either among the
    // values replayed here or reaches the finished effect afterwards.
    std::lock_guard<std::mutex> hold(s->lock);
    s->effect = new hosting::HostedEffect(std::move(module));
    for (size_t i = 0; i < c->plans.size(); ++i) s->effect->set(settingOf(*c, c->plans[i], s->values[i]));
    s->effect->setBeat(s->bpm, s->barPhase);
    // A restart clears an earlier drawing error, so filterTexture lets frames through again.
    s->failed = false;
    return GST_GL_BASE_FILTER_CLASS(parentClass)->gl_start(base);
}

void glStop(GstGLBaseFilter* base) {
    State* s = stateOf(base);
    if (s->effect) {
        // releaseGL needs the effect's context current, so it runs here and before the delete.
        // With effect null, filterTexture refuses frames and property writes are only kept, until
        // glStart makes a new effect.
        s->effect->releaseGL();
        delete s->effect;
        s->effect = nullptr;
    }
    GST_GL_BASE_FILTER_CLASS(parentClass)->gl_stop(base);
}

struct DrawCall {
    FfglFilter* self;
    // Starts false, so filterTexture reports failure when the callback is not reached at all.
    bool ok = false;
};

// gst_gl_filter_render_to_target calls this for filterTexture. It returns TRUE even when drawing
// failed; the outcome goes back through call->ok.
gboolean drawIntoTarget(GstGLFilter* filter, GstGLMemory* in, gpointer data) {
    DrawCall* call = static_cast<DrawCall*>(data);
    State* s = call->self->state;
    // GStreamer has bound its framebuffer, with the output attached, for this call.
    const guint target = gst_gl_framebuffer_get_id(filter->fbo);
    // Input and output formats carry separate alpha flags, so the two are read one by one and may
    // differ.
    const bool inPremultiplied = GST_VIDEO_INFO_FLAG_IS_SET(&filter->in_info, GST_VIDEO_FLAG_PREMULTIPLIED_ALPHA);
    const bool outPremultiplied = GST_VIDEO_INFO_FLAG_IS_SET(&filter->out_info, GST_VIDEO_FLAG_PREMULTIPLIED_ALPHA);
    hosting::HostPicture picture;
    picture.texture = gst_gl_memory_get_texture_id(in);
    picture.width = GST_VIDEO_INFO_WIDTH(&filter->in_info);
    picture.height = GST_VIDEO_INFO_HEIGHT(&filter->in_info);
    picture.alpha = inPremultiplied ? hosting::Alpha::Premultiplied : hosting::Alpha::Straight;
    hosting::HostTarget out;
    out.fbo = FFUInt32(target);
    out.width = GST_VIDEO_INFO_WIDTH(&filter->out_info);
    out.height = GST_VIDEO_INFO_HEIGHT(&filter->out_info);
    out.alpha = outPremultiplied ? hosting::Alpha::Premultiplied : hosting::Alpha::Straight;
    std::string error;
    call->ok = s->effect->draw(picture, out, s->streamNs, error);
    if (!call->ok) {
        postError(GST_GL_BASE_FILTER(filter), classOf(filter)->module.name + " could not draw a frame", error);
        // Keeps the error to one message instead of one per frame: filterTexture turns later
        // frames away before they reach the effect.
        s->failed = true;
    }
    return TRUE;
}

gboolean filterTexture(GstGLFilter* filter, GstGLMemory* in, GstGLMemory* out) {
    FfglFilter* self = reinterpret_cast<FfglFilter*>(filter);
    if (!self->state->effect || self->state->failed) return FALSE;
    DrawCall call{self};
    gst_gl_filter_render_to_target(filter, in, out, &drawIntoTarget, &call);
    return call.ok ? TRUE : FALSE;
}

// Each buffer is drawn at its running time; controlled properties take
// their value at its stream time first.
void beforeTransform(GstBaseTransform* trans, GstBuffer* buffer) {
    State* s = stateOf(trans);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    // Running time counts playback, stream time is the position in the media. After a flushing
    // seek to 5 s at normal speed, a buffer stamped 7 s has running time 2 s and stream time 7 s:
    // the effect moves by the first, the controllers by the second.
    const GstClockTime running =
        GST_CLOCK_TIME_IS_VALID(pts) ? gst_segment_to_running_time(&trans->segment, GST_FORMAT_TIME, pts)
                                     : GST_CLOCK_TIME_NONE;
    // A timestamp outside the segment gives no running time either, so such a buffer also takes
    // the frame clock. That clock multiplies before it divides, so rounding does not add up: frame
    // 1 is at 33333333 ns, frame 30 at exactly 1 s.
    if (GST_CLOCK_TIME_IS_VALID(running)) {
        s->streamNs = int64_t(running);
    } else {
        // No time on the buffer: a 30 fps clock of frames.
        s->streamNs = s->framesWithoutTime++ * GST_SECOND / 30;
    }
    const GstClockTime streamTime =
        GST_CLOCK_TIME_IS_VALID(pts) ? gst_segment_to_stream_time(&trans->segment, GST_FORMAT_TIME, pts) : pts;
    // This sets controlled properties through setProperty, which takes the State's lock, so the
    // lock must not be held here: a std::mutex cannot be taken twice by one thread.
    if (GST_CLOCK_TIME_IS_VALID(streamTime)) gst_object_sync_values(GST_OBJECT(trans), streamTime);
}

GParamSpec* specOf(const PropertyPlan& plan, GType enumType) {
    // The texts live as long as the class (its plans are never freed).
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    const auto animated = GParamFlags(flags | GST_PARAM_CONTROLLABLE);
    // Enum and String leave out the controllable flag, so only numbers and switches can be
    // animated. A default must lie within its range, which numberPlan's clamp sees to.
    switch (plan.kind) {
        case PropertyKind::Double:
            return g_param_spec_double(plan.name.c_str(), plan.label.c_str(), plan.blurb.c_str(), plan.min, plan.max,
                                       plan.defaultValue, animated);
        case PropertyKind::Int:
            return g_param_spec_int(plan.name.c_str(), plan.label.c_str(), plan.blurb.c_str(), int(plan.min),
                                    int(plan.max), int(plan.defaultValue), animated);
        case PropertyKind::Bool:
            return g_param_spec_boolean(plan.name.c_str(), plan.label.c_str(), plan.blurb.c_str(),
                                        plan.defaultValue > 0.5, animated);
        case PropertyKind::Enum:
            return g_param_spec_enum(plan.name.c_str(), plan.label.c_str(), plan.blurb.c_str(), enumType,
                                     int(plan.defaultValue), flags);
        case PropertyKind::String:
            return g_param_spec_string(plan.name.c_str(), plan.label.c_str(), plan.blurb.c_str(),
                                       plan.defaultText.c_str(), flags);
    }
    return nullptr;
}

// "vando-lumivex" -> "VandoLumivex": GType names in GStreamer's style.
std::string camelCase(const std::string& hyphenated) {
    std::string out;
    bool upper = true;
    for (char ch : hyphenated) {
        // A hyphen is dropped and raises the character after it. A digit has no upper case and
        // stays as it is: "p-3d" becomes "P3d".
        if (ch == '-') {
            upper = true;
            continue;
        }
        out += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
        upper = false;
    }
    return out;
}

// One GEnum per option parameter, its values the element positions:
// "GstFfglVandoLumivexLook".
GType enumTypeFor(const ModuleClass& c, const PropertyPlan& plan) {
    const std::string cName = "GstFfgl" + camelCase(propertyName(c.module.name)) + camelCase(plan.name);
    // A type name can be registered only once in a process, so an enum made earlier is used again.
    if (const GType known = g_type_from_name(cName.c_str())) return known;
    // One entry more than there are choices, left zeroed by g_new0: GObject finds the end of the
    // list by it.
    GEnumValue* values = g_new0(GEnumValue, plan.choices.size() + 1);  // kept as long as the type
    for (size_t i = 0; i < plan.choices.size(); ++i) {
        values[i].value = plan.choices[i].value;
        values[i].value_name = g_strdup(plan.choices[i].name.c_str());
        values[i].value_nick = g_strdup(plan.choices[i].nick.c_str());
    }
    return g_enum_register_static(g_strdup(cName.c_str()), values);
}

void classInit(gpointer klass, gpointer data) {
    ModuleClass* c = static_cast<ModuleClass*>(data);
    reinterpret_cast<FfglFilterClass*>(klass)->data = c;
    parentClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    // The accessors must be in place before the first install, because GObject refuses a readable
    // or writable property on a class that lacks them.
    objectClass->set_property = &setProperty;
    objectClass->get_property = &getProperty;
    objectClass->finalize = &finalize;
    guint id = 1;
    for (const PropertyPlan& plan : c->plans) {
        const GType enumType = plan.kind == PropertyKind::Enum ? enumTypeFor(*c, plan) : G_TYPE_NONE;
        g_object_class_install_property(objectClass, id++, specOf(plan, enumType));
    }
    const auto animated = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE);
    // The beat's ids come after the plans' and so exceed plans.size(); setProperty and getProperty
    // therefore compare them before their range check.
    c->bpmProperty = id++;
    g_object_class_install_property(
        objectClass, c->bpmProperty,
        g_param_spec_double("bpm", "BPM", "Tempo of the beat the module is given (0: none)", 0.0, 999.0, 120.0,
                            animated));
    // The defaults of the two beat properties repeat State's initial 120 and 0. GObject does not
    // write a spec's default into a new element by itself, so change both places together.
    c->barPhaseProperty = id++;
    g_object_class_install_property(
        objectClass, c->barPhaseProperty,
        g_param_spec_double("bar-phase", "Bar phase",
                            "Where in its bar of four beats the music is at running time 0; the bar then "
                            "advances with the stream",
                            0.0, 1.0, 0.0, animated));

    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    const std::string longName = c->module.name + " (FFGL)";
    const std::string description =
        c->module.description.empty() ? "The FFGL effect " + c->module.name : c->module.description;
    const std::string author = c->module.about.empty() ? "the module's author" : c->module.about;
    gst_element_class_set_metadata(elementClass, g_strdup(longName.c_str()), "Filter/Effect/Video",
                                   g_strdup(description.c_str()), g_strdup(author.c_str()));
    gst_gl_filter_add_rgba_pad_templates(GST_GL_FILTER_CLASS(klass));

    GstGLBaseFilterClass* baseClass = GST_GL_BASE_FILTER_CLASS(klass);
    // Checked in gl_start, to say in one message what to set.
    baseClass->supported_gl_api = GstGLAPI(GST_GL_API_OPENGL | GST_GL_API_OPENGL3 | GST_GL_API_GLES2);
    baseClass->gl_start = &glStart;
    baseClass->gl_stop = &glStop;
    GST_GL_FILTER_CLASS(klass)->filter_texture = &filterTexture;
    GST_BASE_TRANSFORM_CLASS(klass)->before_transform = &beforeTransform;
}

}  // namespace

bool registerElement(GstPlugin* plugin, const hosting::ModuleDescription& module, std::string& why) {
    const std::string element = elementName(module.name);
    const std::string typeName = "GstFfgl" + camelCase(propertyName(module.name));
    // "Vando Lumivex" and "vando_lumivex" both become GstFfglVandoLumivex, so the second is
    // refused here, before its class data is made.
    if (g_type_from_name(typeName.c_str())) {
        why = "another module has the name \"" + module.name + "\"";
        return false;
    }
    ModuleClass* data = new ModuleClass();  // the class's for as long as the process runs
    data->module = module;
    // The plans must be filled in before the type is registered, since classInit and instanceInit
    // read them.
    data->plans = planProperties(module.params);
    GTypeInfo info{};
    info.class_size = sizeof(FfglFilterClass);
    info.class_init = &classInit;
    info.class_data = data;
    info.instance_size = sizeof(FfglFilter);
    info.instance_init = &instanceInit;
    const GType type = g_type_register_static(GST_TYPE_GL_FILTER, typeName.c_str(), &info, GTypeFlags(0));
    if (!gst_element_register(plugin, element.c_str(), GST_RANK_NONE, type)) {
        why = "GStreamer refused the element " + element;
        return false;
    }
    return true;
}

}  // namespace gstffgl
