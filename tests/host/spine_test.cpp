// What a host sees of the module spine (Parts 1.1, 1.2, 2.1): the info
// records, capabilities, input status, refusal of unknown codes, null
// instances and null records, the instance lifecycle in a real GL context,
// the GL state handed back to the host, refused frames, stale instance IDs,
// and the log channel.
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect/looks.h"
#include "ffgl_host/hostile_gl_state.h"
#include "host_fixture.h"
#include "instance_calls.h"

using namespace ffglhost;
using namespace hosting;
using hosttest::HostFixture;
using hosttest::InstanceCalls;
using hosttest::joinLines;

namespace {

// The description counts the looks.
const std::string kDescription = std::to_string(lumivex::kLookCount) +
                                 " real-time lighting looks for camera and video: neon, golden hour, spotlight, "
                                 "blinds, disco...";

// The tests get the loaded module, the host framebuffer and the helpers that work on them from
// HostFixture; nothing is added here.
class Spine : public HostFixture {};

// --- Global records and capabilities -----------------------------------------

TEST_F(Spine, InfoRecordsBeforeAndAfterInitialise) {
    // A host reads the records right after loading, before FF_INITIALISE_V2.
    ASSERT_EQ(deinitialise(module), FF_SUCCESS);
    std::string error;
    // Loading the library again gives a module that has not yet seen FF_INITIALISE_V2, which is
    // the state the first pass of the loop needs.
    module.unload();
    ASSERT_TRUE(module.load(LUMIVEX_PLUGIN_PATH, error)) << error;
    module.setLogCallback(&captureLogLine);

    // The same checks run twice. The first pass ends by initialising the module, so the second
    // pass sees the records afterwards.
    for (const char* phase : {"before FF_INITIALISE_V2", "after FF_INITIALISE_V2"}) {
        SCOPED_TRACE(phase);
        const auto info = getInfo(module);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->APIMajorVersion, 2u);
        EXPECT_EQ(info->APIMinorVersion, 1u);
        // The ID is exactly four characters with no terminator, so the length has to be given;
        // reading it as a C string would run on into the next field.
        EXPECT_EQ(std::string(info->PluginUniqueID, 4), "QZT7");
        // The name field is 16 bytes: 13 characters and three zeros. Giving the length on both
        // sides compares the padding as well, where a C string would stop at the first zero.
        EXPECT_EQ(std::string(info->PluginName, 16), std::string("Vando Lumivex\0\0\0", 16));
        EXPECT_EQ(info->PluginType, FF_EFFECT);

        const auto ext = getExtendedInfo(module);
        ASSERT_TRUE(ext.has_value());
        // The project's version (CMake's project()), major.minor.
        EXPECT_EQ(ext->PluginMajorVersion, unsigned(LUMIVEX_VERSION_MAJOR));
        EXPECT_EQ(ext->PluginMinorVersion, unsigned(LUMIVEX_VERSION_MINOR));
        EXPECT_EQ(str(ext->Description), kDescription);
        // One line, crediting the makers as every other file does.
        EXPECT_NE(str(ext->About).find("the Vando Lumivex authors"), std::string::npos) << str(ext->About);
        EXPECT_EQ(str(ext->About).find('\n'), std::string::npos);
        EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
        EXPECT_EQ(ext->FreeFrameExtendedDataBlock, nullptr);

        // Static records: the same addresses on every call.
        EXPECT_EQ(module.callUInt(FF_GET_INFO, 0).PointerValue, module.callUInt(FF_GET_INFO, 0).PointerValue);
        EXPECT_EQ(module.callUInt(FF_GET_EXTENDED_INFO, 0).PointerValue,
                  module.callUInt(FF_GET_EXTENDED_INFO, 0).PointerValue);
        // This must stay at the end of the first pass: any earlier and the checks above it would
        // no longer run on an uninitialised module.
        if (std::strcmp(phase, "before FF_INITIALISE_V2") == 0) {
            ASSERT_EQ(initialise(module), FF_SUCCESS);
        }
    }
}

TEST_F(Spine, Capabilities) {
    // Minimum and maximum inputs are both 1, so the effect takes exactly one picture. The unknown
    // codes matter because FF_FAIL is not zero: a host that tests the answer for truth would read
    // it as "supported".
    const struct {
        FFUInt32 capability;
        FFUInt32 answer;
    } rows[] = {
        {FF_CAP_SET_TIME, 1},
        {FF_CAP_MINIMUM_INPUT_FRAMES, 1},
        {FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
        {FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, 0},
        // Retired and unknown codes answer 0, not FF_FAIL.
        {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {15, 0}, {12, 0}, {17, 0}, {99, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(getPluginCaps(module, row.capability), row.answer) << "capability " << row.capability;
    }
}

TEST_F(Spine, InputStatus) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    // Input 0 is the only one in use, in step with the maximum of one input in the capabilities; 1
    // is the first number past it.
    const struct {
        FFUInt32 input;
        FFUInt32 answer;
    } rows[] = {{0, FF_INPUT_INUSE}, {1, FF_FAIL}, {2, FF_FAIL}, {0xFFFFFFFFu, FF_FAIL}};
    for (const auto& row : rows) EXPECT_EQ(getInputStatus(module, id, row.input), row.answer) << "input " << row.input;
}

TEST_F(Spine, GlobalLifecycle) {
    EXPECT_EQ(initialise(module), FF_SUCCESS) << "a second FF_INITIALISE_V2";
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    // FF_DEINITIALISE drops the prototype only: live instances go on, and
    // global queries still answer (from a new prototype).
    EXPECT_EQ(deinitialise(module), FF_SUCCESS);
    EXPECT_EQ(getPluginCaps(module, FF_CAP_MAXIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(getInputStatus(module, id, 0), FF_INPUT_INUSE);
    const FFGLTextureStruct input = solidInput(32, 24, 200, 120, 40, 255);
    EXPECT_EQ(process(id, {input}), FF_SUCCESS);
    // Initialising again while an instance is alive must not disturb it: the instance made before
    // FF_DEINITIALISE is still released normally below.
    EXPECT_EQ(initialise(module), FF_SUCCESS);
    EXPECT_EQ(deinstantiate(id), FF_SUCCESS);
}

// --- Refused requests ---------------------------------------------------------

TEST_F(Spine, UnknownAndRetiredCodesFail) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    const FFUInt32 codes[] = {1, 3, 11, 12, 14, 52, 53, 64, 100, 255, 1000, 0x7FFFFFFFu, 0xFFFFFFFFu};
    // Each code is sent without and with a live instance, because a code could be refused for the
    // missing instance alone; the second round shows that the code itself is refused.
    for (FFInstanceID instance : {FFInstanceID(nullptr), id}) {
        for (FFUInt32 code : codes) {
            EXPECT_EQ(module.callUInt(code, 0, instance).UIntValue, FF_FAIL)
                << "code " << code << (instance ? " with an instance" : " without instance");
        }
    }
    // Refusing a code is silent, so a host that probes for features does not fill the log.
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

TEST_F(Spine, NullInstanceFails) {
    // Every record is valid: only the instance is missing.
    const InstanceCalls calls(hostFbo.fbo);
    // The codes and records come from InstanceCalls, so a request added there is covered here too.
    for (const InstanceCalls::Call& call : calls.calls()) {
        const FFMixed answer = module.call(call.code, call.input, nullptr);
        EXPECT_EQ(answer.UIntValue, FF_FAIL) << "code " << call.code;
    }
    // The answer alone does not show that nothing was written, so the output buffers are looked at
    // after all the calls: the name must still be empty and the event capacity still 4.
    EXPECT_EQ(calls.displayName()[0], '\0') << "FF_GET_PARAM_DISPLAY_NAME wrote without an instance";
    EXPECT_EQ(calls.eventCapacity(), 4u) << "FF_GET_PARAMETER_EVENTS wrote without an instance";
}

TEST_F(Spine, NullOrEmptyRecordFails) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    char text[16];
    // The buffer is filled with a visible character because `maxToWrite` 0 leaves no room even for
    // a terminator; a single zero byte written there would show in the comparison below.
    std::memset(text, 'x', sizeof text);
    GetStringStruct noRoom{};
    noRoom.parameterNumber = 0;
    noRoom.stringBuffer.address = text;
    noRoom.stringBuffer.maxToWrite = 0;

    // `withInstance` is false for the requests that are sent without an instance, so their failure
    // comes from the record and not from a stray ID.
    const struct {
        const char* what;
        FFUInt32 code;
        const void* record;
        bool withInstance;
        FFUInt32 answer;
    } rows[] = {
        {"process with a null frame record", FF_PROCESS_OPENGL, nullptr, true, FF_FAIL},
        {"instantiate with a null viewport", FF_INSTANTIATE_GL, nullptr, false, FF_FAIL},
        {"set time with a null pointer", FF_SET_TIME, nullptr, true, FF_FAIL},
        {"group with a null record", FF_GET_PARAM_GROUP, nullptr, false, FF_FAIL},
        {"display name with a null record", FF_GET_PARAM_DISPLAY_NAME, nullptr, true, FF_FAIL},
        {"group with maxToWrite 0", FF_GET_PARAM_GROUP, &noRoom, false, FF_FAIL},
        {"display name with maxToWrite 0", FF_GET_PARAM_DISPLAY_NAME, &noRoom, true, FF_FAIL},
        // A null viewport changes nothing and succeeds.
        {"resize with a null viewport", FF_RESIZE, nullptr, true, FF_SUCCESS},
    };
    // The rows share one instance on purpose: whatever a refused request leaves behind is still
    // there when the next row and the final frame run.
    for (const auto& row : rows) {
        EXPECT_EQ(module.callPtr(row.code, row.record, row.withInstance ? id : nullptr).UIntValue, row.answer)
            << row.what;
    }
    EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x')) << "a refused string query wrote";

    // The instance still works at its old size after all that.
    const FFGLTextureStruct input = solidInput(32, 24, 200, 120, 40, 255);
    EXPECT_EQ(process(id, {input}), FF_SUCCESS);
    EXPECT_TRUE(handBackDiff().empty()) << joinLines(handBackDiff());
}

TEST_F(Spine, EmptyViewportFrameFailsWithoutTouchingGl) {
    const FFGLViewportStruct full = fullViewport();
    // `resizedTo` is used only where `resize` is true. The first two rows start out empty; the
    // other two start at full size and become empty later, so both ways of setting the size are
    // covered.
    const struct {
        const char* what;
        FFGLViewportStruct atInstantiate;
        bool resize;
        FFGLViewportStruct resizedTo;
    } rows[] = {
        {"width 0 at instantiate", {0, 0, 0, kHeight}, false, {}},
        {"height 0 at instantiate", {0, 0, kWidth, 0}, false, {}},
        {"width 0 after resize", full, true, {0, 0, 0, kHeight}},
        {"height 0 after resize", full, true, {0, 0, kWidth, 0}},
    };
    const FFGLTextureStruct input = solidInput(32, 24, 200, 120, 40, 255);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        bindHost();
        // An empty viewport is accepted here and by the resize below; it is the frame that is
        // refused. An instance must therefore exist in each row.
        FFInstanceID id = instantiate(row.atInstantiate);
        ASSERT_NE(id, nullptr);
        if (row.resize) {
            EXPECT_EQ(resize(module, id, row.resizedTo), FF_SUCCESS);
        }
        // The clear colour is a marker with no zero channel, so a frame that drew or cleared
        // anything would show against it.
        clearFramebuffer(hostFbo, 0.25f, 0.5f, 0.75f, 1.0f);
        bindHost();
        const std::vector<uint8_t> pixelsBefore = readPixelsBytes(hostFbo);
        // The state is recorded last before the frame, after the test's own binding, clearing and
        // reading, so that none of these count as the plugin's changes.
        const GlStateSnapshot stateBefore = readGlState();
        EXPECT_EQ(process(id, {input}), FF_FAIL);
        // State is compared before the pixels are read again, since that reading makes GL calls of
        // its own.
        EXPECT_TRUE(diffGlState(readGlState(), stateBefore).empty()) << joinLines(diffGlState(readGlState(), stateBefore));
        EXPECT_TRUE(readPixelsBytes(hostFbo) == pixelsBefore) << "a refused frame drew into the host framebuffer";
        EXPECT_EQ(deinstantiate(id), FF_SUCCESS);
    }
}

TEST_F(Spine, ProcessWithoutInstanceFails) {
    const FFGLTextureStruct input = solidInput(32, 24, 200, 120, 40, 255);
    // The input and the target are valid, so the null instance is the only reason for the refusal.
    EXPECT_EQ(processFrame(module, nullptr, {input}, hostFbo.fbo), FF_FAIL);
}

// --- Instances in a real GL context ---------------------------------------------

TEST_F(Spine, InstancesProcessFramesSideBySide) {
    const FFGLTextureStruct input = solidInput(kWidth, kHeight, 220, 140, 60, 255);
    FFInstanceID a = instantiate();
    FFInstanceID b = instantiate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The two instances take turns for three frames, so GL state or objects that one leaves behind
    // would meet the other's next frame.
    for (int frame = 0; frame < 3; ++frame) {
        for (FFInstanceID id : {a, b}) {
            // The target is cleared to the marker before each frame; otherwise an instance that
            // drew nothing would pass on the picture of the one before it.
            clearFramebuffer(hostFbo, 0.25f, 0.5f, 0.75f, 1.0f);
            const std::vector<uint8_t> marker = readPixelsBytes(hostFbo);
            EXPECT_EQ(process(id, {input}), FF_SUCCESS);
            // This shows only that something was drawn. What the picture looks like is not checked
            // here.
            EXPECT_FALSE(readPixelsBytes(hostFbo) == marker) << "the frame left the host framebuffer as it was";
        }
    }
    EXPECT_EQ(deinstantiate(a), FF_SUCCESS);
    // If the instances shared GL objects and the first deleted them on its way out, this frame
    // would be the one to suffer.
    EXPECT_EQ(process(b, {input}), FF_SUCCESS) << "the other instance after one was deinstantiated";
    EXPECT_EQ(deinstantiate(b), FF_SUCCESS);
    EXPECT_TRUE(drainGlErrors().empty());
    EXPECT_TRUE(logLines().empty()) << joinLines(logLines());
}

TEST_F(Spine, FrameWithoutUsableInputSucceedsAndDrawsNothing) {
    FFInstanceID id = instantiate();
    ASSERT_NE(id, nullptr);
    // An array that exists but holds a null pointer: the count and the array both look right, and
    // only the entry is missing.
    FFGLTextureStruct* noEntry[1] = {nullptr};
    const struct {
        const char* what;
        FFUInt32 count;
        FFGLTextureStruct** array;
    } rows[] = {
        {"no inputs", 0, nullptr},
        {"count 1, null array", 1, nullptr},
        {"count 1, null first entry", 1, noEntry},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        clearFramebuffer(hostFbo, 0.25f, 0.5f, 0.75f, 1.0f);
        const std::vector<uint8_t> before = readPixelsBytes(hostFbo);
        // The record is filled in by hand so that the count and the array can contradict each
        // other, as in the row with count 1 and no array.
        ProcessOpenGLStruct frame{};
        frame.numInputTextures = row.count;
        frame.inputTextures = row.array;
        frame.HostFBO = hostFbo.fbo;
        // A missing picture is a success with nothing drawn, unlike an empty viewport, which fails
        // the frame.
        EXPECT_EQ(module.callPtr(FF_PROCESS_OPENGL, &frame, id).UIntValue, FF_SUCCESS);
        EXPECT_TRUE(readPixelsBytes(hostFbo) == before) << "drew without an input";
        EXPECT_TRUE(handBackDiff().empty()) << joinLines(handBackDiff());
    }
}

TEST_F(Spine, HandsBackGlState) {
    // The picture covers only part of its texture: 40 of 64 columns (0.625) and 30 of 32 rows
    // (0.9375). The hand-back is thus tested with a texture that has unused space at its edges.
    const FFGLTextureStruct input = solidInput(40, 30, 200, 120, 40, 255, [] {
        TextureOptions o;
        o.hardwareWidth = 64;
        o.hardwareHeight = 32;
        return o;
    }());
    // A framebuffer the host reads from while it has the plugin draw into
    // another (a host copying its last output, say).
    HostFramebuffer hostRead = createFramebuffer(8, 8);
    ASSERT_NE(hostRead.fbo, 0u);
    const struct {
        const char* what;
        bool clutter;
        bool separateRead;
    } rows[] = {
        {"host gave default state", false, false},
        // A host should give the plugin default state; a careless one may not.
        // Either way the plugin hands back defaults, not what it found.
        {"host left non-default state", true, false},
        {"host reads from another framebuffer", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The read binding must come back as the host had it, separately from the draw binding.
        // Except in the row with `separateRead`, both are the host framebuffer.
        const FFUInt32 readBinding = row.separateRead ? hostRead.fbo : hostFbo.fbo;
        // `prepare` fills this and `check` deletes it, so the two must be called in pairs: a
        // second `prepare` without a `check` between them would lose the first set of objects.
        GlClutter litter;
        auto prepare = [&] {
            // The order matters: the host's binding comes first, the separate read framebuffer
            // then replaces half of it, and clutter goes on top. Errors and log lines are emptied
            // last, so that those from the test's own set-up are not blamed on the plugin.
            bindHost();
            if (row.separateRead) glBindFramebuffer(GL_READ_FRAMEBUFFER, hostRead.fbo);
            if (row.clutter) litter = clutterGlState();
            drainGlErrors();
            clearLogLines();
        };
        auto check = [&](const char* after) {
            // The expected state is built from the host's framebuffers and viewport and not from a
            // snapshot taken before the call. With clutter, a snapshot would demand the clutter
            // back.
            const std::vector<std::string> diff =
                diffGlState(readGlState(), handBackState(hostFbo.fbo, readBinding, fullViewport()));
            EXPECT_TRUE(diff.empty()) << "after " << after << ":" << joinLines(diff);
            // GL errors and log lines are checked only in the rows without clutter; the cluttered
            // row compares the state alone and then removes its objects.
            if (row.clutter) {
                deleteGlClutter(litter);
            } else {
                const std::vector<unsigned> errors = drainGlErrors();
                // `errors.front()` is evaluated only when the expectation fails, because gtest
                // builds the message then. On an empty list it would be undefined, so it must not
                // move out of the streamed message.
                EXPECT_TRUE(errors.empty()) << "GL error 0x" << std::hex << errors.front() << " after " << after;
                EXPECT_TRUE(logLines().empty()) << "after " << after << ":" << joinLines(logLines());
            }
        };
        prepare();
        FFInstanceID id = instantiate();
        ASSERT_NE(id, nullptr);
        check("FF_INSTANTIATE_GL");
        // Two frames, because the second starts with an instance that has already drawn, where the
        // first follows straight after FF_INSTANTIATE_GL.
        for (int frame = 0; frame < 2; ++frame) {
            prepare();
            EXPECT_EQ(process(id, {input}), FF_SUCCESS);
            check("FF_PROCESS_OPENGL");
        }
        prepare();
        EXPECT_EQ(deinstantiate(id), FF_SUCCESS);
        check("FF_DEINSTANTIATE_GL");
    }
    // Deleted only after the last row, since that is the row that reads from it.
    deleteFramebuffer(hostRead);
}

// --- Stale instance IDs: refused, not a crash ----------------------------------
// Run in a child process, so a crash fails one test instead of the run.

using SpineDeathTest = HostFixture;

TEST_F(SpineDeathTest, StaleInstanceIsRefused) {
    // In this style gtest starts the test program anew for the child and runs the test up to the
    // death check, so the child has a GL context of its own instead of a forked copy of the
    // parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        FFUInt32 code;
    } rows[] = {
        {"deinstantiate twice", FF_DEINSTANTIATE_GL},
        {"process after deinstantiate", FF_PROCESS_OPENGL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The exit code carries the result: 0 when the stale ID is answered with FF_FAIL, 1 for
        // any other answer, 2 when no instance could be made. A crash gives none of these as a
        // normal exit. The empty pattern accepts any text on stderr.
        EXPECT_EXIT(
            {
                const FFGLTextureStruct input = solidInput(32, 24, 200, 120, 40, 255);
                FFInstanceID id = hosting::instantiate(module, fullViewport());
                if (!id) {
                    std::fprintf(stderr, "instantiate failed\n");
                    std::fflush(stderr);
                    // `_Exit` ends the child without running exit handlers or the fixture's
                    // clean-up, and it need not flush streams, hence the explicit flush before it.
                    std::_Exit(2);
                }
                hosting::deinstantiate(module, id);
                const FFResult r = row.code == FF_DEINSTANTIATE_GL ? hosting::deinstantiate(module, id)
                                                                   : processFrame(module, id, {input}, hostFbo.fbo);
                std::fprintf(stderr, "answer 0x%x\n", r);
                std::fflush(stderr);
                std::_Exit(r == FF_FAIL ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// --- Log channel ------------------------------------------------------------------
// In normal operation the module logs nothing, so the lines come from a
// context that cannot build the effect: Mesa's softpipe with OpenGL 3.3
// has no GLSL 4.10, the effect's programs fail to compile, and InitGL says
// so. That needs its own process (the driver is chosen when EGL starts).
// Mesa only: skipped on Windows.

#if !defined(_WIN32)
[[noreturn]] void runLogScenario() {
    // This runs in the child, where a failed gtest assertion would not reach the parent. Problems
    // are therefore printed and turned into exit code 1, and no check after a failed one runs.
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    };
    // Must stay ahead of `context.create`; set later, the variable would come too late to choose
    // the driver.
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    GlContext context;
    std::string error;
    if (!context.create(error, 3, 3)) fail("no softpipe 3.3 context: " + error);
    const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    // Without this guard a newer driver would build the effect and the scenario would fail for a
    // misleading reason. The texts are compared character by character: "3.30" sorts before "4.10"
    // and goes on, "4.60" sorts after it and stops here.
    if (!glsl || std::string(glsl) >= "4.10") fail("this context has GLSL " + str(glsl) + ": nothing would fail");

    PluginModule m;
    if (!m.load(LUMIVEX_PLUGIN_PATH, error)) fail(error);
    clearLogLines();
    // The callback has to be in place before the instance is made, because the line looked for
    // below is logged during FF_INSTANTIATE_GL.
    m.setLogCallback(&captureLogLine);
    if (initialise(m) != FF_SUCCESS) fail("FF_INITIALISE_V2 failed");
    const FFGLViewportStruct viewport{0, 0, 64, 48};
    HostFramebuffer fbo = createFramebuffer(64, 48);
    bindHostTarget(fbo.fbo, viewport);

    FFInstanceID id = instantiate(m, viewport);
    if (!id) fail("FF_INSTANTIATE_GL failed: a failed program build is not a failure towards the host");
    const std::vector<std::string> lines = logLines();
    bool sawInitFailed = false;
    for (const auto& line : lines) {
        // Five is the length of the tag. The expected line repeats the word because the tag stands
        // in front of a message that itself begins with the effect's name.
        if (line.compare(0, 5, "Vando") != 0) fail("log line without the tag \"Vando\": " + line);
        if (line == "Vando Vando Lumivex: GL init failed - output stays clear") sawInitFailed = true;
    }
    if (!sawInitFailed) fail("no line \"Vando Vando Lumivex: GL init failed - output stays clear\" in:" + joinLines(lines));

    // Every frame is then transparent black, and still a success.
    std::vector<uint8_t> pixels(32 * 24 * 4, 255);
    FFGLTextureStruct input = createInputTextureRGBA8(32, 24, pixels.data());
    // The input is opaque white and the target starts from a colour without a zero channel (0.25
    // is about 64 of 255). Zeros everywhere can then come only from the plugin clearing the
    // target, not from a frame it skipped.
    clearFramebuffer(fbo, 0.25f, 0.5f, 0.75f, 1.0f);
    if (processFrame(m, id, {input}, fbo.fbo) != FF_SUCCESS) fail("frame after a failed program build failed");
    for (uint8_t v : readPixelsBytes(fbo)) {
        if (v != 0) fail("frame after a failed program build is not transparent black");
    }

    // SetLogCallback(null): the same failure, no line.
    deinstantiate(m, id);
    m.setLogCallback(nullptr);
    // Emptied after the callback is removed and before the next attempt, so the count of 0 below
    // speaks for that attempt alone.
    clearLogLines();
    id = instantiate(m, viewport);
    if (!id) fail("second FF_INSTANTIATE_GL failed");
    if (logLineCount() != 0) fail("lines after SetLogCallback(null):" + joinLines(logLines()));

    // A callback set again gets lines again: the silence above was the null.
    deinstantiate(m, id);
    m.setLogCallback(&captureLogLine);
    id = instantiate(m, viewport);
    if (!id) fail("third FF_INSTANTIATE_GL failed");
    // No clearing is needed before this attempt: the count was just shown to be 0, so any line
    // here is new.
    if (logLineCount() == 0) fail("no lines once the callback was set again");
    deinstantiate(m, id);
    deinitialise(m);
    m.setLogCallback(nullptr);
    // The parent looks for this very text on stderr as well as exit code 0, so the wording here
    // and in the death check must change together.
    std::fprintf(stderr, "log scenario passed\n");
    std::fflush(stderr);
    std::_Exit(0);
}

#endif

// A plain TEST without the fixture: a fixture that starts a GL context would do so in the child
// before the scenario has picked its driver. The suite name ends in DeathTest, which makes gtest
// run it ahead of the ordinary suites.
TEST(SpineLogDeathTest, SetLogCallbackNullStopsLines) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs Mesa's softpipe to make the effect's GL set-up fail";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runLogScenario(), ::testing::ExitedWithCode(0), "log scenario passed");
#endif
}

}  // namespace
