// The frei0r module called in-process as hosts call it: metadata-only
// instances, values of every kind, a host thread with its own EGL context
// current, several instances on several threads, and one instance called
// from many threads at once (MLT's slices). Also built with ASan.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ffgl_host/gl_context.h"
#include "frei0r/frei0r_library.h"

// Counts calls to eglCreateContext in the whole process, failed ones included, because the counter
// goes up before the real function is called.
extern "C" int eglContextsMade();

using frei0rtest::Frei0rLibrary;

namespace {

constexpr unsigned kWidth = 64, kHeight = 48;

// Loaded once, on first use, and shared by the tests. ADD_FAILURE is used because the ASSERT
// macros return without a value, which a lambda returning a library cannot do.
const Frei0rLibrary& lumivex() {
    static Frei0rLibrary library = [] {
        Frei0rLibrary l;
        std::string error;
        if (!l.open(FREI0R_LUMIVEX, error)) ADD_FAILURE() << error;
        return l;
    }();
    return library;
}

// A picture with shapes and a soft alpha edge, rows top first.
std::vector<uint32_t> testPicture() {
    std::vector<uint32_t> p(kWidth * kHeight);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            // At 64 x 48, red ends at 252 and green at 235, and blue is 20 or 220, so no channel
            // spills into the next byte when packed. A width above 64 would break that for red.
            const uint32_t r = x * 4, g = y * 5, b = ((x / 8 + y / 8) % 2) * 200 + 20;
            const uint32_t a = x < 8 ? x * 32 : 255;
            p[y * kWidth + x] = r | g << 8 | b << 16 | a << 24;
        }
    return p;
}

// Sized in advance, because update() writes through a bare pointer to the pixels.
struct Frame {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
};

// One instance's frame of `look` at time 0 on the calling thread.
Frame drawOnce(const Frei0rLibrary& l, const char* look, double angle) {
    // A new instance for each call, so the frame depends on the arguments alone and can serve as a
    // reference. The angle is in frei0r's 0 .. 1: 0.25 stands for -90 degrees.
    f0r_instance_t instance = l.construct(kWidth, kHeight);
    l.setText(instance, "Look", look);
    l.setDouble(instance, "Light Angle", angle);
    const std::vector<uint32_t> in = testPicture();
    Frame out;
    l.update(instance, 0.0, in.data(), out.pixels.data());
    l.destruct(instance);
    return out;
}

TEST(Frei0rModule, DescribesTheEffectsParametersInFrei0rTerms) {
    const Frei0rLibrary& l = lumivex();
    // The only call to init in these tests; its counterpart deinit is made by the Deinit
    // environment at the end.
    ASSERT_EQ(l.init(), 1);
    f0r_plugin_info_t info{};
    l.pluginInfo(&info);
    EXPECT_STREQ(info.name, "Vando Lumivex");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    // 25 FFGL parameters, two colours of three: 21.
    EXPECT_EQ(info.num_params, 21);
    struct Expected {
        const char* name;
        int type;
        const char* explained;
    };
    // The third column is a part of the explanation, not the whole text. The numbers in it show
    // the mapping from 0 .. 1: for Contrast, 0.5 gives 0.5 + 0.5 x 1.5 = 1.25.
    const Expected table[] = {
        {"Look", F0R_PARAM_STRING, "by name or index 0 .. 23: 0 Split Lighting, 1 Neon Pink, 2 Golden Hour"},
        {"Light Angle", F0R_PARAM_DOUBLE, "Light Angle, -180 .. 180: 0 = -180, 0.5 = 0, 1 = 180"},
        {"Contrast", F0R_PARAM_DOUBLE, "0.5 .. 2: 0 = 0.5, 0.5 = 1.25, 1 = 2"},
        {"Flash On Beat", F0R_PARAM_BOOL, "on or off"},
        {"Key Color", F0R_PARAM_COLOR, "a colour"},
        {"Colors", F0R_PARAM_STRING, "0 Look, 1 Custom"},
    };
    for (const Expected& e : table) {
        const int index = l.param(e.name);
        ASSERT_GE(index, 0) << e.name;
        f0r_param_info_t p{};
        l.paramInfo(&p, index);
        EXPECT_EQ(p.type, e.type) << e.name;
        EXPECT_NE(std::string(p.explanation).find(e.explained), std::string::npos) << p.explanation;
    }
    EXPECT_EQ(l.param("Key Color_green"), -1) << "a colour's channels are one frei0r colour";
}

TEST(Frei0rModule, KeepsValuesHeldToTheirRanges) {
    const Frei0rLibrary& l = lumivex();
    f0r_instance_t instance = l.construct(kWidth, kHeight);
    auto number = [&](const char* name) {
        // Starts at a value outside 0 .. 1, so a getValue that writes nothing shows up as a
        // failure.
        double v = -1;
        l.getValue(instance, &v, l.param(name));
        return v;
    };
    auto text = [&](const char* name) {
        f0r_param_string v = nullptr;
        l.getValue(instance, &v, l.param(name));
        return std::string(v ? v : "(null)");
    };
    EXPECT_DOUBLE_EQ(number("Light Angle"), 0.5) << "the default, 0 degrees";
    struct Case {
        double set, kept;
    };
    // The cases run in turn on one instance. NaN comes after a case that leaves 0.0, so the
    // expected 0.5 shows a return to the default and not merely the last value kept.
    for (const Case& c : {Case{0.25, 0.25}, Case{7.0, 1.0}, Case{-3.0, 0.0}, Case{std::nan(""), 0.5}}) {
        l.setDouble(instance, "Light Angle", c.set);
        EXPECT_DOUBLE_EQ(number("Light Angle"), c.kept) << c.set;
    }
    struct Choice {
        const char* set;
        const char* kept;
    };
    // Order matters here too: the two unknown names at the end expect the look that "-4" left.
    // Numbers are held to 0 .. 23, so "99" gives the last look and "-4" the first, and names match
    // whatever their case.
    const Choice choices[] = {{"Golden Hour", "Golden Hour"}, {"disco ball", "Disco Ball"}, {"3", "Stage Spotlight"},
                              {"99", "Blue Hour"},            {"-4", "Split Lighting"},     {"Golden Hours", "Split Lighting"},
                              {"", "Split Lighting"}};
    for (const Choice& c : choices) {
        l.setText(instance, "Look", c.set);
        EXPECT_EQ(text("Look"), c.kept) << "\"" << c.set << "\" (an unknown name leaves the look as it was)";
    }
    f0r_param_color_t colour{0.25f, 2.0f, -1.0f};
    l.setValue(instance, &colour, l.param("Key Color"));
    f0r_param_color_t back{};
    l.getValue(instance, &back, l.param("Key Color"));
    EXPECT_FLOAT_EQ(back.r, 0.25f);
    EXPECT_FLOAT_EQ(back.g, 1.0f);
    EXPECT_FLOAT_EQ(back.b, 0.0f);
    // Indices past the end are ignored, not written.
    double ignored = 0.5;
    // No expectation follows these two calls; the test is that they return without touching memory
    // they should not.
    l.setValue(instance, &ignored, 99);
    l.getValue(instance, &ignored, -1);
    l.destruct(instance);
}

TEST(Frei0rModule, MakesAContextOnlyWhenAFrameIsDrawnOnePerThread) {
    const Frei0rLibrary& l = lumivex();
    // The counter covers the whole process, so the checks below compare with this starting value
    // instead of zero.
    const int before = eglContextsMade();
    // What melt -query and gst-inspect do: instances made, asked and let go.
    for (int i = 0; i < 3; ++i) {
        f0r_instance_t instance = l.construct(720, 576);
        l.setText(instance, "Look", "Neon Pink");
        double v = 0;
        l.getValue(instance, &v, l.param("Amount"));
        l.destruct(instance);
    }
    EXPECT_EQ(eglContextsMade(), before) << "no GL context for an instance that draws nothing";

    // Two instances drawing on one thread share its context; another thread makes its own.
    f0r_instance_t a = l.construct(kWidth, kHeight), b = l.construct(kWidth, kHeight);
    const std::vector<uint32_t> in = testPicture();
    std::vector<uint32_t> out(in.size());
    l.update(a, 0.0, in.data(), out.data());
    l.update(b, 0.0, in.data(), out.data());
    // Two updates, one new context. This counts on the main thread having drawn nothing before,
    // which holds because the tests above never call update; a drawing test placed earlier could
    // change the number.
    EXPECT_EQ(eglContextsMade(), before + 1);
    // Joined at once, so the count is read after the thread has finished and the captured
    // references stay valid.
    std::thread([&] {
        f0r_instance_t c = l.construct(kWidth, kHeight);
        std::vector<uint32_t> o(in.size());
        l.update(c, 0.0, in.data(), o.data());
        l.destruct(c);
    }).join();
    EXPECT_EQ(eglContextsMade(), before + 2);
    l.destruct(a);
    l.destruct(b);
}

TEST(Frei0rModule, LeavesTheHostThreadsOwnContextAndStateAsTheyWere) {
    const Frei0rLibrary& l = lumivex();
    // Drawn before the host context exists, so it shows the result with no foreign context
    // current.
    const Frame reference = drawOnce(l, "Golden Hour", 0.25);

    ffglhost::GlContext host;
    std::string error;
    ASSERT_TRUE(host.create(error)) << error;
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Viewport, blending and framebuffer are all set away from their defaults, so a module that
    // merely reset the state would be noticed, not only one that left its own behind.
    glViewport(1, 2, 5, 6);
    glEnable(GL_BLEND);
    const EGLContext context = eglGetCurrentContext();
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);

    auto expectHostsOwn = [&](const char* after) {
        EXPECT_EQ(eglGetCurrentContext(), context) << after;
        EXPECT_EQ(eglGetCurrentDisplay(), display) << after;
        EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), draw) << after;
        EXPECT_EQ(eglGetCurrentSurface(EGL_READ), read) << after;
        // The bound API is state of the thread, separate from the current context, so it needs a
        // check of its own.
        EXPECT_EQ(eglQueryAPI(), EGLenum(EGL_OPENGL_API)) << after;
        GLint bound = -1, viewport[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(GLuint(bound), fbo) << after;
        EXPECT_EQ(viewport[0], 1) << after;
        EXPECT_EQ(viewport[3], 6) << after;
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << after;
        // GL keeps an error until it is asked for, so this also catches one raised in the host's
        // context by the module call just made.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << after;
    };
    f0r_instance_t instance = l.construct(kWidth, kHeight);
    expectHostsOwn("construct");
    l.setText(instance, "Look", "Golden Hour");
    l.setDouble(instance, "Light Angle", 0.25);
    const std::vector<uint32_t> in = testPicture();
    Frame out;
    // Two frames, because the second runs on whatever the first one set up.
    for (double t : {0.0, 0.04}) {
        l.update(instance, t, in.data(), out.pixels.data());
        expectHostsOwn("update");
    }
    // out holds the frame at 0.04 while the reference was drawn at 0, so this needs a look that
    // does not change with time. Replacing Golden Hour by a moving look would make it fail.
    EXPECT_EQ(out.pixels, reference.pixels) << "the same picture with a host context current";
    l.destruct(instance);
    expectHostsOwn("destruct");
    // The names belong to the host's context, so they are deleted while it still exists.
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    host.destroy();
}

TEST(Frei0rModule, InstancesOnSeveralThreadsDrawTheirOwnFrames) {
    const Frei0rLibrary& l = lumivex();
    const char* looks[] = {"Neon Pink", "Venetian Blinds", "Moonlight", "Underwater"};
    std::vector<Frame> references;
    // All references are drawn one after another before any thread starts, so they cannot be
    // affected by the concurrency being tested.
    for (const char* look : looks) references.push_back(drawOnce(l, look, 0.6));
    // Full size from the start: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<Frame> got(std::size(looks));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(looks); ++i)
        threads.emplace_back([&, i] {
            // Each round constructs, draws and destroys an instance, so these steps can overlap
            // between threads. Only the last round's frame is kept for comparison.
            for (int round = 0; round < 3; ++round) got[i] = drawOnce(l, looks[i], 0.6);
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < std::size(looks); ++i) EXPECT_EQ(got[i].pixels, references[i].pixels) << looks[i];
}

TEST(Frei0rModule, OneInstanceCalledFromManyThreadsAtOnceTakesTheCallsInTurn) {
    const Frei0rLibrary& l = lumivex();
    const Frame reference = drawOnce(l, "Rim Light", 0.3);
    f0r_instance_t instance = l.construct(kWidth, kHeight);
    const std::vector<uint32_t> in = testPicture();
    constexpr int kSlices = 12;  // as MLT's threads=0 on this machine
    std::vector<Frame> got(kSlices);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSlices; ++i)
        threads.emplace_back([&, i] {
            // Every thread sets the same values, so the expected picture is the same however the
            // calls interleave. Different values per thread would make the result depend on whose
            // settings came last.
            l.setText(instance, "Look", "Rim Light");
            l.setDouble(instance, "Light Angle", 0.3);
            // The instance and the input are shared, but each call has an output buffer of its
            // own.
            l.update(instance, 0.0, in.data(), got[size_t(i)].pixels.data());
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kSlices; ++i) EXPECT_EQ(got[size_t(i)].pixels, reference.pixels) << "call " << i;
    l.destruct(instance);
}

// As hosts do when they are done with a module: its FFGL module is let go.
class Deinit : public ::testing::Environment {
public:
    // Runs after the last test, when the instances have been destroyed.
    void TearDown() override { lumivex().deinit(); }
};
// The variable exists only so that its initialiser registers the environment before the tests run.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const deinitAtEnd = ::testing::AddGlobalTestEnvironment(new Deinit);

}  // namespace
