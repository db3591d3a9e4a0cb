#pragma once
// Probability tools of the PWCM literal coder: logistic squash and stretch, a bit-history state
// machine, and the literal model that mixes order-0, order-1 and order-2 histories with an
// adaptive map. Writer and reader run the same arithmetic, so every value here is stream format.
#include "LibComp/src/mRangeCoder.h"

#include <cstdint>
#include <memory>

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

} // namespace mPwcmTools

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
