/*
 * Turns written bytes into range-coded symbols. Bytes wait in a ring until enough lie ahead of the
 * coding position, then a parse splits them into literals, matches, repeats of recent distances
 * and filter switches. A nice length of zero selects the fast parse, which looks at most two
 * positions ahead; a larger one selects the optimal parse, which compares estimated costs of paths
 * through a block. Both share one match finder, LZ77 or ROLZ, that is fed positions in rising
 * order. Emitters, price functions and history updates must stay in step with each other, and
 * finishing ends the stream for good.
 */
#include "LibComp/src/mFastCodecWriter.h"

#include "LibComp/src/mCodecPrices.h"
#include "LibComp/src/mFastMatchFinder.h"
#include "LibComp/src/mPwcmTools.h"
#include "LibComp/src/mRolzMatchFinder.h"
#include "LibUtil/src/mException.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace LibComp {

namespace fastCodecWriterDetail {

constexpr const char* kUnit = "libraries/LibComp/src/mFastCodecWriter";
constexpr uint32_t kBlockLength = 4096;
constexpr uint32_t kStartBlockLength = 2048;
constexpr uint32_t kStartRegion = 8192;
// The last node expanded is at most kBlockLength - 1 and a step from it spans at most
// kFastCodecMaxMatch, so the highest node written still fits.
constexpr uint32_t kPathLength = kBlockLength + kFastCodecMaxMatch + 1;
constexpr uint32_t kPriceRefreshDistance = 256;
constexpr int kFinderDepth = 500;
constexpr int kRolzChainLimit = 50;
constexpr uint32_t kFastFullSearch = 30;
// Larger than a real path cost, so the first candidate that lands on such a node replaces it.
constexpr int kUnreached = INT32_MAX;
constexpr int kShortLengthCodes = 20;
constexpr uint32_t kRingHistory = 16;

// Prices are in units of 1/2048 bit, so a bit coded without a model costs 2048. The index is a
// cell's value, which stands for the chance of a zero bit out of 2048.
struct BitPrices
{
    std::array<int16_t, 2048> zero{};
    std::array<int16_t, 2048> one{};
};

// Gives the cost of an event with chance j out of 2048. The constant 22528 is 11 * 2048, the cost
// when j is 1. The table is only indexed up to 511, so larger values lose two bits at a time and
// each round takes two whole bits, 4096, off the price: 2047 becomes 511 with r = 1.
int cellPrice(int j)
{
    int i = j, r = 0;
    while (i > 511) {
        i >>= 2;
        ++r;
    }
    return 22528 - 4096 * r - log2PriceTable()[i];
}

const BitPrices& bitPrices()
{
    static const BitPrices prices = [] {
        BitPrices p;
        for (int j = 1; j < 2048; ++j) {
            p.zero[j] = static_cast<int16_t>(cellPrice(j));
            p.one[j] = static_cast<int16_t>(cellPrice(2048 - j));
        }
        // Zero marks a literal cell that is not set yet and has no logarithm, so it borrows the
        // prices of its neighbour to keep every index usable.
        p.zero[0] = p.zero[1];
        p.one[0] = p.one[1];
        return p;
    }();
    return prices;
}

// Moves the chosen distance to slot 0 and shifts only the ones before it: a b c d with index 2
// becomes c a b d. The distance is saved first because the shift overwrites its slot.
void moveToFront(std::array<uint32_t, 8>& reps, int index)
{
    const uint32_t distance = reps[index];
    std::copy_backward(reps.begin(), reps.begin() + index, reps.begin() + index + 1);
    reps[0] = distance;
}

// Shifts all eight distances back and drops the oldest. Duplicates are not looked for, so one
// distance can fill several slots.
void pushDistance(std::array<uint32_t, 8>& reps, uint32_t distance)
{
    std::copy_backward(reps.begin(), reps.end() - 1, reps.end());
    reps[0] = distance;
}

} // namespace fastCodecWriterDetail

// Prices of one compress call: rebuilt at most every 256 positions, length and bucket prices
// filled only as far as the parse asks for them.
struct mFastCodecWriter::PriceCaches
{
    // Indexed by position & 3, then by the 4-bit history of the last two symbols.
    std::array<std::array<KindPrices, 16>, 4> kinds{};
    std::array<std::array<int, 8>, 4> repIndex{};
    // A cached price counts only while its stamp equals this number. Stamps start at 0 and this at
    // 1, so nothing is valid before it has been computed.
    uint32_t generation = 1;
    struct Cached
    {
        std::array<int, 2 * fastCodecWriterDetail::kShortLengthCodes> shortValue{};
        std::array<uint32_t, 2 * fastCodecWriterDetail::kShortLengthCodes> shortStamp{};
        // Holds codes from 20 up, less 20. There is no split by parity here, because those codes
        // share one tree for even and odd positions.
        std::array<int, 4096> longValue{};
        std::array<uint32_t, 4096> longStamp{};
    } match, rep;
    std::array<std::array<int, 256>, 4> bucketValue{};
    std::array<std::array<uint32_t, 256>, 4> bucketStamp{};
};

const std::array<int16_t, 2048>& mFastCodecWriter::bitPrice0()
{
    return fastCodecWriterDetail::bitPrices().zero;
}

const std::array<int16_t, 2048>& mFastCodecWriter::bitPrice1()
{
    return fastCodecWriterDetail::bitPrices().one;
}

// Returns null for refused parameters and when memory runs out. The sink has to stay usable until
// finish has run or the writer is destroyed, since the destructor may still code waiting bytes.
std::unique_ptr<mFastCodecWriter> mFastCodecWriter::create(mCodecSink& target, int32_t windowBudget, int niceLength,
                                                           bool rolz, bool pwcm)
{
    if (!validParameters(windowBudget, rolz))
        return nullptr;
    try {
        return std::unique_ptr<mFastCodecWriter>(new mFastCodecWriter(target, windowBudget, niceLength, rolz, pwcm));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

mFastCodecWriter::mFastCodecWriter(mCodecSink& target, int32_t windowBudget, int niceLength, bool rolz, bool pwcm)
    : mFastCodecBase(windowBudget, rolz, pwcm), mEncoder(target), mNiceLength(std::max(niceLength, 0))
{
    using namespace fastCodecWriterDetail;
    // The finder reads the ring directly, so the bytes of a position must be in the ring before
    // that position is searched or entered.
    const uint8_t* window = mRing.get();
    if (!rolz)
        mLzFinder = std::make_unique<mFastMatchFinder_BinTree>(window, mBufferLength, FAST_CODEC_LOOKAHEAD,
                                                               mNiceLength > 0 ? 3 : 4, kFinderDepth);
    else if (mNiceLength > 0)
        mRolzFinder = std::make_unique<mRolzMatchFinder_BinTree>(window, mBufferLength, FAST_CODEC_LOOKAHEAD, 256,
                                                                 mTableSize);
    else
        mRolzFinder = std::make_unique<mRolzMatchFinder_HashTable>(window, mBufferLength, FAST_CODEC_LOOKAHEAD, 256,
                                                                   mTableSize, kRolzChainLimit);

    // Entry i holds the bucket of source number i + 1, so number 1 gets bucket 0. The bucket rises
    // by at most one for each i, which relies on bases that increase from entry to entry. Numbers
    // beyond the table are left to the binary search in bucketOf.
    const uint32_t lookupSize = rolz ? std::min<uint32_t>(mTableSize, 16384) : 16384;
    mBucketLookup.assign(lookupSize, 0);
    int bucket = 1;
    for (uint32_t i = 1; i < lookupSize; ++i) {
        if (bucket < static_cast<int>(mOffsetBuckets.size()) && i >= mOffsetBuckets[bucket].base)
            ++bucket;
        mBucketLookup[i] = static_cast<int16_t>(bucket);
    }
    if (lookupSize > 1)
        M_CHECK_TEXT(bucket < mMaxOffsetBucket, kUnit, "j<max_offset_bucket");

    // The smallest rings would otherwise let waiting bytes overwrite the two bytes of history
    // that the contexts of the next position read.
    mMaxAhead = std::min(FAST_CODEC_LOOKAHEAD, mBufferLength - kRingHistory);
    mPath.resize(kPathLength);
    mFound1.resize(kFastCodecMaxMatch + 1);
    mFound2.resize(kFastCodecMaxMatch + 1);
    mPrices = std::make_unique<PriceCaches>();
    if (pwcm)
        mPwcmModel = std::make_unique<mPwcmLiteralModel>(mEncoder);
}

// Finishes the stream if the caller did not, which can still write to the sink. A caller who needs
// to know about a failed write has to call finish, because the exception is swallowed here.
mFastCodecWriter::~mFastCodecWriter()
{
    if (!mFinished) {
        try {
            finish();
        } catch (const mException&) {
            // a destructor must not throw; the stream stays unfinished
        }
    }
}

// Takes all the bytes but may return with some still uncoded: compress is told to keep a full
// match length in reserve, so that matches are not cut short just because the next call has not
// come yet.
void mFastCodecWriter::write(const uint8_t* data, size_t count)
{
    if (mFinished)
        return; // the coder's final bytes are out; more symbols would not decode
    while (count > 0) {
        // Waiting bytes never exceed mMaxAhead, so this cannot wrap. It is computed anew in each
        // round because compress moves mBufp and may lower both positions.
        const uint32_t room = mBufp + mMaxAhead - mEndp;
        const uint32_t k = static_cast<uint32_t>(std::min<size_t>(count, room));
        const uint32_t index = ringIndexOf(mEndp);
        // A piece that crosses the end of the ring is copied in two parts. With 10 bytes left
        // before the end and k = 25, 10 go to the end and 15 to the start; otherwise the second
        // copy has length 0.
        const uint32_t first = std::min(k, mBufferLength - index);
        std::memcpy(mRing.get() + index, data, first);
        std::memcpy(mRing.get(), data + first, k - first);
        mEndp += k;
        data += k;
        count -= k;
        compress(kFastCodecMaxMatch);
    }
}

// Codes every waiting byte but does not close the range coder, so the stream can go on afterwards.
// The coder's final bytes come only from finish.
void mFastCodecWriter::flush()
{
    if (!mFinished)
        compress(0);
}

// Waiting bytes must be coded before the coder is flushed. A second call does nothing. A filter
// switch queued after the last byte is not written, because switches go out only when there are
// bytes left to parse.
void mFastCodecWriter::finish()
{
    if (mFinished)
        return;
    compress(0);
    mEncoder.flush();
    mFinished = true;
}

// Ends an LZ77 stream with a match whose distance is not compared with the bytes written so far,
// so it can point before the start of the data. The position and history are not advanced, since
// no symbol follows.
void mFastCodecWriter::finishWithMatchForTest(uint32_t distance, int length)
{
    if (mFinished || mRolz || distance == 0 || length < 3 || length > kFastCodecMaxMatch)
        return;
    compress(0);
    encodeKind(kMatch, mHistory, mBufp);
    encodeLength(mMatchLengthModel, length - 2, mBufp);
    encodeOffset(distance, length);
    mEncoder.flush();
    mFinished = true;
}

// Queues a filter change for the bytes written after this call; false means nothing was queued. A
// stride of 0 skips the neighbour checks, and a larger one must exceed pixelStep once capped at
// 8192. With stride 300 and pixelStep 3, the ring needs at least 2 * 303 + 16 + mMaxAhead bytes.
bool mFastCodecWriter::addImageFilter(int stride, int pixelStep)
{
    if (stride < 0 || pixelStep < 0 || pixelStep > 4)
        return false;
    if (stride > 0 && (pixelStep < 1 || std::min(stride, 8192) <= pixelStep))
        return false;
    // The neighbours two rows back must still be in the ring behind the bytes waiting to be coded.
    if (stride > 0 && uint64_t(2) * (std::min(stride, 8192) + pixelStep) + fastCodecWriterDetail::kRingHistory + mMaxAhead >
                          mBufferLength)
        return false;
    // The position is the end of the data written so far. The parse does not cut its blocks or
    // matches there, so the switch goes out at the first parse step that begins at or after it.
    mPendingFilters.push_back({mEndp, stride, pixelStep});
    return true;
}

// The argument is the number of bytes to leave uncoded at the least. With a lookahead of 0 both
// parses run to the end of the data.
void mFastCodecWriter::compress(uint32_t lookahead)
{
    M_CHECK_TEXT(lookahead <= FAST_CODEC_LOOKAHEAD, fastCodecWriterDetail::kUnit, "lookahead<=FAST_CODEC_LOOKAHEAD");
    if (mNiceLength != 0)
        compressOptimal(lookahead);
    else
        compressFast(lookahead);
}

// ---------------------------------------------------------------- window and filter switches

uint32_t mFastCodecWriter::slideWindow()
{
    if (mBufp < mStartp + mBufferLength)
        return 0;
    mStartp += mBufferLength;
    if (mBufp < mRebasePosition || mStartp <= mBufferLength)
        return 0;
    // Lap starts are multiples apart by the ring length, so this keeps ring indexes unchanged.
    // With a ring of 1000, mStartp 5000 and mBufp 5003, d is 4000 and the new values are 1000 and
    // 1003.
    const uint32_t d = mStartp - mBufferLength;
    if (mLzFinder)
        mLzFinder->rebase(mStartp, mBufferLength);
    else
        mRolzFinder->rebase(mStartp, mBufferLength);
    mBufp -= d;
    mEndp -= d;
    mStartp = mBufferLength;
    mRebasedBy += d;
    // A rebase can happen while parseBlock is still emitting its path, and the steps not yet
    // emitted hold source positions in the old numbering. Outside of that mPathEnd is 0 and only
    // node 0 is touched.
    for (uint32_t i = 0; i <= mPathEnd && i < mPath.size(); ++i)
        mPath[i].lzPosition = mPath[i].lzPosition < d ? 0 : mPath[i].lzPosition - d;
    mLastRefresh = mLastRefresh < d ? 0 : mLastRefresh - d;
    for (auto& pending : mPendingFilters)
        pending.position = pending.position < d ? 0 : pending.position - d;
    return d;
}

// Several switches can be due at once; they go out in the order they were added, so the last one
// stays in force.
void mFastCodecWriter::emitDueFilterSwitches()
{
    while (!mPendingFilters.empty() && mBufp >= mPendingFilters.front().position) {
        const PendingFilter filter = mPendingFilters.front();
        mPendingFilters.pop_front();
        emitFilterSwitch(filter);
    }
}

// Uses the current history and position but changes neither, as a switch covers no bytes. The
// stride is sent as its bit count less 8 in 3 bits, then the value: 300 needs 9 bits, so 1 is
// followed by 300 in 9 bits. The cap of 8192 needs 14 bits, so the count always fits.
void mFastCodecWriter::emitFilterSwitch(const PendingFilter& filter)
{
    encodeKind(kFilterSwitch, mHistory, mBufp);
    const int stride = std::min(filter.stride, 8192);
    // Two bits hold steps 1 to 3 as they are and 4 as 0. setFilter gets 4 for code 0, so a step of
    // 0 given with a zero stride also ends up as 4.
    const int stepCode = filter.pixelStep & 3;
    setFilter(stride, stepCode == 0 ? 4 : stepCode);
    int k = 8;
    while (stride >= (1 << k))
        ++k;
    auto directBits = [&](int value, int count) {
        for (int i = count - 1; i >= 0; --i)
            mEncoder.encodeDirectBit((value >> i) & 1);
    };
    directBits(k - 8, 3);
    directBits(stride, k);
    directBits(stepCode, 2);
}

// ---------------------------------------------------------------- finders

int mFastCodecWriter::findMatches(uint32_t position, uint32_t* out)
{
    if (mLzFinder)
        return mLzFinder->findMatches(mStartp, position, kFastCodecMaxMatch, out);
    return mRolzFinder->findMatches(mStartp, contextOf(position), position, kFastCodecMaxMatch, out);
}

// The source of a match the finder reported: a position (LZ77) or a ROLZ index, read at once,
// before a later position of the same context shifts the numbering.
uint32_t mFastCodecWriter::sourcePosition(uint32_t position, uint32_t found) const
{
    if (mLzFinder)
        return found;
    return mRolzFinder->positionAt(contextOf(position), found);
}

// A search whose results are dropped, run only so that later positions can match this one.
void mFastCodecWriter::enterPosition(uint32_t position)
{
    findMatches(position, nullptr);
}

// ---------------------------------------------------------------- emitters

void mFastCodecWriter::encodeKind(int kind, int h, uint32_t position)
{
    // The first bit depends on position & 3 and the history, the later ones on the history alone.
    // Codes are 1 for a literal, 01 for a match, 001 for a repeated byte, 0001 for a repeat match
    // and 0000 for a filter switch.
    mCell& first = mKindModel[(position & 3) * 64 + h * 4];
    if (kind == kLiteral || kind == kPredictedLiteral) {
        mEncoder.encodeBit(first, 4, 1);
        // One further bit tells the two literal kinds apart, but only while a filter is on, so a
        // predicted literal must not be passed in otherwise. Index 3 is free for this cell because
        // the others use offsets 0 to 2 of each group of four.
        if (filterOn())
            mEncoder.encodeBit(mKindModel[3], 3, kind == kPredictedLiteral);
        return;
    }
    mEncoder.encodeBit(first, 4, 0);
    mEncoder.encodeBit(mKindModel[h * 4 + 1], 5, kind == kMatch);
    if (kind == kMatch)
        return;
    mEncoder.encodeBit(mKindModel[h * 4 + 2], 5, kind == kRep0Literal);
    if (kind == kRep0Literal)
        return;
    mEncoder.encodeRareBit(kind == kRepMatch);
}

namespace fastCodecWriterDetail {

// Order-1 literal cells start unset; the first use of a context copies the order-0 cell. The
// walk is shared by coding (Cell = mCell) and pricing (Cell = const mCell); code(used, bit)
// codes one bit with the cell in use and returns whether to copy it into the order-1 cell.
template <typename Cell, typename Code>
int walkLiteralCells(Cell* order1, Cell* order0, int byte, int matchByte, bool matched, Code&& code)
{
    const auto& p0 = bitPrices().zero;
    const auto& p1 = bitPrices().one;
    int node = 1;
    int price = 0;
    bool fallback = false;
    for (int i = 7; i >= 0; --i) {
        const int bit = (byte >> i) & 1;
        const int offset = matched ? ((matchByte >> i) & 1) * 256 + node : node;
        Cell& cell = order1[offset];
        // Stays set for the rest of the byte. From the first unset cell on, the order-0 cells are
        // used even if a deeper order-1 cell has a value, and coding copies over that value. The
        // reader has to follow the same rule to stay in step.
        fallback = fallback || cell == 0;
        Cell& used = fallback ? order0[offset] : cell;
        // Added before the bit is coded, because coding adapts the cell and would change the
        // price.
        price += bit ? p1[used] : p0[used];
        code(used, cell, fallback, bit);
        node = node * 2 + bit;
    }
    return price;
}

} // namespace fastCodecWriterDetail

int mFastCodecWriter::encodeLiteralCells(mCell* order1, mCell* order0, int byte, int matchByte, bool matched)
{
    return fastCodecWriterDetail::walkLiteralCells(order1, order0, byte, matchByte, matched,
                                                   [this](mCell& used, mCell& cell, bool fallback, int bit) {
                                                       mEncoder.encodeBit(used, 4, bit);
                                                       // Runs after encodeBit, so the order-1 cell starts
                                                       // from the order-0 value that already includes this
                                                       // bit.
                                                       if (fallback)
                                                           cell = used;
                                                   });
}

int mFastCodecWriter::literalCellsPrice(const mCell* order1, const mCell* order0, int byte, int matchByte, bool matched)
{
    return fastCodecWriterDetail::walkLiteralCells(order1, order0, byte, matchByte, matched,
                                                   [](const mCell&, const mCell&, bool, int) {});
}

// Returns the price of the literal as it was before coding, which the fast parse feeds into its
// running average. The low byte of order2 picks a group of 256 cells; with a PWCM model the whole
// value is passed on instead.
int mFastCodecWriter::encodeLiteral(int byte, int order2)
{
    if (mPwcmModel)
        return mPwcmModel->encodeLiteral(order2, false, 0, byte);
    return encodeLiteralCells(mLiteralOrder1.get() + (order2 & 255) * 256, mLiteralOrder0.data(), byte, 0, false);
}

int mFastCodecWriter::encodeMatchedLiteral(int byte, int order2, int matchByte)
{
    if (mPwcmModel)
        return mPwcmModel->encodeLiteral(order2, true, matchByte, byte);
    return encodeLiteralCells(mMatchedLiteralOrder1.get() + (order2 & 255) * 512, mMatchedLiteralOrder0.data(), byte,
                              matchByte, true);
}

int mFastCodecWriter::literalPrice(int byte, int order2) const
{
    if (mPwcmModel)
        return mPwcmModel->literalPrice(order2, false, 0, byte);
    return literalCellsPrice(mLiteralOrder1.get() + (order2 & 255) * 256, mLiteralOrder0.data(), byte, 0, false);
}

int mFastCodecWriter::matchedLiteralPrice(int byte, int order2, int matchByte) const
{
    if (mPwcmModel)
        return mPwcmModel->literalPrice(order2, true, matchByte, byte);
    return literalCellsPrice(mMatchedLiteralOrder1.get() + (order2 & 255) * 512, mMatchedLiteralOrder0.data(), byte,
                             matchByte, true);
}

// Walks the same path as coding would, highest bit first from node 1, without changing a cell. For
// 2 bits and value 2 it adds the price of a one at cell 1 and of a zero at cell 3.
int mFastCodecWriter::treePrice(const mCell* cells, int bits, int value)
{
    const auto& p0 = bitPrice0();
    const auto& p1 = bitPrice1();
    int node = 1;
    int price = 0;
    for (int i = bits - 1; i >= 0; --i) {
        const int bit = (value >> i) & 1;
        price += bit ? p1[cells[node]] : p0[cells[node]];
        node = node * 2 + bit;
    }
    return price;
}

// The code is the length less 2. Codes 0 to 3 take 2 tree bits, 4 to 19 take 4, and 20 and up take
// 12. Length 10 is code 8, sent as choice 0, choice2 1 and tree value 4. Any change here must be
// repeated in lengthPrice.
void mFastCodecWriter::encodeLength(mFastCodecLengthModel& model, int code, uint32_t position)
{
    const int parity = position & 1;
    if (code < 4) {
        mEncoder.encodeBit(model.choice, 5, 1);
        encodeBitTree(mEncoder, model.low[parity].data(), 2, code, 5);
    } else if (code < 20) {
        mEncoder.encodeBit(model.choice, 5, 0);
        mEncoder.encodeBit(model.choice2, 5, 1);
        encodeBitTree(mEncoder, model.mid[parity].data(), 4, code - 4, 5);
    } else {
        mEncoder.encodeBit(model.choice, 5, 0);
        mEncoder.encodeBit(model.choice2, 5, 0);
        encodeBitTree(mEncoder, model.high.data(), 12, code - 20, 5);
    }
}

int mFastCodecWriter::lengthPrice(const mFastCodecLengthModel& model, int code, int parity) const
{
    const auto& p0 = bitPrice0();
    const auto& p1 = bitPrice1();
    if (code < 4)
        return p1[model.choice] + treePrice(model.low[parity].data(), 2, code);
    if (code < 20)
        return p0[model.choice] + p1[model.choice2] + treePrice(model.mid[parity].data(), 4, code - 4);
    return p0[model.choice] + p0[model.choice2] + treePrice(model.high.data(), 12, code - 20);
}

void mFastCodecWriter::encodeRepIndex(int index, uint32_t position)
{
    encodeBitTree(mEncoder, mRepIndexModel.data() + (position & 3) * 8, 3, index, 5);
}

// The source number is a distance or a ROLZ index and must be at least 1, since 1 is subtracted
// before the lookup. Bucket 0 stands for number 1 alone; a higher bucket b starts at entry b - 1.
int mFastCodecWriter::bucketOf(uint32_t sourceNumber) const
{
    if (sourceNumber <= mBucketLookup.size())
        return mBucketLookup[sourceNumber - 1];
    // the largest bucket whose base lies below the source number
    const auto it = std::upper_bound(
        mOffsetBuckets.begin(), mOffsetBuckets.end(), sourceNumber - 1,
        [](uint32_t value, const mFastCodecOffsetBucket& entry) { return value < entry.base; });
    return static_cast<int>(it - mOffsetBuckets.begin());
}

void mFastCodecWriter::encodeOffset(uint32_t sourceNumber, int length)
{
    const int bucket = bucketOf(sourceNumber);
    // Lengths 3 and 4 have their own contexts and all from 5 up share one.
    const int lengthContext = std::min(length - 2, 3);
    encodeBitTree(mEncoder, mOffsetBucketModel.data() + lengthContext * 256, mOffsetBucketBits, bucket, 5);
    if (bucket == 0)
        return;
    const mFastCodecOffsetBucket& entry = mOffsetBuckets[bucket - 1];
    // The offset within the bucket: with a base of 4, source number 7 gives 2.
    const uint32_t extra = sourceNumber - entry.base - 1;
    if (entry.bits == 0)
        return;
    if (bucket <= 6) {
        encodeBitTree(mEncoder, mBucketBitModels[bucket].data(), entry.bits, static_cast<int>(extra), 5);
    } else {
        // Sent lowest bit first, unlike the bits of a filter switch, which go highest first.
        for (int i = 0; i < entry.bits; ++i)
            mEncoder.encodeDirectBit((extra >> i) & 1);
    }
}

int mFastCodecWriter::extraBitsPrice(int bucket, uint32_t sourceNumber) const
{
    if (bucket == 0)
        return 0;
    const mFastCodecOffsetBucket& entry = mOffsetBuckets[bucket - 1];
    if (entry.bits == 0)
        return 0;
    if (bucket > 6)
        return 2048 * entry.bits;
    return treePrice(mBucketBitModels[bucket].data(), entry.bits, static_cast<int>(sourceNumber - entry.base - 1));
}

// The full price computed from the current cells, as used by the fast parse. The optimal parse
// adds a cached bucket price to extraBitsPrice instead.
int mFastCodecWriter::offsetPrice(uint32_t sourceNumber, int length) const
{
    M_CHECK_TEXT(sourceNumber < mBufferLength, fastCodecWriterDetail::kUnit, "offset<(int)buffer_length");
    const int bucket = bucketOf(sourceNumber);
    const int lengthContext = std::min(length - 2, 3);
    return treePrice(mOffsetBucketModel.data() + lengthContext * 256, mOffsetBucketBits, bucket) +
           extraBitsPrice(bucket, sourceNumber);
}

// Sends the size class of the magnitude, the rest of the magnitude as plain bits, and then a sign.
// Zero has no sign bit, and residualPrice leaves it out in the same case.
void mFastCodecWriter::encodeResidual(int energy, int residual)
{
    const int magnitude = std::abs(residual);
    const int j = residualClass(magnitude);
    encodeBitTree(mEncoder, mResidualModel.data() + energy * 16, 4, j, 5);
    const int extra = magnitude - residualBase()[j];
    for (int i = residualExtraBits()[j] - 1; i >= 0; --i)
        mEncoder.encodeDirectBit((extra >> i) & 1);
    if (magnitude != 0)
        mEncoder.encodeBit(mResidualSignModel, 5, residual < 0);
}

int mFastCodecWriter::residualPrice(int energy, int residual) const
{
    const int magnitude = std::abs(residual);
    const int j = residualClass(magnitude);
    int price = treePrice(mResidualModel.data() + energy * 16, 4, j) + 2048 * residualExtraBits()[j];
    if (magnitude != 0)
        price += residual < 0 ? bitPrice1()[mResidualSignModel] : bitPrice0()[mResidualSignModel];
    return price;
}

// ---------------------------------------------------------------- optimal parse

void mFastCodecWriter::compressOptimal(uint32_t lookahead)
{
    using namespace fastCodecWriterDetail;
    bool refreshed = false;
    mLastRefresh = 0;
    // With a lookahead only whole blocks are coded and the remainder waits for more data; with 0
    // the last short block is coded too. The first test comes first because the subtraction in the
    // second would wrap otherwise.
    while (mBufp + lookahead < mEndp && (lookahead == 0 || mEndp - mBufp - lookahead >= kBlockLength)) {
        uint32_t blockLength = std::min(mEndp - mBufp - lookahead, kBlockLength);
        if (mBufp < kStartRegion)
            blockLength = std::min(blockLength, kStartBlockLength);
        // Comes before the refresh, so that the new literal prices see the filter state now in
        // force. Prices only steer the choice of steps; an outdated one costs size, not
        // correctness.
        emitDueFilterSwitches();
        if (!refreshed || mBufp - mLastRefresh > kPriceRefreshDistance) {
            refreshPrices();
            mLastRefresh = mBufp;
            // Stays false after a refresh at position 0, so the second block gets new prices
            // however short the first was.
            refreshed = mLastRefresh != 0;
        }
        parseBlock(blockLength);
    }
}

void mFastCodecWriter::refreshPrices()
{
    const auto& p0 = bitPrice0();
    const auto& p1 = bitPrice1();
    PriceCaches& prices = *mPrices;
    const mCell image = mKindModel[3];
    for (int q = 0; q < 4; ++q) {
        for (int h = 0; h < 16; ++h) {
            const mCell first = mKindModel[q * 64 + h * 4];
            const mCell match = mKindModel[h * 4 + 1];
            const mCell rep0 = mKindModel[h * 4 + 2];
            KindPrices& k = prices.kinds[q][h];
            k.literal = p1[first] + (filterOn() ? p0[image] : 0);
            k.predicted = p1[first] + p1[image];
            k.match = p0[first] + p1[match];
            k.rep = p0[first] + p0[match] + p0[rep0];
            k.rep0Literal = p0[first] + p0[match] + p1[rep0];
        }
        for (int i = 0; i < 8; ++i)
            prices.repIndex[q][i] = treePrice(mRepIndexModel.data() + q * 8, 3, i);
    }
    // Raising the number outdates all cached length and bucket prices at once. When it wraps to 0,
    // old stamps could look valid again, so they are cleared and counting restarts at 1.
    if (++prices.generation == 0) {
        prices.match = {};
        prices.rep = {};
        for (auto& stamps : prices.bucketStamp)
            stamps.fill(0);
        prices.generation = 1;
    }
}

// Fills an entry on its first use after a refresh, so the price reflects the model at that moment
// and not at the refresh itself. Short codes are kept apart by parity, long ones are not.
int mFastCodecWriter::cachedLengthPrice(bool rep, int code, int parity)
{
    using namespace fastCodecWriterDetail;
    PriceCaches::Cached& cache = rep ? mPrices->rep : mPrices->match;
    const mFastCodecLengthModel& model = rep ? mRepLengthModel : mMatchLengthModel;
    const uint32_t generation = mPrices->generation;
    if (code < kShortLengthCodes) {
        const int slot = parity * kShortLengthCodes + code;
        if (cache.shortStamp[slot] != generation) {
            cache.shortValue[slot] = lengthPrice(model, code, parity);
            cache.shortStamp[slot] = generation;
        }
        return cache.shortValue[slot];
    }
    const int slot = code - kShortLengthCodes;
    if (cache.longStamp[slot] != generation) {
        cache.longValue[slot] = lengthPrice(model, code, parity);
        cache.longStamp[slot] = generation;
    }
    return cache.longValue[slot];
}

int mFastCodecWriter::cachedBucketPrice(int lengthContext, int bucket)
{
    PriceCaches& prices = *mPrices;
    if (prices.bucketStamp[lengthContext][bucket] != prices.generation) {
        prices.bucketValue[lengthContext][bucket] =
            treePrice(mOffsetBucketModel.data() + lengthContext * 256, mOffsetBucketBits, bucket);
        prices.bucketStamp[lengthContext][bucket] = prices.generation;
    }
    return prices.bucketValue[lengthContext][bucket];
}

// Offers one way to reach a node and keeps it if it is cheaper; on equal prices the earlier offer
// stays. A target past the furthest node is always taken: with furthest 3 and target 6, nodes 4
// and 5 become unreached and furthest becomes 6.
void mFastCodecWriter::offerStep(uint32_t target, int32_t price, uint32_t& furthest, const PathNode& step)
{
    if (target > furthest) {
        // nodes passed over are unreached until a candidate lands on them
        for (uint32_t node = furthest + 1; node < target; ++node)
            mPath[node].price = fastCodecWriterDetail::kUnreached;
        furthest = target;
    } else if (price >= mPath[target].price) {
        return;
    }
    mPath[target] = step;
    mPath[target].price = price;
}

// Finds a path through the next bytes and codes it. Node i stands for the position i bytes after
// mBufp and holds the best known step into it, with the history and repeat distances that follow
// from it. Links run backwards from the last node, are turned around, and are then emitted in
// order.
void mFastCodecWriter::parseBlock(uint32_t blockLength)
{
    PathNode& start = mPath[0];
    start.price = 0;
    start.history = mHistory;
    start.reps = mRep;
    start.lzPosition = 0;
    // Node 1 counts as reached from the start, so offerStep compares prices there instead of
    // setting it up.
    mPath[1].price = fastCodecWriterDetail::kUnreached;
    uint32_t furthest = 1;
    uint32_t enteredUntil = mBufp;
    uint32_t k = 0;
    for (;; ++k) {
        // Every node handled here has a real price, because the one before it offered a literal to
        // it.
        const bool shortcut = processNode(k, furthest, enteredUntil);
        // Besides the block end, the parse stops when the next node is the furthest one. All paths
        // meet there, so later bytes could not change the choice made so far. A stretch without
        // matches is therefore coded one byte at a time.
        if (shortcut || k + 1 >= blockLength || k + 1 >= furthest)
            break;
    }
    mPathEnd = furthest;
    // Positions covered by the path but not yet searched must enter the finder too, before
    // emitStep moves mBufp and perhaps rebases all positions.
    for (uint32_t position = enteredUntil; position < mBufp + furthest; ++position)
        enterPosition(position);
    // processNode has run the filter over nodes 0 to k; the remaining bytes of the path follow
    // here, so that the filter sees each byte once and in order.
    if (filterOn()) {
        for (uint32_t j = k + 1; j < furthest; ++j) {
            const int64_t position = absolute(mBufp + j);
            updateFilter(position, predict(position));
        }
    }

    for (uint32_t node = furthest; node > 0;) {
        const PathNode& step = mPath[node];
        // Only these two kinds cover more than one byte.
        const uint32_t from = (step.kind == kRepMatch || step.kind == kMatch) ? node - step.length : node - 1;
        mPath[from].forward = node;
        node = from;
    }
    for (uint32_t node = 0; node < furthest;) {
        node = mPath[node].forward;
        emitStep(mPath[node]);
    }
    // Tells slideWindow that no step waits for emission any more.
    mPathEnd = 0;
}

// Offers the steps that can start at node k: a literal, a repeated byte, a predicted literal,
// repeat matches and new matches. Returns true when a match longer than the nice length was taken
// outright, which ends the parse at that match.
bool mFastCodecWriter::processNode(uint32_t k, uint32_t& furthest, uint32_t& enteredUntil)
{
    const PathNode& node = mPath[k];
    const int32_t cost = node.price;
    const int h = node.history;
    const std::array<uint32_t, 8> reps = node.reps;
    const uint32_t m = mBufp + k;
    const uint32_t r = ringIndexOf(m);
    const uint8_t byte = mRing[r];
    const int context = mRolz ? rolzContext(r) : 0;
    const int order2 = order2Context(r);
    const int quarter = m & 3;
    const int parity = m & 1;
    // The history keeps two symbols of two bits each: 0 for both literal kinds, 1 for a repeated
    // byte, 2 for a repeat match and 3 for a match. A literal after a match turns 3 into 12.
    const int historyBase = (h & 3) << 2;
    const KindPrices& kinds = mPrices->kinds[quarter][h];

    PathNode step{};
    step.reps = reps;
    step.literal = byte;
    step.order2 = order2;
    step.length = 1;

    // Must be the same test as in emitStep and encodeLiteralStep, because the reader gets no flag
    // that tells which literal cells are in use.
    const bool matched = (h & 3) != 0 && reps[0] != 0;
    const int literal = matched ? matchedLiteralPrice(byte, order2, ringByteBefore(r, reps[0])) : literalPrice(byte, order2);
    step.kind = kLiteral;
    step.history = historyBase;
    offerStep(k + 1, cost + kinds.literal + literal, furthest, step);

    if (reps[0] != 0 && ringByteBefore(r, reps[0]) == byte) {
        step.kind = kRep0Literal;
        step.history = historyBase | 1;
        offerStep(k + 1, cost + kinds.rep0Literal, furthest, step);
    }

    if (filterOn()) {
        const int64_t position = absolute(m);
        const int prediction = predict(position);
        step.kind = kPredictedLiteral;
        step.history = historyBase;
        step.prediction = static_cast<uint8_t>(prediction);
        // Prediction and energy are stored in the step, since by the time it is emitted the filter
        // has already moved on to the end of the path.
        step.energy = energyContext();
        offerStep(k + 1, cost + kinds.predicted + residualPrice(step.energy, byte - prediction), furthest, step);
        // The filter depends on the bytes and not on the path, so one update for each node serves
        // all paths. It follows energyContext, which must see the state before this byte.
        updateFilter(position, prediction);
    }

    const uint32_t available = mEndp - m;
    for (int i = 0; i < 8; ++i) {
        // Slots without a distance hold 0. The upper limit leaves out the stretch of the ring that
        // may hold waiting bytes instead of history.
        const uint32_t distance = reps[i];
        if (distance == 0 || distance >= mBufferLength - FAST_CODEC_LOOKAHEAD)
            continue;
        const int length = static_cast<int>(std::min<uint32_t>(
            mLzFinder ? mLzFinder->matchLength(mStartp, m, m - distance, kFastCodecMaxMatch)
                      : mRolzFinder->matchLength(mStartp, m - distance, m, kFastCodecMaxMatch),
            available));
        if (length < 2)
            continue;
        PathNode repStep{};
        repStep.kind = kRepMatch;
        repStep.history = historyBase | 2;
        repStep.repIndex = i;
        repStep.reps = reps;
        fastCodecWriterDetail::moveToFront(repStep.reps, i);
        // Written without offerStep: the nodes in between and the price stay unset, which does no
        // harm because the parse ends here and the way back jumps straight to node k.
        if (length > mNiceLength && k + length > furthest) {
            repStep.length = length;
            mPath[k + length] = repStep;
            furthest = k + length;
            return true;
        }
        const int32_t base = cost + kinds.rep + mPrices->repIndex[quarter][i];
        for (int n = 2; n <= length; ++n) {
            const uint32_t target = k + n;
            // A target that is already cheaper than the price without its length part cannot be
            // improved, so the length price need not be looked up.
            if (target <= furthest && base >= mPath[target].price)
                continue;
            repStep.length = n;
            offerStep(target, base + cachedLengthPrice(true, n - 2, parity), furthest, repStep);
        }
    }

    if (m + 2 >= mEndp) {
        // Too close to the end to search; a ROLZ position is still recorded, so that the numbering
        // stays in step with the reader when more data follows a flush.
        if (mRolzFinder)
            mRolzFinder->insert(context, m);
        enteredUntil = m + 1;
        return false;
    }
    uint32_t* found = mFound1.data();
    const int longest = findMatches(m, found);
    enteredUntil = m + 1;
    // Matches of two bytes are tried only where a longer one was found as well.
    if (longest <= 2)
        return false;
    const int length = static_cast<int>(std::min<uint32_t>(longest, available));

    PathNode matchStep{};
    matchStep.kind = kMatch;
    matchStep.history = historyBase | 3;
    uint32_t lastFound = 0;
    uint32_t source = 0;
    // Neighbouring lengths often share a source, so position and repeat distances are worked out
    // only when the source changes.
    auto prepareSource = [&](int n) {
        if (found[n] == lastFound)
            return;
        lastFound = found[n];
        if (mRolzFinder)
            M_CHECK_TEXT(found[n] < uint32_t(mTableSize), fastCodecWriterDetail::kUnit, "offset<table_size");
        source = sourcePosition(m, found[n]);
        matchStep.matchOffset = mRolzFinder ? found[n] : 0;
        matchStep.lzPosition = source;
        matchStep.reps = reps;
        fastCodecWriterDetail::pushDistance(matchStep.reps, m - source);
    };
    if (length > mNiceLength && k + length > furthest) {
        prepareSource(length);
        matchStep.length = length;
        mPath[k + length] = matchStep;
        furthest = k + length;
        return true;
    }
    int lastBucketNumber = -1;
    int bucket = 0;
    for (int n = 2; n <= length; ++n) {
        const uint32_t target = k + n;
        const int32_t base = cost + kinds.match + cachedLengthPrice(false, n - 2, parity);
        if (target <= furthest && base >= mPath[target].price)
            continue;
        prepareSource(n);
        const uint32_t number = mRolzFinder ? found[n] : m - source;
        int32_t price;
        if (n == 2) {
            // A two-byte match sends number - 1 in 4 bits, which leaves room for numbers 1 to 16
            // only.
            if (number > 16)
                continue;
            price = base + treePrice(mShortOffsetModel.data(), 4, static_cast<int>(number - 1)) + kinds.match;
        } else {
            if (static_cast<int>(number) != lastBucketNumber) {
                bucket = bucketOf(number);
                lastBucketNumber = static_cast<int>(number);
            }
            price = base + cachedBucketPrice(std::min(n - 2, 3), bucket) + extraBitsPrice(bucket, number);
        }
        matchStep.length = n;
        offerStep(target, price, furthest, matchStep);
    }
    return false;
}

// Codes one step of the chosen path and then advances position, repeat distances and history in
// the same way as processNode assumed when it priced the steps after it.
void mFastCodecWriter::emitStep(const PathNode& step)
{
    using namespace fastCodecWriterDetail;
    encodeKind(step.kind, mHistory, mBufp);
    switch (step.kind) {
    case kLiteral:
        if ((mHistory & 3) != 0 && mRep[0] != 0)
            encodeMatchedLiteral(step.literal, step.order2, byteAt(mBufp - mRep[0]));
        else
            encodeLiteral(step.literal, step.order2);
        break;
    case kRep0Literal:
        break;
    case kRepMatch:
        encodeLength(mRepLengthModel, step.length - 2, mBufp);
        encodeRepIndex(step.repIndex, mBufp);
        moveToFront(mRep, step.repIndex);
        break;
    case kMatch: {
        encodeLength(mMatchLengthModel, step.length - 2, mBufp);
        if (mRolz) {
            M_CHECK_TEXT(step.matchOffset < uint32_t(mTableSize) && step.matchOffset != 0, kUnit,
                         "path[i].match_off<(uint32)table_size && path[i].match_off!=0");
            if (step.length == 2)
                encodeBitTree(mEncoder, mShortOffsetModel.data(), 4, static_cast<int>(step.matchOffset - 1), 5);
            else
                encodeOffset(step.matchOffset, step.length);
        } else if (step.length == 2) {
            encodeBitTree(mEncoder, mShortOffsetModel.data(), 4, static_cast<int>(mBufp - step.lzPosition - 1), 5);
        } else {
            encodeOffset(mBufp - step.lzPosition, step.length);
        }
        M_CHECK_TEXT(step.lzPosition < mBufp && mBufp - step.lzPosition < mBufferLength, kUnit,
                     "lz_pos<bufp && bufp-lz_pos<buffer_length");
        pushDistance(mRep, mBufp - step.lzPosition);
        break;
    }
    case kPredictedLiteral:
        encodeResidual(step.energy, step.literal - step.prediction);
        break;
    }
    mBufp += step.length;
    // Comes last, because a rebase changes mBufp and the source positions of the steps still to
    // come, while this step's position is used above.
    slideWindow();
    // The low two bits of a kind have to equal the codes that processNode puts into its histories,
    // with a predicted literal counted as 0.
    mHistory = ((mHistory & 3) << 2) | (step.kind & 3);
}

// ---------------------------------------------------------------- fast parse

void mFastCodecWriter::compressFast(uint32_t lookahead)
{
    const auto& p0 = bitPrice0();
    const auto& p1 = bitPrice1();
    while (mBufp + lookahead < mEndp) {
        uint32_t start = mBufp;
        emitDueFilterSwitches();
        uint32_t* found1 = mFound1.data();
        int length = findMatches(start, found1);
        if (length >= 4) {
            const int h = mHistory;
            const uint32_t number = mRolz ? found1[length] : start - sourcePosition(start, found1[length]);
            const int64_t matchPrice = int64_t(p0[mKindModel[(start & 3) * 64 + h * 4]]) + p1[mKindModel[h * 4 + 1]] +
                                       offsetPrice(number, length) + lengthPrice(mMatchLengthModel, length, start & 1);
            // A match has to cost no more than 8/9 of the same bytes as average literals. At an
            // average of 9000, a match of 4 may cost up to 32000, about 15.6 bits. The sums are
            // 64-bit because long matches would overflow an int.
            if (9 * matchPrice > int64_t(8) * length * mAvgLiteralPrice)
                length = 0;
        }
        length = static_cast<int>(std::min<uint32_t>(length, mEndp - start));
        if (length <= (mRolz ? 3 : 4)) {
            encodeLiteralStep();
            continue;
        }
        // The source of the length actually coded: in ROLZ mode the coded index and the repeat
        // distance must name the same position.
        const uint32_t source1 = sourcePosition(start, found1[length]);
        // While a switch waits, the match is taken at once without trying later starts.
        if (!mPendingFilters.empty()) {
            encodeMatchStep(length, source1, found1[length]);
            finishFastMatch(start, start + length, start + 1);
            continue;
        }
        uint32_t* found2 = mFound2.data();
        // At least 4 bytes remain after start here, so neither this subtraction nor the one for
        // the third search can wrap.
        const int length2 = static_cast<int>(std::min<uint32_t>(findMatches(start + 1, found2), mEndp - start - 1));
        uint32_t source2 = length2 > 0 ? sourcePosition(start + 1, found2[length2]) : 0;
        // A later start costs an extra literal, so it must win by at least two bytes. Lengths 6,
        // 9, 10 give one literal and the match of 9; with 12 as the third length, two literals and
        // the match of 12.
        if (length2 <= length + 1) {
            encodeMatchStep(length, source1, found1[length]);
            finishFastMatch(start, start + length, start + 2);
            continue;
        }
        // The first result array can be reused, as the match at start has been given up.
        uint32_t* found3 = found1;
        const int length3 = static_cast<int>(std::min<uint32_t>(findMatches(start + 2, found3), mEndp - start - 2));
        uint32_t source3 = length3 > 0 ? sourcePosition(start + 2, found3[length3]) : 0;
        auto lower = [](uint32_t& position, uint32_t d) { position = position < d ? 0 : position - d; };
        // The literal may rebase all positions, so those held here are lowered too. The found
        // arrays stay as they are: ROLZ indexes do not shift, and in LZ77 mode encodeMatchStep
        // ignores that argument.
        uint32_t d = encodeLiteralStep();
        lower(start, d);
        lower(source2, d);
        lower(source3, d);
        uint32_t matchEnd;
        if (length3 > length2 + 2) {
            d = encodeLiteralStep();
            lower(start, d);
            lower(source3, d);
            encodeMatchStep(length3, source3, found3[length3]);
            matchEnd = mBufp + length3;
        } else {
            encodeMatchStep(length2, source2, found2[length2]);
            matchEnd = mBufp + length2;
        }
        finishFastMatch(start, matchEnd, start + 3);
    }
}

// Codes the byte at mBufp as a repeated byte if it equals the one at the latest distance, else as
// a predicted literal if a filter is on, else as a plain one. Returns the amount slideWindow
// lowered positions by.
uint32_t mFastCodecWriter::encodeLiteralStep()
{
    const auto& p0 = bitPrice0();
    const auto& p1 = bitPrice1();
    const int h = mHistory;
    const uint32_t position = mBufp;
    const uint32_t r = ringIndexOf(position);
    const uint8_t byte = mRing[r];
    // A copy, so that the price still uses the value from before encodeKind adapts the cell.
    const mCell first = mKindModel[(position & 3) * 64 + h * 4];
    int prediction = 0;
    int energy = 0;
    if (filterOn()) {
        prediction = predict(absolute(position));
        energy = energyContext();
    }
    int price;
    if (mRep[0] != 0 && ringByteBefore(r, mRep[0]) == byte) {
        price = p0[first] + p0[mKindModel[h * 4 + 1]] + p1[mKindModel[h * 4 + 2]];
        encodeKind(kRep0Literal, h, position);
        mHistory = ((h & 3) << 2) | 1;
    } else if (filterOn()) {
        price = p1[first] + p1[mKindModel[3]] + residualPrice(energy, byte - prediction);
        encodeKind(kPredictedLiteral, h, position);
        mHistory = (h & 3) << 2;
        encodeResidual(energy, byte - prediction);
    } else {
        const bool matched = (h & 3) != 0 && mRep[0] != 0;
        encodeKind(kLiteral, h, position);
        mHistory = (h & 3) << 2;
        const int order2 = order2Context(r);
        price = p1[first] + (matched ? encodeMatchedLiteral(byte, order2, ringByteBefore(r, mRep[0]))
                                     : encodeLiteral(byte, order2));
    }
    // A running average in which the new price weighs 1/64: an average of 9000 and a price of 2600
    // give 8900. It decides in compressFast whether a match pays off.
    mAvgLiteralPrice = (price + 63 * mAvgLiteralPrice + 31) >> 6;
    // Also done for a repeated byte, because the filter has to see every byte whichever symbol
    // codes it.
    if (filterOn())
        updateFilter(absolute(position), prediction);
    mBufp += 1;
    return slideWindow();
}

// Codes a match at mBufp but leaves the position alone; finishFastMatch moves it afterwards. If
// the source lies at one of the latest four distances it goes out as a repeat, which needs no
// offset. An unused distance of 0 cannot fit, since the source lies before mBufp.
void mFastCodecWriter::encodeMatchStep(int length, uint32_t lzPosition, uint32_t rolzIndex)
{
    using namespace fastCodecWriterDetail;
    M_CHECK_TEXT(lzPosition + mBufferLength - FAST_CODEC_LOOKAHEAD >= mBufp, kUnit,
                 "lz_pos+buffer_length-FAST_CODEC_LOOKAHEAD>=bufp");
    const int h = mHistory;
    for (int i = 0; i < 4; ++i) {
        if (mBufp - mRep[i] == lzPosition) {
            encodeKind(kRepMatch, h, mBufp);
            mHistory = ((h & 3) << 2) | 2;
            encodeLength(mRepLengthModel, length - 2, mBufp);
            encodeRepIndex(i, mBufp);
            moveToFront(mRep, i);
            return;
        }
    }
    encodeKind(kMatch, h, mBufp);
    mHistory = ((h & 3) << 2) | 3;
    encodeLength(mMatchLengthModel, length - 2, mBufp);
    if (mRolz) {
        M_CHECK_TEXT(rolzIndex > 0, kUnit, "offset>0");
        encodeOffset(rolzIndex, length);
    } else {
        encodeOffset(mBufp - lzPosition, length);
    }
    pushDistance(mRep, mBufp - lzPosition);
}

// Runs the filter over the match, enters its positions into the finder from enterFrom on, and
// moves mBufp to its end. Positions before enterFrom have already been searched and must not be
// entered twice.
void mFastCodecWriter::finishFastMatch(uint32_t stepStart, uint32_t matchEnd, uint32_t enterFrom)
{
    if (filterOn()) {
        for (uint32_t position = mBufp; position < matchEnd; ++position)
            updateFilter(absolute(position), predict(absolute(position)));
    }
    // Full entry stops 30 bytes after the step's start to save time on long matches. In LZ77 mode
    // the rest never enters the finder; in ROLZ mode it is still inserted, since a skipped
    // position would shift the index numbering against the reader.
    const uint32_t searchEnd = std::min(matchEnd, stepStart + fastCodecWriterDetail::kFastFullSearch);
    uint32_t position = enterFrom;
    for (; position < searchEnd; ++position)
        enterPosition(position);
    if (mRolzFinder) {
        for (; position < matchEnd; ++position)
            mRolzFinder->insert(contextOf(position), position);
    }
    mBufp = matchEnd;
    // The returned shift can be ignored, as compressFast reads mBufp afresh for its next step.
    slideWindow();
}

} // namespace LibComp
