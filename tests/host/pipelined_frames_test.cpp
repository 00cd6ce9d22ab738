// The clip path's way through the session (pictures as rows in GL order
// through pixel buffers, each frame read back after the next is drawn) gives
// the frames the plain calls give, in the same order: a different picture
// every frame, so a frame handed back one place late or upside down shows.
// "Speed" 0 holds the look's time, so the two runs see the same look.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "media/image.h"
#include "session/effect_session.h"
#include "hosting/core/param_values.h"

namespace {

// A picture unlike its neighbours in the sequence: a ramp shifted by
// `index`, with the top and bottom rows told apart; alpha varying when asked.
media::Image pictureNumber(int index, int width, int height, bool withAlpha) {
    media::Image p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.pixel(x, y);
            px[0] = uint8_t((x * 255) / (width - 1));
            px[1] = uint8_t((y * 255) / (height - 1));
            px[2] = uint8_t((index * 37 + x + 3 * y) & 0xff);
            px[3] = withAlpha ? uint8_t(40 + (x + y + index * 11) % 216) : 255;
        }
    return p;
}

class PipelinedFrames : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(session.load(LUMIVEX_PLUGIN_PATH, error)) << error;
        ASSERT_TRUE(session.start(kWidth, kHeight, error)) << error;
        std::vector<hosting::ParamSetting> settings;
        ASSERT_TRUE(hosting::resolveSetting(session.catalog(), "Speed=0", settings, error)) << error;
        session.apply(settings);
    }
    void useLook(const std::string& name) {
        hosting::ParamSetting look;
        std::string error;
        ASSERT_TRUE(hosting::resolveLook(session.catalog(), name, look, error)) << error;
        session.apply(look);
    }

    static constexpr int kWidth = 96, kHeight = 54;
    session::EffectSession session;
};

TEST_F(PipelinedFrames, SameFramesInTheSameOrderAsThePlainCalls) {
    struct Case {
        const char* look;
        bool alpha;
    };
    const Case cases[] = {{"High Key", false}, {"Underwater", false}, {"Underwater", true}};
    // More frames than are ever held back, and a count that leaves some
    // held at the end.
    constexpr int kFrames = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.look) + (c.alpha ? ", with alpha" : ", opaque"));
        useLook(c.look);
        std::string error;
        // The plain calls, read back premultiplied as the pipelined ones are.
        std::vector<media::Image> plain;
        for (int i = 0; i < kFrames; ++i) {
            session.setInput(pictureNumber(i, kWidth, kHeight, c.alpha));
            ASSERT_TRUE(session.renderFrame(error)) << error;
            plain.push_back(session.readFrame(true));
        }
        // The pipelined calls: rows handed over premultiplied, from the last.
        const ptrdiff_t stride = ptrdiff_t(kWidth) * 4;
        std::vector<media::Image> piped;
        std::deque<int> held;
        auto finishOldest = [&] {
            media::Image frame(kWidth, kHeight);
            ASSERT_TRUE(session.finishReadFrame(frame.rgba.data() + (kHeight - 1) * stride, -stride, error)) << error;
            piped.push_back(frame);
            held.pop_front();
        };
        for (int i = 0; i < kFrames; ++i) {
            media::Image in = pictureNumber(i, kWidth, kHeight, c.alpha);
            media::premultiply(in.rgba);
            ASSERT_TRUE(session.setInputRows(kWidth, kHeight, in.rgba.data() + (kHeight - 1) * stride, -stride, error))
                << error;
            ASSERT_TRUE(session.renderFrame(error)) << error;
            ASSERT_TRUE(session.startReadFrame(error)) << error;
            held.push_back(i);
            EXPECT_EQ(session.framesBeingRead(), int(held.size()));
            if (session.framesBeingRead() > session::EffectSession::kFramesHeld) finishOldest();
        }
        while (!held.empty()) finishOldest();
        EXPECT_EQ(session.framesBeingRead(), 0);
        ASSERT_EQ(piped.size(), plain.size());
        for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(piped[size_t(i)].rgba == plain[size_t(i)].rgba) << "frame " << i;
        // The plain calls still work after the pipelined ones.
        session.setInput(pictureNumber(0, kWidth, kHeight, c.alpha));
        ASSERT_TRUE(session.renderFrame(error)) << error;
        EXPECT_TRUE(session.readFrame(true).rgba == plain[0].rgba);
    }
}

}  // namespace
