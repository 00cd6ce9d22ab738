// The GStreamer element as a user runs it: GStreamer's own GL elements,
// headless (egl-device), our plugin found through GST_PLUGIN_PATH, the
// test modules through FFGL_PLUGIN_PATH, a registry of the test's own.
// Pictures go in through appsrc and come out through appsink, so a test
// picks each buffer's time, and are compared with lumivex-render's output
// for the same picture and settings.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/image.h"
#include "media/image_io.h"
#include "support/child_process.h"

namespace {

const std::string kRenderer = LUMIVEX_RENDERER;
const std::string kProbe = std::string(LUMIVEX_TEST_MODULES) + "/ProbeEffect.so";
const std::string kSample = std::string(LUMIVEX_SOURCE_DIR) + "/samples/astronaut.png";

// Made at the first call and kept for the whole process, so the registry and all pictures share
// one folder. mkdtemp writes the final name into pattern, which is why that is a writable array;
// if it fails, the files go straight into /tmp.
std::string scratchFolder() {
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/gstffgl-test-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
    }
    return folder;
}

// Prepares the process once, before the first test runs. The programs that run() starts are meant
// to see the same variables, so gst-inspect-1.0 looks at the same plugin and modules as the
// pipelines here.
class GStreamerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("GST_PLUGIN_PATH", LUMIVEX_GST_PLUGIN_DIR, 1);
        setenv("GST_REGISTRY", (scratchFolder() + "/registry.bin").c_str(), 1);
        setenv("GST_GL_WINDOW", "egl-device", 1);
        setenv("GST_GL_API", "opengl3", 1);
        setenv("FFGL_PLUGIN_PATH", LUMIVEX_TEST_MODULES, 1);
        // Must come after the setenv calls: GStreamer reads the plugin path and the registry's
        // place while it initialises, and later changes to them would go unnoticed.
        gst_init(nullptr, nullptr);
    }
};
// Initialising this global registers the environment before main runs the tests. googletest takes
// ownership and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GStreamerEnvironment);

// A failed read marks the test as failed but doesn't stop it; the caller still gets an image,
// which a later comparison then has to cope with.
media::Image readPng(const std::string& path) {
    media::Image image;
    std::string error;
    EXPECT_TRUE(media::readPicture(path, image, error)) << error;
    return image;
}

// lumivex-render's picture for `args` (after the input and output).
media::Image rendered(const media::Image& input, const std::vector<std::string>& args) {
    // Numbers the files so that no call overwrites another's. Only the second name advances it, so
    // a pair shares its number: in0.png with out0.png, then in1.png with out1.png.
    static int n = 0;
    const std::string in = scratchFolder() + "/in" + std::to_string(n) + ".png";
    const std::string out = scratchFolder() + "/out" + std::to_string(n++) + ".png";
    std::string error;
    EXPECT_TRUE(media::writePng(in, input, error)) << error;
    std::vector<std::string> argv = {kRenderer, "--quiet", in, out};
    argv.insert(argv.end(), args.begin(), args.end());
    programtest::ChildProcess child;
    // The child's error output is captured so that a non-zero exit can be reported with the
    // renderer's own words.
    EXPECT_TRUE(child.start(argv, false, false, error, programtest::ErrorStream::Captured)) << error;
    EXPECT_EQ(child.wait(), 0) << child.errorText();
    return readPng(out);
}

// How far two pictures are apart, counted in single colour or alpha bytes: 10, 20 against 12, 20
// gives largest 2 and channels 1.
struct Difference {
    int largest = 0;
    size_t channels = 0;  // that differ at all
};

Difference compare(const media::Image& a, const media::Image& b) {
    Difference d;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // Pictures of different sizes count as wholly different. The early return also keeps the loop
    // from reading past the end of the shorter one, and 255 fails the limits of 0 or 1 that the
    // tests set.
    if (a.rgba.size() != b.rgba.size()) return {255, a.rgba.size()};
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        const int diff = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        d.largest = std::max(d.largest, diff);
        d.channels += diff != 0;
    }
    return d;
}

// appsrc ! glupload ! ELEMENT ! gldownload ! appsink, RGBA both ends.
class Pipeline {
public:
    // The fixed names in, fx and out are how the three elements are found again after parsing, so
    // the element text passed in must not set a name itself. It may carry properties, as in
    // "ffgl-probe-effect gain=0.5". With sync=false the sink hands over a frame as soon as it is
    // ready; otherwise a buffer stamped 2.5 s would be held until the pipeline's clock got there.
    explicit Pipeline(const std::string& element) {
        GError* error = nullptr;
        const std::string text = "appsrc name=in format=time ! glupload ! " + element +
                                 " name=fx ! gldownload ! video/x-raw,format=RGBA ! appsink name=out sync=false";
        pipeline = gst_parse_launch(text.c_str(), &error);
        EXPECT_TRUE(pipeline) << (error ? error->message : "");
        // gst_parse_launch can return a pipeline and an error together, so the error is freed
        // whether or not there is a pipeline.
        if (error) g_error_free(error);
        if (!pipeline) return;
        // Each lookup returns a reference of its own, which the destructor gives back.
        source = gst_bin_get_by_name(GST_BIN(pipeline), "in");
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        effect = gst_bin_get_by_name(GST_BIN(pipeline), "fx");
        // Only an outright failure counts. The change normally finishes later, since the sink
        // can't complete it until a first buffer arrives, and none has been pushed yet.
        EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE, false);
    }
    ~Pipeline() {
        if (!pipeline) return;
        // Elements have to be in the NULL state before their last reference goes; this also stops
        // the streaming threads and releases what the elements hold.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(source);
        gst_object_unref(sink);
        gst_object_unref(effect);
        gst_object_unref(pipeline);
    }

    // One picture (straight alpha) at `seconds`; the frame that comes out.
    media::Image push(const media::Image& picture, double seconds) {
        // The caps are set anew for each picture, so one pipeline can take pictures of different
        // sizes in turn. A framerate of 0/1 means a variable rate: the time stamps alone say when
        // a picture is shown.
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT,
                                            picture.width, "height", G_TYPE_INT, picture.height, "framerate",
                                            GST_TYPE_FRACTION, 0, 1, nullptr);
        gst_app_src_set_caps(GST_APP_SRC(source), caps);
        gst_caps_unref(caps);
        // The pixels are copied, so the picture needn't outlive the call. The push below takes
        // over the buffer, which is why it is never unreferenced here.
        GstBuffer* buffer = gst_buffer_new_memdup(picture.rgba.data(), picture.rgba.size());
        // Time stamps are whole nanoseconds and the cast truncates, so adding 0.5 rounds to the
        // nearest: 2/30 s is 66666666.67 ns and becomes 66666667.
        GST_BUFFER_PTS(buffer) = GstClockTime(seconds * GST_SECOND + 0.5);
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
        EXPECT_EQ(gst_app_src_push_buffer(GST_APP_SRC(source), buffer), GST_FLOW_OK);
        media::Image frame;
        // Blocks until the frame arrives, for 20 s at most. Null means that time ran out or the
        // stream ended, and the bus usually knows why.
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_SECOND);
        if (!sample) {
            ADD_FAILURE() << "no frame came out: " << busError();
            return frame;
        }
        // The caps, the structure and the buffer all belong to the sample: they are not released
        // singly, and the sample must stay until the pixels are copied.
        GstCaps* outCaps = gst_sample_get_caps(sample);
        const GstStructure* s = gst_caps_get_structure(outCaps, 0);
        gst_structure_get_int(s, "width", &frame.width);
        gst_structure_get_int(s, "height", &frame.height);
        GstMapInfo map;
        GstBuffer* out = gst_sample_get_buffer(sample);
        gst_buffer_map(out, &map, GST_MAP_READ);
        // Takes no more than width * height * 4 bytes, so spare bytes at the end of the mapping
        // don't make the size differ in compare(): 96x64 gives 24576. The copy has to be made
        // before the unmap.
        frame.rgba.assign(map.data, map.data + std::min(map.size, size_t(frame.width) * frame.height * 4));
        gst_buffer_unmap(out, &map);
        gst_sample_unref(sample);
        return frame;
    }

    // The first error on the bus, "" when there is none.
    std::string busError() {
        GstBus* bus = gst_element_get_bus(pipeline);
        std::string text;
        // Runs until the bus has no error left, keeping the first because later ones are often
        // only its consequences. Popping also discards the other messages on the way, so a second
        // call reports only what was posted since.
        while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            GError* e = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(m, &e, &debug);
            if (text.empty()) text = std::string(e->message) + " | " + (debug ? debug : "");
            g_error_free(e);
            g_free(debug);
            gst_message_unref(m);
        }
        gst_object_unref(bus);
        return text;
    }

    // These stay null when parsing fails, and the destructor then has nothing to release. Tests
    // use them directly to change state, set properties or read the bus.
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* sink = nullptr;
    GstElement* effect = nullptr;
};

media::Image sample(int width, int height) {
    return media::resizeImage(readPng(kSample), width, height);
}

// A picture with every level of alpha, to see straight alpha kept.
media::Image withAlpha(media::Image picture) {
    // Alpha rises from 0 at the left edge to 255 at the right: at width 96, column 48 gets 48 *
    // 255 / 95 = 128. The picture must be at least two pixels wide, or the divisor is zero.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.pixel(x, y)[3] = uint8_t((x * 255) / (picture.width - 1));
    return picture;
}

// Returns what the program printed, errors mixed in. The exit status isn't checked; a program that
// failed shows up through the text the caller looks for.
std::string run(const std::vector<std::string>& argv) {
    programtest::ChildProcess child;
    std::string error;
    EXPECT_TRUE(child.start(argv, false, true, error, programtest::ErrorStream::IntoOutput)) << error;
    // Read to the end before waiting: a child with more to print than the pipe holds would
    // otherwise never exit.
    const std::string out = child.readAll();
    child.wait();
    return out;
}

TEST(GStreamerElement, InspectShowsEveryParameterOfEachEffectAndNoOtherModule) {
    // The expected strings are matched exactly as gst-inspect-1.0 lays them out, column padding
    // included. A failure prints the whole output to compare with.
    const std::string ours = run({"gst-inspect-1.0", "ffgl-vando-lumivex"});
    for (const char* expected :
         {"light-angle", "light-height", "amount", "intensity", "softness", "ambient", "speed", "flash-on-beat",
          "colors", "key-color-red", "key-color-green", "key-color-blue", "fill-color-red", "fill-color-green",
          "fill-color-blue", "saturation", "contrast", "vignette", "glow", "depth", "bpm", "bar-phase",
          "(2): golden-hour      - Golden Hour", "(23):", "Default: 0, \"split-lighting\"",
          "Range:            -180 -             180 Default:               0", "controllable"})
        EXPECT_NE(ours.find(expected), std::string::npos) << expected << "\n" << ours;
    const std::string probe = run({"gst-inspect-1.0", "ffgl-probe-effect"});
    for (const char* expected : {"gain", "Integer. Range: 1 - 16 Default: 8", "invert", "flash", "red-bar",
                                 "tint-red", "caption", "Default: \"hello\"", "mask-file"})
        EXPECT_NE(probe.find(expected), std::string::npos) << expected << "\n" << probe;
    // A source and a library that is no module get no element.
    const std::string all = run({"gst-inspect-1.0", "ffgl"});
    EXPECT_NE(all.find("ffgl-vando-lumivex"), std::string::npos) << all;
    EXPECT_NE(all.find("ffgl-probe-effect"), std::string::npos) << all;
    EXPECT_EQ(all.find("probe-source"), std::string::npos) << all;
    EXPECT_EQ(all.find("not-an-effect"), std::string::npos) << all;
}

// The element's frame against the renderer's for one picture and one set
// of settings. Allowed: one level, for a GPU whose conversion to 8 bits
// rounds a hair otherwise; llvmpipe gives the same bytes (0).
TEST(GStreamerElement, FramesEqualTheRenderersForTheSameSettings) {
    // The same settings written twice: as GStreamer properties in element and as the renderer's
    // options in renderArgs. Both have to be changed together, or the pictures differ for no fault
    // of the element.
    struct Case {
        const char* name;
        media::Image picture;
        std::string element;
        std::vector<std::string> renderArgs;
    } cases[] = {
        {"golden hour", sample(160, 96), "ffgl-vando-lumivex look=golden-hour", {"--look", "Golden Hour"}},
        {"look by number, custom colours", sample(96, 64),
         "ffgl-vando-lumivex look=9 colors=custom key-color-red=0.2 key-color-green=0.9 key-color-blue=0.4 "
         "light-angle=45",
         {"--look", "9", "--set", "Colors=Custom", "--set", "Key Color=0.2,0.9,0.4", "--set", "Light Angle=45"}},
        {"straight alpha in and out", withAlpha(sample(96, 64)), "ffgl-vando-lumivex look=rim-light",
         {"--look", "Rim Light"}},
        {"another module, values of every kind",
         sample(64, 48),
         "ffgl-probe-effect gain=0.5 steps=16 invert=true pattern=red-bar tint-red=0.5 tint-green=1 tint-blue=0.25 "
         "caption=hi",
         {"--plugin", kProbe, "--set", "Gain=0.5", "--set", "Steps=16", "--set", "Invert=on", "--set",
          "Pattern=Red Bar", "--set", "Tint=0.5,1,0.25", "--set", "Caption=hi"}},
    };
    for (Case& c : cases) {
        // A pipeline for each case, so that no setting or earlier frame carries over to the next.
        Pipeline p(c.element);
        const media::Image frame = p.push(c.picture, 0.0);
        const Difference d = compare(frame, rendered(c.picture, c.renderArgs));
        EXPECT_LE(d.largest, 1) << c.name << ": " << d.channels << " channels differ";
        // Printed for passing cases as well, so the log tells an exact match from one that used up
        // the allowed level.
        std::printf("[ %s ] largest difference %d, %zu channels differ\n", c.name, d.largest, d.channels);
    }
}

// Buffers at 0, 1 and 2.5 s show the look at those times, as the
// renderer's --time does, and so does one at 0.5 s after them; the probe
// shows the host's time.
TEST(GStreamerElement, EachBufferShowsTheLookAtItsRunningTime) {
    const media::Image picture = sample(96, 64);
    struct Case {
        std::string element;
        std::vector<std::string> args;
    } cases[] = {{"ffgl-vando-lumivex look=underwater", {"--look", "Underwater"}},
                 {"ffgl-probe-effect", {"--plugin", kProbe}}};
    for (const Case& c : cases) {
        // One pipeline takes all four times, so its instance carries its state from buffer to
        // buffer, while the renderer starts afresh for each. Equal pictures therefore mean that a
        // frame depends on its time and not on the frames before it.
        Pipeline p(c.element);
        // 0.5 s after 2.5 s: time went back (a seek back), the look follows.
        for (double t : {0.0, 1.0, 2.5, 0.5}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--time", std::to_string(t)});
            const Difference d = compare(p.push(picture, t), rendered(picture, args));
            EXPECT_LE(d.largest, 1) << c.element << " at " << t << " s: " << d.channels << " channels differ";
            std::printf("[ %s at %.1f s ] largest difference %d\n", c.element.c_str(), t, d.largest);
        }
    }
}

// Runs one pipeline through a restart, a change of properties and a change of size, in that order;
// each push returns its frame before the next change, so it is clear which buffer a change applies
// to.
TEST(GStreamerElement, APropertyChangedMidStreamAndANewSizeTakeEffectAtTheNextBuffer) {
    Pipeline p("ffgl-vando-lumivex amount=0");
    // Stopped and started again: a new instance in a new context, the same frames.
    gst_element_set_state(p.pipeline, GST_STATE_NULL);
    gst_element_set_state(p.pipeline, GST_STATE_PLAYING);
    const media::Image small = sample(96, 64), large = sample(128, 80);
    // Amount 0: the picture as it came.
    EXPECT_EQ(compare(p.push(small, 0.0), small).largest, 0);
    // Written 1.0 because the call is variadic: an integer 1 would not be converted to the
    // floating-point value the property expects.
    g_object_set(p.effect, "amount", 1.0, nullptr);
    // Sets the look from its text name, as the pipeline description does, which spares the test
    // the enum's number.
    gst_util_set_object_arg(G_OBJECT(p.effect), "look", "golden-hour");
    EXPECT_LE(compare(p.push(small, 1.0 / 30), rendered(small, {"--look", "Golden Hour"})).largest, 1);
    const media::Image resized = p.push(large, 2.0 / 30);
    EXPECT_EQ(resized.width, 128);
    EXPECT_LE(compare(resized, rendered(large, {"--look", "Golden Hour"})).largest, 1);
    // Also catches an error that was posted although frames kept coming.
    EXPECT_EQ(p.busError(), "");
}

// A controller animates a property by stream time: Amount 0 at 0 s, 1 at 1 s.
TEST(GStreamerElement, AControllerAnimatesAPropertyAtEachBuffersTime) {
    Pipeline p("ffgl-vando-lumivex look=golden-hour");
    GstControlSource* source = gst_interpolation_control_source_new();
    // Linear interpolation is what makes the middle buffer a real test: at 0.5 s, between the two
    // points set below, Amount has to be 0.5.
    g_object_set(source, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
    GstTimedValueControlSource* timed = GST_TIMED_VALUE_CONTROL_SOURCE(source);
    // A direct binding takes the property's own units.
    gst_timed_value_control_source_set(timed, 0, 0.0);
    gst_timed_value_control_source_set(timed, GST_SECOND, 1.0);
    // The effect takes over the binding, and the binding keeps its own reference to the control
    // source. The test's reference is still its own to drop at the end.
    gst_object_add_control_binding(GST_OBJECT(p.effect),
                                   gst_direct_control_binding_new_absolute(GST_OBJECT(p.effect), "amount", source));
    const media::Image picture = sample(96, 64);
    for (double t : {0.0, 0.5, 1.0}) {
        // t serves as both the time and the Amount, because the line runs from 0 at 0 s to 1 at 1
        // s.
        const Difference d = compare(p.push(picture, t), rendered(picture, {"--look", "Golden Hour", "--set",
                                                                             "Amount=" + std::to_string(t), "--time",
                                                                             std::to_string(t)}));
        EXPECT_LE(d.largest, 1) << "at " << t << " s: " << d.channels << " channels differ";
    }
    gst_object_unref(source);
}

// A module that fails a frame stops the stream with one error that says
// what the module logged; it is never shown as a black picture.
TEST(GStreamerElement, AFrameTheModuleFailsIsOneErrorWithTheModulesWords) {
    // The caption is how the probe is told to fail. Buffers are pushed by hand here, since
    // Pipeline::push would count the missing frame as a test failure.
    Pipeline p("ffgl-probe-effect caption=fail");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT, 32,
                                        "height", G_TYPE_INT, 32, "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
    gst_app_src_set_caps(GST_APP_SRC(p.source), caps);
    gst_caps_unref(caps);
    // Three buffers, so that an error repeated for every frame would be counted more than once.
    // The push results are ignored: once the stream has stopped, a later push may rightly be
    // refused.
    for (int i = 0; i < 3; ++i) {
        // The memory is left unfilled, as no picture is compared.
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 32 * 32 * 4, nullptr);
        GST_BUFFER_PTS(buffer) = GstClockTime(i) * GST_SECOND / 30;
        gst_app_src_push_buffer(GST_APP_SRC(p.source), buffer);
    }
    EXPECT_EQ(gst_app_sink_try_pull_sample(GST_APP_SINK(p.sink), 2 * GST_SECOND), nullptr);
    GstBus* bus = gst_element_get_bus(p.pipeline);
    int errors = 0;
    std::string text;
    // Each turn waits up to half a second for another error, so one posted late is still counted;
    // the loop ends at the first wait that brings none.
    while (GstMessage* m = gst_bus_timed_pop_filtered(bus, GST_SECOND / 2, GST_MESSAGE_ERROR)) {
        GError* e = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(m, &e, &debug);
        // Other elements, such as the source, post an error of their own when the flow breaks.
        // Only the effect's are counted.
        if (GST_MESSAGE_SRC(m) == GST_OBJECT(p.effect)) {
            ++errors;
            text = std::string(e->message) + " " + (debug ? debug : "");
        }
        g_error_free(e);
        g_free(debug);
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    EXPECT_EQ(errors, 1) << text;
    EXPECT_NE(text.find("could not draw a frame"), std::string::npos) << text;
    EXPECT_NE(text.find("this frame fails, as its caption asks"), std::string::npos) << text;
}

TEST(GStreamerElement, AContextThatCannotRunModulesFailsWithWhatToSet) {
    // Takes effect although GStreamer is already initialised, because the variable is read when a
    // GL context is made and this pipeline makes a new one.
    setenv("GST_GL_API", "gles2", 1);
    GError* error = nullptr;
    // A single test picture is enough: if the context were accepted after all, the stream would
    // soon end by itself instead of running on.
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc num-buffers=1 ! glupload ! ffgl-vando-lumivex ! fakesink", &error);
    ASSERT_TRUE(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits for an error or the end of the stream, whichever comes first. An end leaves text
    // empty, so the last check fails at once and not after 20 s. The cast is needed because
    // combining two enum values gives an integer in C++.
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    ASSERT_TRUE(m);
    std::string text;
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
        GError* e = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(m, &e, &debug);
        text = std::string(e->message) + " " + (debug ? debug : "");
        g_error_free(e);
        g_free(debug);
    }
    gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    // The variable belongs to the whole process, so it is put back for the tests that run after
    // this one.
    setenv("GST_GL_API", "opengl3", 1);
    EXPECT_NE(text.find("GST_GL_API=opengl3"), std::string::npos) << text;
}

}  // namespace
