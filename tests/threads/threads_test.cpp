// Hosts call a module from several threads at once: each output or layer
// renders on a thread of its own with its own GL context, a UI thread reads
// and sets values while they draw, and instances are created and destroyed
// on yet another thread. Driven that way, the module must draw exactly the
// pictures it draws on one thread, answer every call, and never crash.
// Built with ThreadSanitizer as well (build-tsan), where any data race in
// the module fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/controls.h"
#include "ffgl_host/gl_context.h"
#include "ffgl_host/gl_images.h"
#include "ffgl_host/gl_state.h"
#include "hosting/core/ffgl_calls.h"
#include "hosting/core/plugin_module.h"

using namespace ffglhost;
using namespace hosting;

namespace {

constexpr FFUInt32 kWidth = 48, kHeight = 32;
constexpr FFGLViewportStruct kViewport = {0, 0, kWidth, kHeight};
constexpr FFUInt32 kLook = lumivex::parameterNamed("Look"), kAmount = lumivex::parameterNamed("Amount"),
                   kAngle = lumivex::parameterNamed("Light Angle"), kSpeed = lumivex::parameterNamed("Speed");

constexpr int kRenderThreads = 4;
constexpr int kInstancesPerThread = 2;
constexpr int kFramesPerInstance = 12;
constexpr int kChurnCycles = 8;

// What one instance shows. Speed 0 freezes the animated looks, so every
// frame of a setting is the same picture whenever and wherever it is drawn.
struct Setting {
    float look, amount, angle;
};
const Setting kSettings[] = {{0, 1.0f, 0}, {2, 0.8f, 30}, {9, 1.0f, -60}, {14, 1.0f, 45}, {13, 0.7f, 90}, {20, 1.0f, 0}};
constexpr int kSettingCount = sizeof(kSettings) / sizeof(kSettings[0]);

// Everything a host sends for a setting; the UI thread sends it again and
// again while the instance draws (the same values, so the picture stays).
void sendSetting(const PluginModule& m, FFInstanceID id, const Setting& s) {
    setParameterFloat(m, id, kLook, s.look);
    setParameterFloat(m, id, kAmount, s.amount);
    setParameterFloat(m, id, kAngle, s.angle);
    setParameterFloat(m, id, kSpeed, 0.0f);
}

// Threads meet here between the phases of the run.
class Rendezvous {
public:
    explicit Rendezvous(int count) : count(count) {}
    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex);
        const int round = generation;
        if (++arrived == count) {
            arrived = 0;
            ++generation;
            changed.notify_all();
            return;
        }
        changed.wait(lock, [&] { return generation != round; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    const int count;
    int arrived = 0;
    int generation = 0;
};

// A host thread's own GL: a context of its own, an input and a target.
struct ThreadGl {
    GlContext context;
    FFGLTextureStruct input{};
    HostFramebuffer target;

    // The host library loads its own entry points when it makes a context;
    // its threads take turns at that.
    bool create(std::mutex& creation, std::string& error) {
        {
            std::lock_guard<std::mutex> lock(creation);
            if (!context.create(error)) return false;
        }
        std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
        for (FFUInt32 y = 0; y < kHeight; ++y)
            for (FFUInt32 x = 0; x < kWidth; ++x) {
                uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
                p[0] = uint8_t(x * 5);
                p[1] = uint8_t(((x / 6 + y / 6) % 2) * 180 + 30);
                p[2] = uint8_t(y * 7);
                p[3] = 255;
            }
        input = createInputTextureRGBA8(kWidth, kHeight, px.data());
        target = createFramebuffer(kWidth, kHeight);
        if (target.fbo == 0) error = "cannot make the host framebuffer";
        return target.fbo != 0;
    }
    void destroy() {
        deleteTexture(input);
        deleteFramebuffer(target);
        context.destroy();
    }
    std::vector<uint8_t> draw(const PluginModule& m, FFInstanceID id) {
        clearFramebuffer(target, 0, 0, 0, 0);
        bindHostTarget(target.fbo, kViewport);
        if (processFrame(m, id, {input}, target.fbo) != FF_SUCCESS) return {};
        return readPixelsBytes(target);
    }
};

std::atomic<int> logCalls{0};
void FF_CALL countLogLine(char*) { logCalls.fetch_add(1); }

class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.load(LUMIVEX_PLUGIN_PATH, error)) << error;
        ASSERT_EQ(initialise(module), FF_SUCCESS);
    }
    void TearDown() override {
        deinitialise(module);
        module.setLogCallback(nullptr);
        module.unload();
    }

    // Each setting drawn once on one thread, one instance after another.
    std::vector<std::vector<uint8_t>> singleThreadedPictures() {
        std::vector<std::vector<uint8_t>> pictures;
        std::thread([&] {
            ThreadGl gl;
            std::string error;
            if (!gl.create(contextCreation, error)) {
                ADD_FAILURE() << error;
                return;
            }
            for (const Setting& s : kSettings) {
                const FFInstanceID id = instantiate(module, kViewport);
                if (!id) break;
                sendSetting(module, id, s);
                pictures.push_back(gl.draw(module, id));
                deinstantiate(module, id);
            }
            gl.destroy();
        }).join();
        return pictures;
    }

    PluginModule module;
    std::mutex contextCreation;
};

TEST_F(Threads, ManyThreadsDrawTheSinglePicturesAndEveryCallIsAnswered) {
    // The render threads, the churn thread and the UI thread. Nothing has
    // been drawn in this process yet: the first instances are made at the
    // same time on the render threads.
    constexpr int kParties = kRenderThreads + 2;
    Rendezvous contextsMade(kParties), instancesMade(kParties), callsOver(kParties);
    std::atomic<int> failedCalls{0}, renderThreadsDone{0};
    std::vector<std::string> errors(kParties);
    FFInstanceID drawing[kRenderThreads][kInstancesPerThread] = {};
    // Every picture drawn, by setting; compared with the one-thread pictures at the end.
    std::mutex picturesLock;
    std::vector<std::pair<int, std::vector<uint8_t>>> pictures;
    auto keep = [&](int setting, std::vector<uint8_t> picture) {
        if (picture.empty()) {
            failedCalls.fetch_add(1);
            return;
        }
        std::lock_guard<std::mutex> lock(picturesLock);
        pictures.emplace_back(setting, std::move(picture));
    };
    auto settingOf = [](int thread, int instance) { return (thread * kInstancesPerThread + instance) % kSettingCount; };

    std::vector<std::thread> threads;
    for (int t = 0; t < kRenderThreads; ++t) {
        threads.emplace_back([&, t] {
            ThreadGl gl;
            const bool ready = gl.create(contextCreation, errors[size_t(t)]);
            contextsMade.arriveAndWait();
            for (int i = 0; ready && i < kInstancesPerThread; ++i) {
                drawing[t][i] = instantiate(module, kViewport);
                if (!drawing[t][i]) failedCalls.fetch_add(1);
                else sendSetting(module, drawing[t][i], kSettings[settingOf(t, i)]);
            }
            instancesMade.arriveAndWait();
            for (int frame = 0; ready && frame < kFramesPerInstance; ++frame)
                for (int i = 0; i < kInstancesPerThread; ++i)
                    if (drawing[t][i]) keep(settingOf(t, i), gl.draw(module, drawing[t][i]));
            renderThreadsDone.fetch_add(1);
            // GL objects go with the context that made them: each thread
            // destroys its own instances, once the UI thread has let go.
            callsOver.arriveAndWait();
            for (int i = 0; i < kInstancesPerThread; ++i)
                if (drawing[t][i] && deinstantiate(module, drawing[t][i]) != FF_SUCCESS) failedCalls.fetch_add(1);
            if (ready) gl.destroy();
        });
    }

    // Creates, draws with and destroys an instance after every frame.
    threads.emplace_back([&] {
        ThreadGl gl;
        const bool ready = gl.create(contextCreation, errors[kRenderThreads]);
        contextsMade.arriveAndWait();
        instancesMade.arriveAndWait();
        for (int cycle = 0; ready && cycle < kChurnCycles; ++cycle) {
            const FFInstanceID id = instantiate(module, kViewport);
            if (!id) {
                failedCalls.fetch_add(1);
                continue;
            }
            sendSetting(module, id, kSettings[cycle % kSettingCount]);
            keep(cycle % kSettingCount, gl.draw(module, id));
            if (deinstantiate(module, id) != FF_SUCCESS) failedCalls.fetch_add(1);
        }
        callsOver.arriveAndWait();
        if (ready) gl.destroy();
    });

    // A UI thread without GL: reads and sets the drawing instances' values,
    // asks for their display texts and the parameter list, sends time and
    // beat, and switches the log callback, until the drawing is over.
    threads.emplace_back([&] {
        contextsMade.arriveAndWait();
        instancesMade.arriveAndWait();
        const FFUInt32 count = getNumParameters(module);
        for (int round = 0; count != 0 && renderThreadsDone.load() < kRenderThreads; ++round) {
            for (int t = 0; t < kRenderThreads; ++t)
                for (int i = 0; i < kInstancesPerThread; ++i) {
                    const FFInstanceID id = drawing[t][i];
                    if (!id) continue;
                    const Setting& s = kSettings[settingOf(t, i)];
                    sendSetting(module, id, s);
                    if (getParameterFloat(module, id, kAngle) != s.angle) failedCalls.fetch_add(1);
                    if (!getParameterDisplay(module, id, FFUInt32(round) % count)) failedCalls.fetch_add(1);
                    std::string name;
                    if (getParameterDisplayName(module, id, kLook, name) != FF_SUCCESS) failedCalls.fetch_add(1);
                    FFUInt32 events = 0;
                    if (countParameterEvents(module, id, events) != FF_SUCCESS) failedCalls.fetch_add(1);
                    setTime(module, id, 0.01 * round);
                    setBeatInfo(module, id, 120.0f, float(round % 8) / 8.0f);
                }
            if (!getParameterName(module, FFUInt32(round) % count)) failedCalls.fetch_add(1);
            module.setLogCallback(round % 2 ? &countLogLine : nullptr);
            std::this_thread::yield();
        }
        module.setLogCallback(nullptr);
        callsOver.arriveAndWait();
    });

    for (std::thread& thread : threads) thread.join();
    for (const std::string& error : errors) EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(failedCalls.load(), 0);
    EXPECT_EQ(logCalls.load(), 0);

    const std::vector<std::vector<uint8_t>> reference = singleThreadedPictures();
    ASSERT_EQ(int(reference.size()), kSettingCount);
    EXPECT_EQ(pictures.size(), size_t(kRenderThreads * kInstancesPerThread * kFramesPerInstance + kChurnCycles));
    int wrong = 0;
    for (const auto& [setting, picture] : pictures) wrong += picture != reference[size_t(setting)];
    EXPECT_EQ(wrong, 0) << "frames that differ from the same setting drawn on one thread";
}

}  // namespace
