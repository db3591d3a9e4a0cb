/*
 * Pins the fixed table entries, prices and learning behaviour of the pieces behind the literal
 * predictor. Most tests compare single values with known numbers; the mixer test instead runs the
 * add, select, mix, update cycle for many rounds and asks only that the error falls. The tests
 * share no fixture, and the log capture is installed and removed inside the one test that needs
 * it.
 */
#include "LibComp/src/mPwcmTools.h"

#include "LibUtil/src/mException.h"
#include "LibUtil/src/mLoggerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PwcmTools, SquashAndStretchValues)
{
    struct Case
    {
        int x, squash;
    };
    // Inputs outside -2047..2047 must saturate: 2048 and 5000 both give 4095, and -2048 gives 0.
    const Case squashCases[] = {{0, 2047}, {1, 2051}, {2047, 4094}, {-2047, 1}, {2048, 4095}, {-2048, 0}, {5000, 4095}};
    for (const Case& c : squashCases)
        EXPECT_EQ(LibComp::mPwcmTools::squash(c.x), c.squash) << c.x;
    // The struct serves with its roles turned here: x is the probability passed to stretch, and
    // the field squash holds the expected result.
    const Case stretchCases[] = {{2047, 0}, {2048, 1}, {0, -2047}, {4095, 2047}};
    for (const Case& c : stretchCases)
        EXPECT_EQ(LibComp::mPwcmTools::stretch(c.x), c.squash) << c.x;
    // stretch inverts squash wherever squash takes a value first
    for (int x = -2047; x <= 2047; ++x) {
        // Several x share one p where the curve is flat, so stretch(p) may lie below x but has to
        // lead back to the same p.
        const int p = LibComp::mPwcmTools::squash(x);
        EXPECT_LE(LibComp::mPwcmTools::stretch(p), x);
        EXPECT_EQ(LibComp::mPwcmTools::squash(LibComp::mPwcmTools::stretch(p)), p);
    }
}

TEST(PwcmTools, BitHistoryStates)
{
    using LibComp::mPwcmTools::bitHistoryState;
    EXPECT_EQ(LibComp::mPwcmTools::stateProbability(0), 2048);
    const auto& start = bitHistoryState(0);
    EXPECT_EQ(start.zeros, 0);
    EXPECT_EQ(start.ones, 0);
    EXPECT_GT(bitHistoryState(start.next1).ones, 0);
    EXPECT_GT(bitHistoryState(start.next0).zeros, 0);
    // the long runs hold their place on a repeat of their bit
    EXPECT_EQ(bitHistoryState(252).ones, 512);
    EXPECT_EQ(bitHistoryState(252).next1, 252);
    EXPECT_EQ(bitHistoryState(253).zeros, 512);
    EXPECT_EQ(bitHistoryState(253).next0, 253);
    // a run of ones reaches the long run, and its probability rises on the way
    int state = 0, probability = LibComp::mPwcmTools::stateProbability(0);
    for (int i = 0; i < 60; ++i) {
        // State 252 leads to itself on a 1, so 60 only has to be enough steps; extra ones change
        // neither state nor probability.
        state = bitHistoryState(state).next1;
        EXPECT_GE(LibComp::mPwcmTools::stateProbability(state), probability);
        probability = LibComp::mPwcmTools::stateProbability(state);
    }
    EXPECT_EQ(state, 252);
}

TEST(PwcmTools, FreshModelPricesItsFirstBitAtTheMappedProbability)
{
    // All weights 0 mix to squash(0) = 2047, bucket 511 (row 15, fraction 31): a 1 has 1956/4096.
    LibComp::mCodecMemorySink sink;
    LibComp::mRangeEncoder encoder(sink);
    const LibComp::mPwcmLiteralModel model(encoder);
    const int one = model.literalPrice(0, false, 0, 0x80) - model.literalPrice(0, false, 0, 0x00);
    // The first bit differs; the seven zero bits after it see fresh (equal) cells of other nodes.
    EXPECT_EQ(one, LibComp::mPwcmLiteralModel::priceOfOne(1956) - LibComp::mPwcmLiteralModel::priceOfZero(1956));
    // An even chance costs 2048 either way, and probability 0 has a finite price, four times that
    // of 1.
    EXPECT_EQ(LibComp::mPwcmLiteralModel::priceOfOne(2048), 2048);
    EXPECT_EQ(LibComp::mPwcmLiteralModel::priceOfZero(2048), 2048);
    EXPECT_EQ(LibComp::mPwcmLiteralModel::priceOfOne(0), 4 * LibComp::mPwcmLiteralModel::priceOfOne(1));
}

} // namespace

namespace {

TEST(PwcmMixer, LearnsToTrustTheInputThatPredicts)
{
    for (int outputs : {1, 3}) {
        LibComp::mPwcmMixer mixer(2, 4, outputs);
        int early = 0, late = 0;
        for (int round = 0; round < 3000; ++round) {
            // 7919 leaves 4 when divided by 5, so from round 0 the bits run 1, 0, 0, 0, 1 and then
            // repeat.
            const int bit = (round * 7919) % 5 < 2; // a pattern the first input knows
            mixer.add(bit ? 1500 : -1500);
            // Over ten rounds this sign is split evenly among the 1 bits and among the 0 bits, so
            // by itself it says nothing about the bit.
            mixer.add((round % 2) ? 800 : -800); // noise
            for (int o = 0; o < outputs; ++o)
                mixer.select(round % 4);
            const int p = mixer.mix();
            // Distance from the certain answer: p = 4000 is an error of 95 for a 1 and of 4000 for
            // a 0. Both sums cover 200 rounds, so they compare directly.
            const int error = bit ? 4095 - p : p;
            if (round < 200)
                early += error;
            else if (round >= 2800)
                late += error;
            mixer.update(bit);
        }
        EXPECT_LT(late, early) << outputs << " outputs";
    }
}

TEST(PwcmMixer, MoreThanFourOutputsFailTheBaseLibrarysCheckWithALogLine)
{
    const std::string text = "Assert failure line 50, file 'libraries/LibComp/src/mPwcmTools': n<=4\n\nMessage:\n";
    mLoggerTestSupport::LoggedLines::install();
    bool thrown = false;
    try {
        LibComp::mPwcmMixer mixer(8, 1, 5);
    } catch (const mException& failure) {
        thrown = true;
        EXPECT_EQ(std::string(failure.message().c_str()), text);
    } catch (...) {
    }
    // The catch-all above lets control get here whatever was thrown, so the capture is removed on
    // that path too.
    const std::vector<std::string> lines = mLoggerTestSupport::LoggedLines::take();
    mLoggerTestSupport::LoggedLines::uninstall();
    EXPECT_TRUE(thrown) << "five outputs were accepted or refused another way";
    // Has to be fatal, since the checks below index lines[0].
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR:", 0), 0u);
    EXPECT_NE(lines[0].find(":libraries/LibUtil/src/mException:"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("mException: " + text), std::string::npos) << lines[0];
}

TEST(PwcmTools, OtherBuilders)
{
    // the literal model's map uses 1024 buckets; a fresh mix of 2047 lands in bucket 511
    EXPECT_EQ(LibComp::mPwcmTools::bucketTable(1024)[2047], 511);
    const auto small = LibComp::mPwcmTools::bucketTable(64);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[4095], 63);
    // The table must have an entry for 4096 as well, one past the largest 12-bit probability.
    EXPECT_EQ(small[4096], small[4095]);
    EXPECT_EQ(LibComp::mPwcmTools::adaptiveMapStart()[0], 2048 * 8);

    const auto shift = LibComp::mPwcmTools::shiftRegisterStates();
    EXPECT_EQ(shift.next0[0], 2);
    EXPECT_EQ(shift.next1[0], 3);
    EXPECT_EQ(shift.next1[3], 7);
    // 200 is 11001000 in binary; shifted and cut to eight bits it is 10010000, or 144. The top bit
    // stays set as a marker above the seven latest bits.
    EXPECT_EQ(shift.next0[200], ((200 << 1) & 0xFF) | 0x80);
    EXPECT_EQ(shift.probability[0], 2048);
    EXPECT_GT(shift.probability[3], 2048); // a 1 seen
    EXPECT_LT(shift.probability[2], 2048); // a 0 seen
}

} // namespace
