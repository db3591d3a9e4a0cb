#pragma once
// The compressing side of LibComp: bytes written are kept in the window ring and turned into
// symbols by an optimal (shortest path over model prices) or a fast (greedy with a two-position
// look-ahead) parse, then coded with the models of mFastCodecBase.
#include "LibComp/src/mFastCodecBase.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace LibComp {

class mFastMatchFinder;
class mRolzMatchFinder;
class mPwcmLiteralModel;

class mFastCodecWriter final : public mFastCodecBase
{
public:
    // niceLength 0 selects the fast parse, any other value the optimal parse. The target must
    // outlive the writer. Gives null for parameters no stream can have or when memory runs out.
    static std::unique_ptr<mFastCodecWriter> create(mCodecSink& target, int32_t windowBudget, int niceLength, bool rolz,
                                                    bool pwcm);
    // Finishes the stream when finish was not called.
    ~mFastCodecWriter() override;

    void write(const uint8_t* data, size_t count);
    // Codes every byte received so far; writing may go on afterwards.
    void flush();
    // Codes the rest and emits the coder's final bytes. Nothing may be written afterwards.
    void finish();

    // Treats the bytes written from now on as raster data with the given row stride and pixel step
    // (1 to 4 bytes); a stride of 0 turns the filter off again. Refuses strides that would let a
    // prediction look at bytes not yet coded, or further back than the ring holds.
    bool addImageFilter(int stride, int pixelStep);

    // Test hook: codes the bytes written so far, then one LZ77 match of the length (3 to
    // kFastCodecMaxMatch) from the distance back whatever the ring holds there, and finishes the
    // stream. No parse codes such a match; the reader's checks of damaged streams are tried on it.
    void finishWithMatchForTest(uint32_t distance, int length);

    // Price tables in 1/2048 bit by cell value (probability of a 0 in 11 bits).
    static const std::array<int16_t, 2048>& bitPrice0();
    static const std::array<int16_t, 2048>& bitPrice1();

    struct PathNode
    {
        int32_t kind;
        int32_t history;
        uint8_t literal;
        uint8_t prediction;
        int32_t energy;
        int32_t order2;
        int32_t length;
        uint32_t matchOffset;
        uint32_t lzPosition;
        int32_t price;
        uint32_t forward;
        int32_t repIndex;
        std::array<uint32_t, 8> reps;
    };

private:
    struct PendingFilter
    {
        uint32_t position;
        int32_t stride;
        int32_t pixelStep;
    };
    struct KindPrices
    {
        int literal, predicted, match, rep, rep0Literal;
    };
    struct PriceCaches;

    mFastCodecWriter(mCodecSink& target, int32_t windowBudget, int niceLength, bool rolz, bool pwcm);

    void compress(uint32_t lookahead);
    void compressOptimal(uint32_t lookahead);
    void compressFast(uint32_t lookahead);

    // optimal parse
    void refreshPrices();
    void parseBlock(uint32_t blockLength);
    bool processNode(uint32_t k, uint32_t& furthest, uint32_t& enteredUntil);
    void offerStep(uint32_t target, int32_t price, uint32_t& furthest, const PathNode& step);
    void emitStep(const PathNode& step);
    int cachedLengthPrice(bool rep, int code, int parity);
    int cachedBucketPrice(int lengthContext, int bucket);

    // fast parse
    uint32_t encodeLiteralStep();
    void encodeMatchStep(int length, uint32_t lzPosition, uint32_t rolzIndex);
    void finishFastMatch(uint32_t stepStart, uint32_t matchEnd, uint32_t enterFrom);

    // finders
    int findMatches(uint32_t position, uint32_t* out);
    uint32_t sourcePosition(uint32_t position, uint32_t found) const;
    void enterPosition(uint32_t position);

    // window
    uint32_t ringIndexOf(uint32_t position) const
    {
        if (position < mStartp)
            return position + mBufferLength - mStartp;
        const uint32_t r = position - mStartp;
        return r >= mBufferLength ? r - mBufferLength : r;
    }
    uint8_t byteAt(uint32_t position) const { return mRing[ringIndexOf(position)]; }
    int contextOf(uint32_t position) const { return rolzContext(ringIndexOf(position)); }
    int64_t absolute(uint32_t position) const { return mRebasedBy + position; }
    // Returns the amount positions were lowered by (0 without a rebase).
    uint32_t slideWindow();
    void emitDueFilterSwitches();
    void emitFilterSwitch(const PendingFilter& filter);

    // emitters and their price twins
    void encodeKind(int kind, int history, uint32_t position);
    int encodeLiteral(int byte, int order2);
    int encodeMatchedLiteral(int byte, int order2, int matchByte);
    int literalPrice(int byte, int order2) const;
    int matchedLiteralPrice(int byte, int order2, int matchByte) const;
    int encodeLiteralCells(mCell* order1, mCell* order0, int byte, int matchByte, bool matched);
    static int literalCellsPrice(const mCell* order1, const mCell* order0, int byte, int matchByte, bool matched);
    void encodeLength(mFastCodecLengthModel& model, int code, uint32_t position);
    int lengthPrice(const mFastCodecLengthModel& model, int code, int parity) const;
    void encodeRepIndex(int index, uint32_t position);
    void encodeOffset(uint32_t sourceNumber, int length);
    int offsetPrice(uint32_t sourceNumber, int length) const;
    int extraBitsPrice(int bucket, uint32_t sourceNumber) const;
    int bucketOf(uint32_t sourceNumber) const;
    void encodeResidual(int energy, int residual);
    int residualPrice(int energy, int residual) const;
    static int treePrice(const mCell* cells, int bits, int value);

    mRangeEncoder mEncoder;
    std::unique_ptr<mPwcmLiteralModel> mPwcmModel;
    std::unique_ptr<mFastMatchFinder> mLzFinder;
    std::unique_ptr<mRolzMatchFinder> mRolzFinder;
    const int mNiceLength;
    std::vector<int16_t> mBucketLookup;
    std::vector<PathNode> mPath;
    uint32_t mPathEnd = 0;
    uint32_t mLastRefresh = 0; // position of the last price refresh, lowered with every rebase
    std::vector<uint32_t> mFound1, mFound2;
    int32_t mAvgLiteralPrice = 524288;
    std::deque<PendingFilter> mPendingFilters;
    std::unique_ptr<PriceCaches> mPrices;
    uint32_t mMaxAhead = FAST_CODEC_LOOKAHEAD; // bytes that may wait uncoded beyond bufp
    uint32_t mStartp = 0;
    uint32_t mBufp = 0;
    uint32_t mEndp = 0;
    bool mFinished = false;
};

} // namespace LibComp
