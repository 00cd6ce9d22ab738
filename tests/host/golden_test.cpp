// Golden-image regression: every look on the sample portrait at a fixed
// time, compared with committed references, so an unintended change of any
// look shows up. Set LUMIVEX_UPDATE_GOLDEN=1 to write new references after
// an intended change (and look at them before committing).

#include <cstdlib>
#include <string>

#include "effect/controls.h"
#include "effect/looks.h"
#include "host/host_fixture.h"
#include "media/image.h"
#include "media/image_io.h"

namespace {

using hosttest::HostFixture;
using media::Image;

constexpr int kTile = 64;             // each look is rendered at 64 x 64
constexpr int kMaxChannelDelta = 2;   // of 255: rounding, not a change of any look
constexpr double kMaxMeanDelta = 0.75;

// Columns of the reference sheet for any number of looks: near 3:2, the
// fewest columns whose square is at least 1.5 times the looks (24 looks:
// 6 x 4), the last row part filled.
constexpr int sheetColumns(int looks) {
    int columns = 1;
    while (2 * columns * columns < 3 * looks) ++columns;
    return columns;
}
constexpr int kColumns = sheetColumns(lumivex::kLookCount);
constexpr int kRows = (lumivex::kLookCount + kColumns - 1) / kColumns;

// Box-filters a square picture down to kTile x kTile.
Image shrink(const Image& in) {
    Image out(kTile, kTile);
    const int f = in.width / kTile;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (int j = 0; j < f; ++j)
                    for (int i = 0; i < f; ++i) sum += in.pixel(x * f + i, y * f + j)[c];
                out.pixel(x, y)[c] = uint8_t((sum + uint32_t(f * f / 2)) / uint32_t(f * f));
            }
    return out;
}

class Golden : public HostFixture {};

TEST_F(Golden, AllLooksOnTheSamplePortrait) {
    std::string error;
    Image portrait;
    ASSERT_TRUE(media::readPicture(std::string(LUMIVEX_SOURCE_DIR) + "/samples/astronaut.png", portrait, error))
        << error;
    ASSERT_EQ(portrait.width % kTile, 0);
    Image small = shrink(portrait);

    // GL rows run bottom-up: upload the picture flipped so the tile reads upright.
    media::flipRows(small.rgba, kTile, kTile);
    inputs.push_back(ffglhost::createInputTextureRGBA8(kTile, kTile, small.rgba.data()));
    const FFGLTextureStruct input = inputs.back();

    ffglhost::HostFramebuffer target = ffglhost::createFramebuffer(kTile, kTile);
    const FFGLViewportStruct vp = {0, 0, kTile, kTile};
    Image sheet(kTile * kColumns, kTile * kRows);

    for (int look = 0; look < lumivex::kLookCount; ++look) {
        ffglhost::bindHostTarget(target.fbo, vp);
        FFInstanceID id = instantiate(vp);
        ASSERT_NE(id, nullptr);
        hosting::setParameterFloat(module, id, lumivex::parameterNamed("Speed"), 0.0f);  // look time stays at 0
        hosting::setParameterFloat(module, id, lumivex::parameterNamed("Look"), float(look));
        ASSERT_EQ(hosting::processFrame(module, id, {input}, target.fbo), FF_SUCCESS);
        deinstantiate(id);
        Image tile(kTile, kTile);
        tile.rgba = ffglhost::readPixelsBytes(target);
        media::flipRows(tile.rgba, kTile, kTile);
        media::blit(sheet, tile, (look % kColumns) * kTile, (look / kColumns) * kTile);
    }
    ffglhost::deleteFramebuffer(target);

    const std::string referencePath = std::string(LUMIVEX_SOURCE_DIR) + "/tests/golden/looks.png";
    const char* update = std::getenv("LUMIVEX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(media::writePng(referencePath, sheet, error)) << error;
        GTEST_SKIP() << "wrote " << referencePath;
    }
    Image reference;
    ASSERT_TRUE(media::readPicture(referencePath, reference, error)) << error;
    ASSERT_TRUE(reference.width % kTile == 0 && reference.height % kTile == 0);

    // Tiles are found by look index in the reference's own layout, so that a
    // look added at the end shows the old ones unchanged and only itself
    // missing (its sheet has other columns).
    const int refColumns = reference.width / kTile, refRows = reference.height / kTile;
    auto referenceTile = [&](int look) -> const uint8_t* {
        if (look / refColumns >= refRows) return nullptr;
        const uint8_t* tile = reference.pixel((look % refColumns) * kTile, (look / refColumns) * kTile);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile * 4; ++x)
                if (tile[size_t(y) * size_t(reference.width) * 4 + size_t(x)] != 0) return tile;
        return nullptr;  // the blank rest of a last row
    };
    for (int look = 0; look < lumivex::kLookCount; ++look) {
        const uint8_t* expected = referenceTile(look);
        if (!expected) {
            ADD_FAILURE() << lumivex::kLooks[look].name << " has no tile in " << referencePath
                          << " yet: render it with LUMIVEX_UPDATE_GOLDEN=1, look at it, commit it";
            continue;
        }
        const int ox = (look % kColumns) * kTile, oy = (look / kColumns) * kTile;
        int worst = 0;
        double sum = 0;
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile * 4; ++x) {
                const int d = std::abs(int(sheet.pixel(ox, oy + y)[x]) -
                                       int(expected[size_t(y) * size_t(reference.width) * 4 + size_t(x)]));
                worst = std::max(worst, d);
                sum += d;
            }
        const double mean = sum / (kTile * kTile * 4);
        EXPECT_LE(worst, kMaxChannelDelta) << lumivex::kLooks[look].name;
        EXPECT_LE(mean, kMaxMeanDelta) << lumivex::kLooks[look].name;
    }
    EXPECT_EQ(referenceTile(lumivex::kLookCount), nullptr) << "the reference holds more looks than the list";
    EXPECT_TRUE(reference.width == sheet.width && reference.height == sheet.height)
        << "the reference's layout is not this list's: write it again (LUMIVEX_UPDATE_GOLDEN=1)";
    if (HasFailure()) {
        const std::string actual = "golden_looks_actual.png";
        media::writePng(actual, sheet, error);
        ADD_FAILURE() << "this run's sheet is in " << actual;
    }
}

}  // namespace
