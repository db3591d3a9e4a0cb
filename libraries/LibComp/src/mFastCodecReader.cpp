#include "LibComp/src/mFastCodecReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace LibComp {

std::unique_ptr<mFastCodecReader> mFastCodecReader::create(mCodecSource& source, int32_t windowBudget, bool rolz,
                                                           bool pwcm, uint64_t rawLength)
{
    if (!validParameters(windowBudget, rolz))
        return nullptr;
    try {
        return std::unique_ptr<mFastCodecReader>(new mFastCodecReader(source, windowBudget, rolz, pwcm, rawLength));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

mFastCodecReader::mFastCodecReader(mCodecSource& source, int32_t windowBudget, bool rolz, bool pwcm, uint64_t rawLength)
    : mFastCodecBase(windowBudget, rolz, pwcm, rawLength, false), mDecoder(source), mRawLength(rawLength)
{
    if (mPwcm)
        mPwcmModel = std::make_unique<mPwcmLiteralModel>(mDecoder);
}

mFastCodecReader::~mFastCodecReader() = default;

size_t mFastCodecReader::read(uint8_t* data, size_t count)
{
    return deliver(count, [&](const uint8_t* piece, size_t n) {
        std::memcpy(data, piece, n);
        data += n;
    });
}

size_t mFastCodecReader::copyTo(mCodecSink& target, size_t count)
{
    return deliver(count, [&](const uint8_t* piece, size_t n) { target.write(piece, n); });
}

template <typename Deliver>
size_t mFastCodecReader::deliver(size_t count, Deliver&& deliverPiece)
{
    size_t done = 0;
    while (done < count) {
        if (mDecodePosition == mReadPosition) {
            decodeAhead(std::min<uint64_t>(count - done, uint64_t(1) << 31));
            if (mDecodePosition == mReadPosition)
                break;
        }
        size_t n = std::min<size_t>(mDecodePosition - mReadPosition, count - done);
        const uint32_t index = ringIndexOf(mReadPosition);
        const size_t first = std::min<size_t>(n, mBufferLength - index);
        deliverPiece(mRing.get() + index, first);
        if (n > first)
            deliverPiece(mRing.get(), n - first);
        mReadPosition += static_cast<uint32_t>(n);
        done += n;
    }
    return done;
}

// The symbol decoder's pieces are inlined into the loop of decodeAhead, so that the coder's
// cursor stays a local the compiler keeps in registers.
#define LIBCOMP_DECODE_INLINE [[gnu::always_inline]] inline

void mFastCodecReader::decodeAhead(uint64_t limit)
{
    // Undelivered bytes plus one symbol must fit the ring, or a long match on a small ring would
    // overwrite bytes the caller has not had yet; so must the two bytes before them, which the
    // contexts of positions still to be recorded in the ROLZ tables read.
    const uint64_t cap = std::min<uint64_t>({limit, FAST_CODEC_LOOKAHEAD, mBufferLength - kFastCodecMaxMatch - 2});
    Cursor cursor = mDecoder.cursor();
    while (!finished() && mDecodePosition - mReadPosition < cap) {
        mDecoder.reserve(cursor);
        decodeSymbol(cursor);
    }
    mDecoder.setCursor(cursor);
    if (mRolz)
        recordRolzUpTo(mDecodePosition);
}

namespace {

// Runs a rare piece of decoding through the decoder's own cursor and takes the cursor back: the
// local one never has its address handed to code outside the loop, which would keep it in memory.
template <typename Piece>
[[gnu::always_inline]] inline int handOverCursor(mRangeDecoder& decoder, mRangeDecoder::Cursor& cursor, Piece&& piece)
{
    decoder.setCursor(cursor);
    const int result = piece();
    cursor = decoder.cursor();
    return result;
}

// Bit trees, most significant bit first, over cells 1 .. 2^bits - 1 of a block.
[[gnu::always_inline]] inline int decodeTree(mRangeDecoder::Cursor& cursor, mCell* cells, int bits, int shift)
{
    int node = 1;
    for (int i = 0; i < bits; ++i)
        node = node * 2 + cursor.decodeBit(cells[node], shift);
    return node - (1 << bits);
}

// A tree of a depth fixed in the format, unrolled: left to itself the compiler keeps a loop even
// for four levels, and its exit after unpredictable bits is a missed branch every time.
template <int kBits>
[[gnu::always_inline]] inline int decodeFixedTree(mRangeDecoder::Cursor& cursor, mCell* cells, int shift)
{
    int node = 1;
#pragma GCC unroll 16
    for (int i = 0; i < kBits; ++i)
        node = node * 2 + cursor.decodeBit(cells[node], shift);
    return node - (1 << kBits);
}

// One level of a tree decided without a branch: both children's cells are loaded before the bit
// that picks one of them is known, and the decision's comparison picks it. cell holds the node's
// cell on entry and the chosen child's on return.
[[gnu::always_inline]] inline void decodePickedLevel(mRangeDecoder::Cursor& cursor, mCell* cells, int shift,
                                                     uint32_t& node, uint32_t& cell)
{
    const uint32_t next = node * 2;
    uint32_t child = cells[next];
    uint32_t ones;
    const int bit = cursor.decodeUnpredictableBit(cell, shift, ones, child, cells[next + 1]);
    cells[node] = static_cast<mCell>(cell);
    node = next + uint32_t(bit);
    cell = child;
}

[[gnu::always_inline]] inline void decodePickedLastLevel(mRangeDecoder::Cursor& cursor, mCell* cells, int shift,
                                                         uint32_t& node, uint32_t& cell)
{
    uint32_t ones;
    const int bit = cursor.decodeUnpredictableBit(cell, shift, ones);
    cells[node] = static_cast<mCell>(cell);
    node = node * 2 + uint32_t(bit);
}

// A tree of fixed depth whose bits are hard to guess, every level decided without a branch.
template <int kBits>
[[gnu::always_inline]] inline int decodePickedTree(mRangeDecoder::Cursor& cursor, mCell* cells, int shift)
{
    uint32_t node = 1;
    uint32_t cell = cells[1];
#pragma GCC unroll 16
    for (int i = 0; i < kBits - 1; ++i)
        decodePickedLevel(cursor, cells, shift, node, cell);
    decodePickedLastLevel(cursor, cells, shift, node, cell);
    return static_cast<int>(node) - (1 << kBits);
}

// A tree whose depth is the same for a whole stream (the offset buckets') or for a bucket (the
// bits below one): a jump into one unrolled run of levels, which the predictor learns, instead of
// a loop whose exit after several unpredictable bits it misses nearly every time. Its bits are
// about as hard to guess as a literal's, so each level decides without a branch.
[[gnu::always_inline]] inline int decodeTreeOfStreamDepth(mRangeDecoder::Cursor& cursor, mCell* cells, int bits,
                                                          int shift)
{
    uint32_t node = 1;
    uint32_t cell = cells[1];
    auto level = [&]() __attribute__((always_inline)) { decodePickedLevel(cursor, cells, shift, node, cell); };
    auto lastLevel = [&]() __attribute__((always_inline)) { decodePickedLastLevel(cursor, cells, shift, node, cell); };
    switch (bits) {
    case 8: level(); [[fallthrough]];
    case 7: level(); [[fallthrough]];
    case 6: level(); [[fallthrough]];
    case 5: level(); [[fallthrough]];
    case 4: level(); [[fallthrough]];
    case 3: level(); [[fallthrough]];
    case 2: level(); [[fallthrough]];
    case 1: lastLevel(); break;
    default: return decodeTree(cursor, cells, bits, shift);
    }
    return static_cast<int>(node) - (1 << bits);
}

} // namespace

LIBCOMP_DECODE_INLINE int mFastCodecReader::decodeKind(Cursor& cursor, uint32_t position)
{
    const int h = mHistory;
    if (cursor.decodeBit(mKindModel[(position & 3) * 64 + h * 4], 4))
        return filterOn() && cursor.decodeBit(mKindModel[3], 3) ? kPredictedLiteral : kLiteral;
    if (cursor.decodeBit(mKindModel[h * 4 + 1], 5))
        return kMatch;
    if (cursor.decodeBit(mKindModel[h * 4 + 2], 5))
        return kRep0Literal;
    return cursor.decodeRareBit() ? kRepMatch : kFilterSwitch;
}

// The rare symbols decode through the decoder's own cursor (see handOverCursor).
void mFastCodecReader::decodeFilterSwitch()
{
    auto directBits = [&](int count) {
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | mDecoder.decodeDirectBit();
        return value;
    };
    const int k = directBits(3) + 8;
    const int stride = directBits(k);
    const int step = directBits(2);
    setFilter(stride, step == 0 ? 4 : step);
}

LIBCOMP_DECODE_INLINE int mFastCodecReader::decodeLength(Cursor& cursor, mFastCodecLengthModel& model,
                                                         uint32_t position)
{
    const int parity = position & 1;
    if (cursor.decodeBit(model.choice, 5))
        return decodePickedTree<2>(cursor, model.low[parity].data(), 5) + 2;
    if (cursor.decodeBit(model.choice2, 5))
        return 4 + decodePickedTree<4>(cursor, model.mid[parity].data(), 5) + 2;
    return 20 + decodeFixedTree<12>(cursor, model.high.data(), 5) + 2;
}

// 0 marks a bucket number that no writer produces.
LIBCOMP_DECODE_INLINE uint64_t mFastCodecReader::decodeSourceNumber(Cursor& cursor, int length)
{
    if (length == 2)
        return 1 + decodePickedTree<4>(cursor, mShortOffsetModel.data(), 5);
    const int lengthContext = std::min(length - 2, 3);
    const int bucket =
        decodeTreeOfStreamDepth(cursor, mOffsetBucketModel.data() + lengthContext * 256, mOffsetBucketBits, 5);
    if (bucket >= mMaxOffsetBucket)
        return 0;
    if (bucket == 0)
        return 1;
    const mFastCodecOffsetBucket& entry = mOffsetBuckets[bucket - 1];
    uint64_t extra = 0;
    if (bucket <= 6) {
        if (entry.bits > 0)
            extra = decodeTreeOfStreamDepth(cursor, mBucketBitModels[bucket].data(), entry.bits, 5);
    } else {
        extra = cursor.decodeDirectBits(entry.bits);
    }
    return entry.base + extra + 1;
}

namespace {

// The rest of a byte from the level whose order-1 cell was found unset: order-0 cells from there
// on, which both tables take over.
template <typename LevelOffset>
[[gnu::always_inline]] inline int finishLiteralFromOrder0(mRangeDecoder::Cursor& cursor, mCell* order1, mCell* order0,
                                                          LevelOffset levelOffset, int level, uint32_t node,
                                                          uint32_t at)
{
    for (; level < 8; ++level) {
        uint32_t cell = order0[at];
        uint32_t ones;
        const int bit = cursor.decodeUnpredictableBit(cell, 4, ones);
        order0[at] = static_cast<mCell>(cell);
        order1[at] = static_cast<mCell>(cell);
        node = node * 2 + uint32_t(bit);
        if (level < 7)
            at = levelOffset(level + 1) + node;
    }
    return static_cast<int>(node) - 256;
}

// The eight bits of a literal down a tree of order-1 cells whose unset (0) cells fall back to
// order 0: once a cell on the path is unset, the rest of the byte is coded with order 0, whose
// cells the context takes over. levelOffset(level) is the block of cells a level reads. Both
// children's order-1 cells are loaded before the bit that chooses between them is known, so that
// the chain from one bit to the next holds no memory access; the fallback, rare once a context
// has been seen, leaves for a loop of its own, so that the levels before it carry no test of it.
template <typename LevelOffset>
[[gnu::always_inline]] inline int decodeLiteralTree(mRangeDecoder::Cursor& cursor, mCell* order1, mCell* order0,
                                                    LevelOffset levelOffset)
{
    uint32_t node = 1;
    uint32_t at = levelOffset(0) + 1;
    uint32_t cell = order1[at];
#pragma GCC unroll 8
    for (int level = 0; level < 8; ++level) {
        if (cell == 0)
            return finishLiteralFromOrder0(cursor, order1, order0, levelOffset, level, node, at);
        uint32_t ones;
        if (level == 7) {
            const int bit = cursor.decodeUnpredictableBit(cell, 4, ones);
            order1[at] = static_cast<mCell>(cell);
            node = node * 2 + uint32_t(bit);
            break;
        }
        const uint32_t next = levelOffset(level + 1) + node * 2;
        uint32_t child = order1[next];
        const int bit = cursor.decodeUnpredictableBit(cell, 4, ones, child, order1[next + 1]);
        order1[at] = static_cast<mCell>(cell);
        node = node * 2 + uint32_t(bit);
        at = next + uint32_t(bit);
        cell = child;
    }
    return static_cast<int>(node) - 256;
}

} // namespace

LIBCOMP_DECODE_INLINE int mFastCodecReader::decodePlainLiteral(Cursor& cursor, uint32_t ringIndex)
{
    const uint8_t context = ringByteBefore(ringIndex, 1);
    mCell* order1 = mLiteralOrder1.get() + context * 256;
    if (!mPlainContextReady[context]) {
        std::memset(order1, 0, 256 * sizeof(mCell));
        mPlainContextReady[context] = true;
    }
    return decodeLiteralTree(cursor, order1, mLiteralOrder0.data(), [](int) { return 0u; });
}

LIBCOMP_DECODE_INLINE int mFastCodecReader::decodeMatchedLiteral(Cursor& cursor, uint32_t ringIndex, int matchByte)
{
    const uint8_t context = ringByteBefore(ringIndex, 1);
    mCell* order1 = mMatchedLiteralOrder1.get() + context * 512;
    if (!mMatchedContextReady[context]) {
        std::memset(order1, 0, 512 * sizeof(mCell));
        mMatchedContextReady[context] = true;
    }
    // The byte at the last distance picks the half of the cells each level reads.
    return decodeLiteralTree(cursor, order1, mMatchedLiteralOrder0.data(), [matchByte](int level) {
        return uint32_t((matchByte >> (7 - level)) & 1) * 256;
    });
}

LIBCOMP_DECODE_INLINE int mFastCodecReader::decodeLiteral(Cursor& cursor, uint32_t ringIndex)
{
    const bool matched = (mHistory & 3) != 0 && mRep[0] != 0;
    const int matchByte = matched ? ringByteBefore(ringIndex, mRep[0]) : 0;
    if (!mPwcm)
        return matched ? decodeMatchedLiteral(cursor, ringIndex, matchByte) : decodePlainLiteral(cursor, ringIndex);
    return handOverCursor(mDecoder, cursor,
                          [&] { return mPwcmModel->decodeLiteral(order2Context(ringIndex), matched, matchByte); });
}

int mFastCodecReader::decodeResidual(int energy)
{
    const int j = decodeBitTree(mDecoder, mResidualModel.data() + energy * 16, 4, 5);
    int magnitude = residualBase()[j];
    int extra = 0;
    for (int i = 0; i < residualExtraBits()[j]; ++i)
        extra = (extra << 1) | mDecoder.decodeDirectBit();
    magnitude += extra;
    if (magnitude != 0 && mDecoder.decodeBit(mResidualSignModel, 5))
        return -magnitude;
    return magnitude;
}

LIBCOMP_DECODE_INLINE bool mFastCodecReader::distanceValid(uint64_t distance) const
{
    return distance >= 1 && distance <= mProduced && distance < mBufferLength;
}

// 0 for a number that names no recorded position before this one.
LIBCOMP_DECODE_INLINE uint64_t mFastCodecReader::rolzDistance(int context, uint64_t number, uint32_t position) const
{
    const uint32_t next = mRolzTables.next[size_t(context)];
    if (number == 0 || number > (mRolzTables.full[size_t(context)] ? uint64_t(mTableSize) : next))
        return 0;
    int64_t slot = int64_t(next) - int64_t(number);
    if (slot < 0)
        slot += mTableSize;
    const uint32_t source = mRolzTables.positions[size_t(context)][size_t(slot)];
    return source < position ? position - source : 0;
}

// Fetches the slot a number names in the table as it stands, before the positions not yet
// recorded are: they move the slot by a few at most, so that the line is most often the one the
// lookup reads, and its fetch overlaps their recording.
LIBCOMP_DECODE_INLINE void mFastCodecReader::prefetchRolzSlot(int context, uint64_t number) const
{
    const uint32_t next = mRolzTables.next[size_t(context)];
    if (number == 0 || number > uint64_t(mTableSize))
        return;
    int64_t slot = int64_t(next) - int64_t(number);
    if (slot < 0)
        slot += mTableSize;
    if (slot < int64_t(mRolzTables.limit[size_t(context)]))
        __builtin_prefetch(mRolzTables.positions[size_t(context)].get() + slot);
}

namespace {

// Forward copies in chunks of the chunk type's size: every chunk reads bytes at least its own
// size behind the ones it writes, so bytes this copy wrote earlier are read as final. The last
// chunk ends exactly at the match's end and may write some bytes twice, with the same values.
template <typename Chunk>
[[gnu::always_inline]] inline void copyChunks(uint8_t* destination, const uint8_t* source, int length)
{
    constexpr int kSize = sizeof(Chunk);
    Chunk chunk;
    int i = 0;
    for (; i + kSize < length; i += kSize) {
        std::memcpy(&chunk, source + i, kSize);
        std::memcpy(destination + i, &chunk, kSize);
    }
    std::memcpy(&chunk, source + length - kSize, kSize);
    std::memcpy(destination + length - kSize, &chunk, kSize);
}

struct Bytes16
{
    uint64_t low, high;
};

constexpr uint32_t kWideCopy = sizeof(Bytes16);

// Most matches are short: the first two chunks are copied whatever the length, so that their
// copy ends without a branch on it, which would be missed about as often as taken.
constexpr uint32_t kWideCopyAhead = 2 * kWideCopy;

// Chunks of 16 bytes from a source at least 16 bytes behind, to the first chunk end at or past
// the length and at least 32 bytes: the destination must have room for up to 31 bytes more.
[[gnu::always_inline]] inline void copyWideChunks(uint8_t* destination, const uint8_t* source, int length)
{
    Bytes16 chunk;
    std::memcpy(&chunk, source, kWideCopy);
    std::memcpy(destination, &chunk, kWideCopy);
    std::memcpy(&chunk, source + kWideCopy, kWideCopy);
    std::memcpy(destination + kWideCopy, &chunk, kWideCopy);
    for (int i = int(kWideCopyAhead); i < length; i += int(kWideCopy)) {
        std::memcpy(&chunk, source + i, kWideCopy);
        std::memcpy(destination + i, &chunk, kWideCopy);
    }
}

} // namespace

LIBCOMP_DECODE_INLINE void mFastCodecReader::copyMatch(uint32_t destination, uint32_t distance, int length)
{
    uint32_t source = destination >= distance ? destination - distance : destination + mBufferLength - distance;
    uint8_t* ring = mRing.get();
    // On the first pass through the ring nothing ahead of the decoding position holds a byte of
    // the stream yet, and nothing reads there before it is decoded: a copy may then run up to 31
    // bytes past the match's end, in whole chunks, wherever the ring has that room.
    if (mLapStart == 0 && distance >= kWideCopy && destination >= distance &&
        uint64_t(destination) + uint32_t(length) + kWideCopyAhead <= mRingLength) {
        copyWideChunks(ring + destination, ring + source, length);
        return;
    }
    // A source behind the destination within this pass copies in chunks no wider than the
    // distance, so that a short distance repeats the bytes just copied as a byte loop would. A
    // source ahead (in the previous pass) that the copy does not reach is a plain block move.
    if (destination + uint32_t(length) <= mBufferLength) {
        uint8_t* to = ring + destination;
        const uint8_t* from = ring + source;
        if (destination >= distance) {
            if (distance >= 16 && length >= 16)
                copyChunks<Bytes16>(to, from, length);
            else if (distance >= 8 && length >= 8)
                copyChunks<uint64_t>(to, from, length);
            else if (distance == 1)
                std::memset(to, *from, size_t(length));
            else
                for (int i = 0; i < length; ++i)
                    to[i] = from[i];
            return;
        }
        if (source >= destination + uint32_t(length) && source + uint32_t(length) <= mBufferLength) {
            std::memcpy(to, from, size_t(length));
            return;
        }
    }
    for (int i = 0; i < length; ++i) {
        ring[destination] = ring[source];
        if (++destination == mBufferLength)
            destination = 0;
        if (++source == mBufferLength)
            source = 0;
    }
}

// The table's counters are read and written before the position is stored: a store through a
// uint32_t pointer could alias them and would make the compiler read them again.
LIBCOMP_DECODE_INLINE void mFastCodecReader::recordRolz(int context, uint32_t position)
{
    uint32_t slot = mRolzTables.next[size_t(context)];
    if (slot == mRolzTables.limit[size_t(context)])
        slot = makeRoom(context);
    mRolzTables.next[size_t(context)] = slot + 1;
    mRolzTables.positions[size_t(context)][slot] = position;
}

// Records positions k, k + 1, ... of a match two at a time, both table counters read before
// either is written: one after the other, each position's counter load waits for the store of the
// one before. Stops at the end or at the first pair whose table needs to grow or wrap, and gives
// the position it stopped at. A leaf without calls, so that the loop keeps everything in registers.
int mFastCodecReader::recordRolzPairs(RolzTables& tables, const uint8_t* at, uint32_t position, int k, int length)
{
    // The bytes are read once each: the stores of positions could alias them, and the compiler
    // would otherwise load every byte twice.
    uint32_t before = at[k - 2];
    uint32_t last = at[k - 1];
    for (; k + 1 < length; k += 2) {
        const uint32_t current = at[k];
        const size_t first = last | ((before & 0x40) << 1);
        const size_t second = current | ((last & 0x40) << 1);
        // For one table both counters read the same value, and the second position takes the
        // slot after the first's (an addition, not a branch the predictor would miss).
        const uint32_t slotA = tables.next[first];
        const uint32_t slotB = tables.next[second] + uint32_t(first == second);
        if (slotA >= tables.limit[first] || slotB >= tables.limit[second])
            return k;
        tables.next[first] = slotA + 1;
        tables.next[second] = slotB + 1;
        uint32_t* positionsA = tables.positions[first].get();
        uint32_t* positionsB = tables.positions[second].get();
        before = current;
        last = at[k + 1];
        positionsA[slotA] = position + uint32_t(k);
        positionsB[slotB] = position + uint32_t(k) + 1;
    }
    return k;
}

// Records every position from the last one recorded up to end (not included), each under the
// context of the two bytes before it, in one pass over the ring: the symbol loop leaves the ROLZ
// tables to this until a match needs them, so that it keeps its registers for the coder and the
// records run as one tight loop instead of a few at a time between symbols.
[[gnu::noinline]] void mFastCodecReader::recordRolzUpTo(uint32_t end)
{
    const uint8_t* ring = mRing.get();
    uint32_t position = mRolzRecorded;
    while (position < end) {
        const uint32_t ringIndex = ringIndexOf(position);
        if (ringIndex < 2) {
            // The context reaches back across the ring's start (or before the stream's).
            recordRolz(rolzContext(ringIndex), position);
            ++position;
            continue;
        }
        const int length = static_cast<int>(std::min<uint32_t>(end - position, mBufferLength - ringIndex));
        const uint8_t* at = ring + ringIndex;
        int k = 0;
        for (;;) {
            k = recordRolzPairs(mRolzTables, at, position, k, length);
            if (k + 1 >= length)
                break;
            // A table that has to grow or wrap first.
            recordRolz(at[k - 1] | ((at[k - 2] & 0x40) << 1), position + uint32_t(k));
            recordRolz(at[k] | ((at[k - 1] & 0x40) << 1), position + uint32_t(k) + 1);
            k += 2;
        }
        if (k < length)
            recordRolz(at[k - 1] | ((at[k - 2] & 0x40) << 1), position + uint32_t(k));
        position += uint32_t(length);
    }
    mRolzRecorded = position;
}

// A table whose slots are all taken grows by doubling up to the table size, or wraps once it has
// that size; gives the slot for the next position.
uint32_t mFastCodecReader::makeRoom(int context)
{
    const uint32_t tableSize = static_cast<uint32_t>(mTableSize);
    uint32_t& limit = mRolzTables.limit[size_t(context)];
    if (limit == tableSize) {
        mRolzTables.full[size_t(context)] = true;
        return 0;
    }
    mFastCodecBuffer<uint32_t>& positions = mRolzTables.positions[size_t(context)];
    const uint32_t grownLimit = std::min<uint32_t>(std::max<uint32_t>(64, 2 * limit), tableSize);
    auto* grown = static_cast<uint32_t*>(std::realloc(positions.get(), grownLimit * sizeof(uint32_t)));
    if (!grown)
        throw std::bad_alloc();
    positions.release();
    positions.reset(grown);
    limit = grownLimit;
    return mRolzTables.next[size_t(context)];
}

LIBCOMP_DECODE_INLINE void mFastCodecReader::decodeSymbol(Cursor& cursor)
{
    const uint32_t p = mDecodePosition;
    const uint32_t r = p - mLapStart;
    const int64_t absolute = mRebasedBy + p;
    int kind = decodeKind(cursor, p);
    while (kind == kFilterSwitch) {
        // Exhausted input decodes as endless switches; no writer emits them past its data.
        if (mDecoder.bytesPastEnd(cursor) > 0) {
            mDamaged = true;
            return;
        }
        handOverCursor(mDecoder, cursor, [&] {
            decodeFilterSwitch();
            return 0;
        });
        mDecoder.reserve(cursor);
        kind = decodeKind(cursor, p);
    }

    uint8_t* ring = mRing.get();
    int length = 1;
    switch (kind) {
    case kLiteral:
        ring[r] = static_cast<uint8_t>(decodeLiteral(cursor, r));
        break;
    case kRep0Literal:
        if (!distanceValid(mRep[0])) {
            mDamaged = true;
            return;
        }
        ring[r] = ringByteBefore(r, mRep[0]);
        break;
    case kPredictedLiteral: {
        const int prediction = predict(absolute);
        const int residual = handOverCursor(mDecoder, cursor, [&] { return decodeResidual(energyContext()); });
        ring[r] = static_cast<uint8_t>((prediction + residual) & 255);
        updateFilter(absolute, prediction);
        break;
    }
    case kRepMatch: {
        length = decodeLength(cursor, mRepLengthModel, p);
        const int index = decodeFixedTree<3>(cursor, mRepIndexModel.data() + (p & 3) * 8, 5);
        // Moves the chosen distance to the front; selects rather than a copy of variable size.
        const std::array<uint32_t, 8> before = mRep;
        mRep[0] = before[size_t(index)];
        for (int i = 1; i < 8; ++i)
            mRep[size_t(i)] = i <= index ? before[size_t(i - 1)] : before[size_t(i)];
        break;
    }
    case kMatch: {
        length = decodeLength(cursor, mMatchLengthModel, p);
        const uint64_t number = decodeSourceNumber(cursor, length);
        uint64_t distance = number;
        if (mRolz) {
            const int context = r >= 2 ? mRing[r - 1] | ((mRing[r - 2] & 0x40) << 1) : rolzContext(r);
            prefetchRolzSlot(context, number);
            recordRolzUpTo(p);
            distance = rolzDistance(context, number, p);
        }
        if (!distanceValid(distance)) {
            mDamaged = true;
            return;
        }
        // One block move rather than seven: the compiler makes it two wide loads and stores.
        std::memmove(mRep.data() + 1, mRep.data(), 7 * sizeof(mRep[0]));
        mRep[0] = static_cast<uint32_t>(distance);
        break;
    }
    }
    if (kind == kRepMatch || kind == kMatch) {
        if (!distanceValid(mRep[0]) || mProduced + length > mRawLength) {
            mDamaged = true;
            return;
        }
        copyMatch(r, mRep[0], length);
    }

    if (filterOn() && kind != kPredictedLiteral) {
        for (int k = 0; k < length; ++k)
            updateFilter(absolute + k, predict(absolute + k));
    }

    mDecodePosition += length;
    mProduced += length;
    if (mDecodePosition - mLapStart >= mBufferLength)
        startNextPass();
    mHistory = ((mHistory << 2) & 0xC) | (kind & 3);
    if (mRawLength != kUnknownLength && mDecoder.bytesPastEnd(cursor) > 0)
        mDamaged = true;
}

void mFastCodecReader::startNextPass()
{
    const uint32_t previousLap = mLapStart;
    mLapStart += mBufferLength;
    if (mDecodePosition < mRebasePosition || previousLap == 0)
        return;
    // Keep positions well inside 32 bits; distances, indices and contexts are relative, so the
    // rebase changes no decoded byte.
    const uint32_t d = previousLap;
    if (mRolz) {
        recordRolzUpTo(mDecodePosition);
        for (size_t c = 0; c < 256; ++c) {
            uint32_t* positions = mRolzTables.positions[c].get();
            for (uint32_t i = 0, n = mRolzTables.full[c] ? uint32_t(mTableSize) : mRolzTables.next[c]; i < n; ++i)
                positions[i] = positions[i] < d ? 0 : positions[i] - d;
        }
    }
    mDecodePosition -= d;
    mReadPosition -= d;
    mRolzRecorded -= d;
    mLapStart = mBufferLength;
    mRebasedBy += d;
}

} // namespace LibComp
