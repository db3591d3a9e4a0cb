// The image layouts' bilinear reads (TextureView::Layout), and their reads at coordinates in
// [0, 1] (sampleUnit2D), against the general reads of the same texels, which keep the driver's
// semantics: every format, channel count and address mode, with coordinates inside, on and past
// the edges, and ones that are not numbers.
#include "cuda/standin/KernelApi.h"

#include <gtest/gtest.h>

#include <Imath/half.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace textureFetchTest {

using cudaStandIn::Texel;
using cudaStandIn::TextureView;

// One row of the comparison: how the texels are stored, and the layout prepareTexelReads() must
// pick for them.
struct Format
{
    const char* name;
    CUarray_format format;
    unsigned channels;
    bool normalisedRead;
    TextureView::Layout layout;
};

// One row for each layout but General. The 8-bit rows need normalisedRead, as without it
// filtersLinearly() turns the filter off; halves and floats filter either way.
const Format formats[] = {
    {"8-bit RGBA", CU_AD_FORMAT_UNSIGNED_INT8, 4, true, TextureView::Layout::Unorm8x4},
    {"8-bit grey", CU_AD_FORMAT_UNSIGNED_INT8, 1, true, TextureView::Layout::Unorm8x1},
    {"half RGBA", CU_AD_FORMAT_HALF, 4, false, TextureView::Layout::Half4},
    {"half grey", CU_AD_FORMAT_HALF, 1, false, TextureView::Layout::Half1},
    {"float RGBA", CU_AD_FORMAT_FLOAT, 4, false, TextureView::Layout::Float4},
    {"float grey", CU_AD_FORMAT_FLOAT, 1, false, TextureView::Layout::Float1},
};

// Texel bytes of the format with values of every kind it holds: for halves and floats negative
// ones, subnormal ones and large ones too.
std::vector<unsigned char> texelBytes(const Format& format, std::size_t count, std::mt19937& random)
{
    // Any format but the 8-bit and half ones counts as 4 bytes, which suits this table's floats
    // only.
    const unsigned channelBytes = format.format == CU_AD_FORMAT_UNSIGNED_INT8 ? 1 : format.format == CU_AD_FORMAT_HALF ? 2 : 4;
    std::vector<unsigned char> bytes(count * format.channels * channelBytes);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (std::size_t i = 0; i < count * format.channels; ++i)
    {
        float v = value(random);
        // At most 3e-6, below the smallest normal half (about 6.1e-5). The periods 7, 11 and 13
        // share no factor with 4, so with four channels the special values move from channel to
        // channel: i = 3, 10, 17 are channels 3, 2, 1.
        if (i % 7 == 3)
            v *= 1e-6f;
        // At most 9000, so it still fits a half, whose largest value is 65504, and no infinity
        // gets into the filter.
        if (i % 11 == 5)
            v *= 3000.0f;
        if (format.format == CU_AD_FORMAT_UNSIGNED_INT8)
            bytes[i] = static_cast<unsigned char>(random() & 0xFF);
        else if (format.format == CU_AD_FORMAT_HALF)
        {
            const std::uint16_t bits = Imath::half(v).bits();
            std::memcpy(&bytes[2 * i], &bits, 2);
        }
        else
        {
            // The factors stack: i = 45 also has i % 7 == 3, so at most 3e-6 * 1e-40 is left,
            // which rounds to a zero that keeps its sign.
            if (i % 13 == 6)
                v *= 1e-40f; // subnormal
            std::memcpy(&bytes[4 * i], &v, 4);
        }
    }
    return bytes;
}

// Compares bits, not values: 0 and -0 differ, and equal NaN patterns match. The filters write f
// alone, so i has to come out the same on both sides too.
bool sameTexel(const Texel& a, const Texel& b)
{
    return std::memcmp(a.f, b.f, sizeof a.f) == 0 && std::memcmp(a.i, b.i, sizeof a.i) == 0;
}

} // namespace textureFetchTest

using namespace textureFetchTest;

TEST(TextureFetch, ImageLayoutsFilterAsTheGeneralReadsDoToTheBit)
{
    const CUaddress_mode modes[] = {CU_TR_ADDRESS_MODE_WRAP, CU_TR_ADDRESS_MODE_CLAMP, CU_TR_ADDRESS_MODE_MIRROR,
                                    CU_TR_ADDRESS_MODE_BORDER};
    // ±1e20 lies past the 1e15 limit of texelCoordinate(), and the last three make sample() return
    // an empty texel. -0.0f passes sampleUnit2D()'s x >= 0 test and so takes the unit path.
    const float edgeCases[] = {0.0f, -0.0f, 1.0f, 0.5f, -1.0f, 2.0f, 1e-30f, -1e20f, 1e20f, NAN, INFINITY, -INFINITY};
    // A fixed seed, so that a failing point comes up again on the next run.
    std::mt19937 random(3);
    int compared = 0;
    // 5 x 3 has inner texels as well as edges. Along an axis of size 1 no pair of neighbours fits
    // inside, so each lookup there goes through the address mode.
    for (const Format& format : formats)
        for (const auto& [width, height] : {std::pair<std::size_t, std::size_t>{5, 3}, {1, 4}, {6, 1}, {1, 1}})
        {
            const std::vector<unsigned char> texels = texelBytes(format, width * height, random);
            const std::size_t rowBytes = texels.size() / height;
            // Rows a few bytes apart, as a pitched binding lays them.
            const std::size_t pitch = rowBytes + 12;
            // The gap between rows stays zero, so a read with the wrong row step picks up other
            // bytes.
            std::vector<unsigned char> memory(pitch * height);
            for (std::size_t y = 0; y < height; ++y)
                std::memcpy(&memory[y * pitch], &texels[y * rowBytes], rowBytes);
            for (const TextureView::Kind kind : {TextureView::Kind::Array2D, TextureView::Kind::Pitched2D})
                for (const bool normalisedCoordinates : {true, false})
                    for (const CUaddress_mode modeX : modes)
                        for (const CUaddress_mode modeY : modes)
                        {
                            // This view never goes through prepareTexelReads(): sample() takes the
                            // general path only while layout is General.
                            TextureView general;
                            general.kind = kind;
                            general.data = memory.data();
                            general.width = width;
                            general.height = height;
                            general.pitch = pitch;
                            general.format = format.format;
                            general.channels = format.channels;
                            general.normalisedRead = format.normalisedRead;
                            general.normalisedCoordinates = normalisedCoordinates;
                            general.addressMode[0] = modeX;
                            general.addressMode[1] = modeY;
                            general.filterMode = CU_TR_FILTER_MODE_LINEAR;
                            // Copied once every field is set, since prepareTexelReads() picks
                            // unitBilinear from the kind, data, sizes, filter and coordinate mode
                            // as they are at the call.
                            TextureView special = general;
                            cudaStandIn::prepareTexelReads(special);
                            // With layout General the special view would be compared with its own
                            // path and pass, so a wrong layout ends the test here.
                            ASSERT_EQ(special.layout, format.layout) << format.name;
                            // 2.5 texture lengths either way, enough for wrapping and for the
                            // mirror's period of two lengths to repeat.
                            const float reach = normalisedCoordinates ? 2.5f : 2.5f * float(std::max(width, height));
                            std::uniform_real_distribution<float> coordinate(-reach, reach);
                            std::vector<std::pair<float, float>> points;
                            for (int i = 0; i < 40; ++i)
                                points.push_back({coordinate(random), coordinate(random)});
                            // The image textures' coordinates after their border modes.
                            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                            // Of the points above, only about one in 25 has both normalised
                            // coordinates in [0, 1], too few to exercise the unit path.
                            for (int i = 0; i < 40; ++i)
                                points.push_back({unit(random), unit(random)});
                            // With width 5, 0 and 1e-30 give lower index -1, while 1 and
                            // 0.99999994 give 4, whose right neighbour 5 is past the edge.
                            for (const float edge : {0.0f, -0.0f, 1.0f, 0.99999994f, 1e-30f})
                                points.push_back({edge, unit(random)}), points.push_back({unit(random), edge});
                            for (const float edge : edgeCases)
                                points.push_back({edge, coordinate(random)}), points.push_back({coordinate(random), edge});
                            // Texel centres and the lines between them.
                            for (std::size_t i = 0; i <= 2 * width; ++i)
                            {
                                // Unnormalised, i = 3 gives 1.5, the centre of texel 1 with weight
                                // 0, and i = 4 gives 2.0, halfway between texels 1 and 2.
                                const float at = normalisedCoordinates ? float(i) / float(2 * width) : 0.5f * float(i);
                                points.push_back({at, at});
                            }
                            for (const auto& [u, v] : points)
                            {
                                const Texel expected = cudaStandIn::sample2D(general, u, v);
                                const Texel found = cudaStandIn::sample2D(special, u, v);
                                // Outside [0, 1], or without normalised coordinates, this falls
                                // back to sample2D() and repeats the read above.
                                const Texel unitFound = cudaStandIn::sampleUnit2D(special, u, v);
                                ++compared;
                                if (!sameTexel(found, expected) || !sameTexel(unitFound, expected))
                                {
                                    const Texel& wrong = sameTexel(found, expected) ? unitFound : found;
                                    ADD_FAILURE() << format.name << " " << width << " x " << height << " modes " << modeX
                                                  << ", " << modeY << (normalisedCoordinates ? " normalised" : "")
                                                  << (sameTexel(found, expected) ? " (unit read)" : "")
                                                  << " at (" << u << ", " << v << "): " << wrong.f[0] << " "
                                                  << wrong.f[1] << " " << wrong.f[2] << " " << wrong.f[3]
                                                  << " where the general read gives " << expected.f[0] << " "
                                                  << expected.f[1] << " " << expected.f[2] << " " << expected.f[3];
                                    // Ends the whole test at the first mismatch, as ADD_FAILURE
                                    // alone would let the loops go on.
                                    return;
                                }
                            }
                        }
        }
    // Guards against loops that compare nothing; a full run makes 186624 comparisons.
    EXPECT_GT(compared, 50000);
}

TEST(TextureFetch, OtherFormatsAndPointFilteringKeepTheGeneralReads)
{
    // Layouts are the images' formats only; anything else reads through the general path.
    const struct
    {
        CUarray_format format;
        unsigned channels;
        bool normalisedRead;
    } others[] = {
        {CU_AD_FORMAT_UNSIGNED_INT8, 4, false}, {CU_AD_FORMAT_UNSIGNED_INT8, 2, true}, {CU_AD_FORMAT_SIGNED_INT8, 4, true},
        {CU_AD_FORMAT_UNSIGNED_INT16, 1, true}, {CU_AD_FORMAT_HALF, 2, false},          {CU_AD_FORMAT_FLOAT, 3, false},
        {CU_AD_FORMAT_SIGNED_INT32, 1, false},
    };
    for (const auto& other : others)
    {
        // The layout depends on these three fields alone, so kind, data and sizes can keep their
        // defaults.
        TextureView view;
        view.format = other.format;
        view.channels = other.channels;
        view.normalisedRead = other.normalisedRead;
        cudaStandIn::prepareTexelReads(view);
        EXPECT_EQ(view.layout, TextureView::Layout::General) << other.format << " x " << other.channels;
    }
    // An image layout filtered by points reads the nearest texel as before.
    const unsigned char grey[] = {10, 200, 30, 40};
    TextureView view;
    view.kind = TextureView::Kind::Array2D;
    view.data = grey;
    view.width = 2;
    view.height = 2;
    view.pitch = 2;
    view.format = CU_AD_FORMAT_UNSIGNED_INT8;
    view.normalisedRead = true;
    view.normalisedCoordinates = true;
    view.filterMode = CU_TR_FILTER_MODE_POINT;
    cudaStandIn::prepareTexelReads(view);
    // u = 0.75 * 2 = 1.5 and v = 0.25 * 2 = 0.5 floor to texel (1, 0), the byte 200. sample()
    // tests the filter before the layout, so the image path is not entered.
    EXPECT_EQ(cudaStandIn::sample2D(view, 0.75f, 0.25f).f[0], 200 / 255.0f);
    // sample() reads filterMode at each call and the layout does not depend on it, so sample2D()
    // needs no new prepareTexelReads(). unitBilinear stays null from the point-filtered call.
    view.filterMode = CU_TR_FILTER_MODE_LINEAR;
    // u = 1.0 lies halfway between texels 0 and 1, and v = 0.5 is the centre of row 0, so row 1
    // has weight 0. The sum follows blend()'s order of operations, which lets it be compared
    // exactly.
    EXPECT_EQ(cudaStandIn::sample2D(view, 0.5f, 0.25f).f[0], 10 / 255.0f * 0.5f + 200 / 255.0f * 0.5f);
}
