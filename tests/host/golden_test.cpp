// Golden-image regression: all 24 looks on the sample portrait at a fixed
// time, compared with committed references, so an unintended change of any
// look shows up. Set LUMIVEX_UPDATE_GOLDEN=1 to write new references after
// an intended change (and look at them before committing).

#include <cstdlib>
#include <string>

#include "effect/looks.h"
#include "host/host_fixture.h"
#include "host/png_file.h"

namespace {

using hosttest::HostFixture;
using hosttest::PngImage;

constexpr uint32_t kTile = 64;        // each look is rendered at 64 x 64
constexpr uint32_t kColumns = 6;      // 6 x 4 tiles on one reference sheet
constexpr int kMaxChannelDelta = 2;   // of 255: rounding, not a change of any look
constexpr double kMaxMeanDelta = 0.75;

// Box-filters a square picture down to kTile x kTile.
PngImage shrink(const PngImage& in) {
    PngImage out;
    out.width = out.height = kTile;
    out.rgba.resize(size_t(kTile) * kTile * 4);
    const uint32_t f = in.width / kTile;
    for (uint32_t y = 0; y < kTile; ++y)
        for (uint32_t x = 0; x < kTile; ++x)
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (uint32_t j = 0; j < f; ++j)
                    for (uint32_t i = 0; i < f; ++i) sum += in.rgba[((size_t(y) * f + j) * in.width + x * f + i) * 4 + c];
                out.rgba[(size_t(y) * kTile + x) * 4 + c] = uint8_t((sum + f * f / 2) / (f * f));
            }
    return out;
}

class Golden : public HostFixture {};

TEST_F(Golden, AllLooksOnTheSamplePortrait) {
    std::string error;
    PngImage portrait;
    ASSERT_TRUE(hosttest::readPng(std::string(LUMIVEX_SOURCE_DIR) + "/samples/astronaut.png", portrait, error)) << error;
    ASSERT_EQ(portrait.width % kTile, 0u);
    const PngImage small = shrink(portrait);

    // GL rows run bottom-up: upload the picture flipped so the tile reads upright.
    std::vector<uint8_t> upload(small.rgba.size());
    for (uint32_t y = 0; y < kTile; ++y)
        std::copy_n(&small.rgba[size_t(kTile - 1 - y) * kTile * 4], kTile * 4, &upload[size_t(y) * kTile * 4]);
    inputs.push_back(ffglhost::createInputTextureRGBA8(kTile, kTile, upload.data()));
    const FFGLTextureStruct input = inputs.back();

    ffglhost::HostFramebuffer target = ffglhost::createFramebuffer(kTile, kTile);
    const FFGLViewportStruct vp = {0, 0, kTile, kTile};
    PngImage sheet;
    sheet.width = kTile * kColumns;
    sheet.height = kTile * ((lumivex::kLookCount + kColumns - 1) / kColumns);  // a last row part filled
    sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 0);

    for (int look = 0; look < lumivex::kLookCount; ++look) {
        ffglhost::bindHostTarget(target.fbo, vp);
        FFInstanceID id = instantiate(vp);
        ASSERT_NE(id, nullptr);
        ffglhost::setParameterFloat(module, id, 7, 0.0f);  // Speed 0: look time stays at 0
        ffglhost::setParameterFloat(module, id, 0, float(look));
        ASSERT_EQ(ffglhost::processFrame(module, id, {input}, target.fbo), FF_SUCCESS);
        deinstantiate(id);
        const std::vector<uint8_t> px = ffglhost::readPixelsBytes(target);
        const uint32_t ox = (look % kColumns) * kTile, oy = (look / kColumns) * kTile;
        for (uint32_t y = 0; y < kTile; ++y)
            std::copy_n(&px[size_t(kTile - 1 - y) * kTile * 4], kTile * 4,
                        &sheet.rgba[((size_t(oy) + y) * sheet.width + ox) * 4]);
    }
    ffglhost::deleteFramebuffer(target);

    const std::string referencePath = std::string(LUMIVEX_SOURCE_DIR) + "/tests/golden/looks.png";
    const char* update = std::getenv("LUMIVEX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(hosttest::writePng(referencePath, sheet, error)) << error;
        GTEST_SKIP() << "wrote " << referencePath;
    }
    PngImage reference;
    ASSERT_TRUE(hosttest::readPng(referencePath, reference, error)) << error;
    ASSERT_EQ(reference.width, sheet.width);
    ASSERT_EQ(reference.height, sheet.height);

    for (int look = 0; look < lumivex::kLookCount; ++look) {
        const uint32_t ox = (look % kColumns) * kTile, oy = (look / kColumns) * kTile;
        int worst = 0;
        double sum = 0;
        for (uint32_t y = 0; y < kTile; ++y)
            for (uint32_t x = 0; x < kTile * 4; ++x) {
                const size_t i = ((size_t(oy) + y) * sheet.width + ox) * 4 + x;
                const int d = std::abs(int(sheet.rgba[i]) - int(reference.rgba[i]));
                worst = std::max(worst, d);
                sum += d;
            }
        const double mean = sum / (kTile * kTile * 4);
        EXPECT_LE(worst, kMaxChannelDelta) << lumivex::kLooks[look].name;
        EXPECT_LE(mean, kMaxMeanDelta) << lumivex::kLooks[look].name;
    }
    if (HasFailure()) {
        const std::string actual = "golden_looks_actual.png";
        hosttest::writePng(actual, sheet, error);
        ADD_FAILURE() << "this run's sheet is in " << actual;
    }
}

}  // namespace
