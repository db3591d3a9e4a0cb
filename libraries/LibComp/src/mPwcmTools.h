#pragma once
// Probability tools of the PWCM literal coder: logistic squash and stretch, a bit-history state
// machine, and the literal model that mixes order-0, order-1 and order-2 histories with an
// adaptive map. Writer and reader run the same arithmetic, so every value here is stream format.
#include "LibComp/src/mRangeCoder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace LibComp {

namespace mPwcmTools {

// 12-bit probability of the logistic of x / 256 (x in any range).
int squash(int x);
// Inverse of squash over 12-bit probabilities: -2047..2047.
int stretch(int p);

struct BitHistoryState
{
    int16_t zeros;
    int16_t ones;
    uint8_t next0;
    uint8_t next1;
};
const BitHistoryState& bitHistoryState(int state);
// Probability of a 1 (12 bits) after the counts of a state.
int stateProbability(int state);

// The bucket of a 12-bit probability for a map of n buckets (the literal model uses 1024).
std::vector<int16_t> bucketTable(int n);
// Adaptive-map start values: each state's probability of a 1 in 15 bits.
std::vector<int16_t> adaptiveMapStart();

// A simpler history: the state is a shift register of the recent bits below a leading 1.
struct ShiftRegisterStates
{
    std::array<uint8_t, 256> next0{};
    std::array<uint8_t, 256> next1{};
    std::array<int16_t, 256> probability{}; // of a 1, 12 bits
};
ShiftRegisterStates shiftRegisterStates();

} // namespace mPwcmTools

// A general mixer of stretched probabilities: N inputs, M weight sets, S outputs (at most 4);
// with several outputs a second mixer combines them into one.
class mPwcmMixer
{
public:
    // Throws mException (the failed check "n<=4") for more than four outputs.
    mPwcmMixer(int inputs, int weightSets, int outputs);
    void add(int input);
    // Chooses the weight set of the next output (in output order).
    void select(int weightSet);
    // 12-bit probability of a 1.
    int mix();
    // Trains the weight sets that mixed with the coded bit and starts the next round of inputs.
    void update(int bit);

private:
    static int dot(const int* inputs, const int16_t* weights, int count);
    static void train(const int* inputs, int16_t* weights, int count, int error, int rounding, int shift);

    int mInputCount;
    int mOutputCount;
    std::vector<int> mInputs;
    int mAdded = 0;
    std::vector<int16_t> mWeights;
    std::vector<int> mSelected;
    std::vector<int> mOutputs;
    std::vector<int> mStretchedOutputs;
    std::vector<int16_t> mFinalWeights;
    int mFinalOutput = 2048;
};

class mPwcmLiteralModel
{
public:
    // Reading form: decodes through the codec's range decoder.
    explicit mPwcmLiteralModel(mRangeDecoder& decoder);
    // Writing form: codes through the range encoder and prices its bits.
    explicit mPwcmLiteralModel(mRangeEncoder& encoder);
    ~mPwcmLiteralModel();
    mPwcmLiteralModel(const mPwcmLiteralModel&) = delete;
    mPwcmLiteralModel& operator=(const mPwcmLiteralModel&) = delete;

    int decodeLiteral(int order2Context, bool matched, int matchByte);
    // Returns the price of the coded byte in 1/2048 bit.
    int encodeLiteral(int order2Context, bool matched, int matchByte, int byte);
    int literalPrice(int order2Context, bool matched, int matchByte, int byte) const;

    // Price of a 1 bit at a 12-bit probability p of a 1 (0..4095), in 1/2048 bit.
    static int priceOfOne(int p);
    static int priceOfZero(int p);

    struct Tables; // the adaptive state of one model (about 0.75 MB)

private:
    struct BitContext;
    BitContext prepareBit(int order2Context, bool matched, int matchByte, int node, int bitIndex) const;
    void adaptBit(const BitContext& context, int bit);

    std::unique_ptr<Tables> mTables;
    mRangeDecoder* mDecoder = nullptr;
    mRangeEncoder* mEncoder = nullptr;
};

} // namespace LibComp
