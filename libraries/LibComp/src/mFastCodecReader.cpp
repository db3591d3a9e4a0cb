#include "LibComp/src/mFastCodecReader.h"

#include <algorithm>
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
    : mFastCodecBase(windowBudget, rolz, pwcm, rawLength), mDecoder(source), mRawLength(rawLength)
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

void mFastCodecReader::decodeAhead(uint64_t limit)
{
    // Undelivered bytes plus one symbol must fit the ring, or a long match on a small ring would
    // overwrite bytes the caller has not had yet.
    const uint64_t cap = std::min<uint64_t>({limit, FAST_CODEC_LOOKAHEAD, mBufferLength - kFastCodecMaxMatch});
    while (!finished() && mDecodePosition - mReadPosition < cap)
        decodeSymbol();
}

int mFastCodecReader::decodeKind(uint32_t position)
{
    const int h = mHistory;
    if (mDecoder.decodeBit(mKindModel[(position & 3) * 64 + h * 4], 4))
        return filterOn() && mDecoder.decodeBit(mKindModel[3], 3) ? kPredictedLiteral : kLiteral;
    if (mDecoder.decodeBit(mKindModel[h * 4 + 1], 5))
        return kMatch;
    if (mDecoder.decodeBit(mKindModel[h * 4 + 2], 5))
        return kRep0Literal;
    return mDecoder.decodeRareBit() ? kRepMatch : kFilterSwitch;
}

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

int mFastCodecReader::decodeLength(mFastCodecLengthModel& model, uint32_t position)
{
    const int parity = position & 1;
    if (mDecoder.decodeBit(model.choice, 5))
        return decodeBitTree(mDecoder, model.low[parity].data(), 2, 5) + 2;
    if (mDecoder.decodeBit(model.choice2, 5))
        return 4 + decodeBitTree(mDecoder, model.mid[parity].data(), 4, 5) + 2;
    return 20 + decodeBitTree(mDecoder, model.high.data(), 12, 5) + 2;
}

// 0 marks a bucket number that no writer produces.
uint64_t mFastCodecReader::decodeSourceNumber(int length)
{
    if (length == 2)
        return 1 + decodeBitTree(mDecoder, mShortOffsetModel.data(), 4, 5);
    const int lengthContext = std::min(length - 2, 3);
    const int bucket = decodeBitTree(mDecoder, mOffsetBucketModel.data() + lengthContext * 256, mOffsetBucketBits, 5);
    if (bucket >= mMaxOffsetBucket)
        return 0;
    if (bucket == 0)
        return 1;
    const mFastCodecOffsetBucket& entry = mOffsetBuckets[bucket - 1];
    uint64_t extra = 0;
    if (entry.bits > 0) {
        if (bucket <= 6) {
            extra = decodeBitTree(mDecoder, mBucketBitModels[bucket].data(), entry.bits, 5);
        } else {
            for (int i = 0; i < entry.bits; ++i)
                extra |= uint64_t(mDecoder.decodeDirectBit()) << i;
        }
    }
    return entry.base + extra + 1;
}

int mFastCodecReader::decodePlainLiteral(uint32_t ringIndex)
{
    mCell* order1 = mLiteralOrder1.data() + ringByteBefore(ringIndex, 1) * 256;
    int node = 1;
    bool fallback = false;
    for (int i = 0; i < 8; ++i) {
        mCell& cell = order1[node];
        int bit;
        if (!fallback && cell != 0) {
            bit = mDecoder.decodeBit(cell, 4);
        } else {
            fallback = true;
            bit = mDecoder.decodeBit(mLiteralOrder0[node], 4);
            cell = mLiteralOrder0[node];
        }
        node = node * 2 + bit;
    }
    return node - 256;
}

int mFastCodecReader::decodeMatchedLiteral(uint32_t ringIndex, int matchByte)
{
    mCell* order1 = mMatchedLiteralOrder1.data() + ringByteBefore(ringIndex, 1) * 512;
    int node = 1;
    bool fallback = false;
    for (int i = 7; i >= 0; --i) {
        const int offset = ((matchByte >> i) & 1) * 256 + node;
        mCell& cell = order1[offset];
        int bit;
        if (!fallback && cell != 0) {
            bit = mDecoder.decodeBit(cell, 4);
        } else {
            fallback = true;
            bit = mDecoder.decodeBit(mMatchedLiteralOrder0[offset], 4);
            cell = mMatchedLiteralOrder0[offset];
        }
        node = node * 2 + bit;
    }
    return node - 256;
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

bool mFastCodecReader::distanceValid(uint64_t distance) const
{
    return distance >= 1 && distance <= mProduced && distance < mBufferLength;
}

void mFastCodecReader::copyMatch(uint32_t destination, uint32_t distance, int length)
{
    uint32_t source = destination >= distance ? destination - distance : destination + mBufferLength - distance;
    uint8_t* ring = mRing.get();
    // A source behind the destination by at least the length, or ahead of it across the ring's
    // end (a distance above the ring less the length), holds only bytes this copy does not
    // write before it reads them: the byte-by-byte copy equals a block move. Shorter distances
    // repeat the bytes just copied and need the byte loop.
    if (distance >= uint32_t(length) && source + length <= mBufferLength && destination + length <= mBufferLength) {
        std::memmove(ring + destination, ring + source, length);
        return;
    }
    for (int i = 0; i < length; ++i) {
        ring[destination] = ring[source];
        if (++destination == mBufferLength)
            destination = 0;
        if (++source == mBufferLength)
            source = 0;
    }
}

void mFastCodecReader::recordRolz(int context, uint32_t position)
{
    uint32_t& head = mRolzHead[context];
    uint32_t& base = mRolzBase[context];
    std::vector<uint32_t>& table = mRolzTables[context];
    // Slots fill in order until the table is full; from then on they are overwritten in a circle.
    const uint32_t slot = head - base;
    if (slot < table.size()) {
        table[slot] = position;
    } else {
        growRolzTable(table);
        table.push_back(position);
    }
    if (++head == base + uint32_t(mTableSize))
        base = head;
}

void mFastCodecReader::growRolzTable(std::vector<uint32_t>& table)
{
    if (table.size() < table.capacity())
        return;
    const size_t doubled = std::max<size_t>(64, 2 * table.capacity());
    table.reserve(std::min<size_t>(doubled, size_t(mTableSize)));
}

void mFastCodecReader::decodeSymbol()
{
    const uint32_t p = mDecodePosition;
    const uint32_t r = p - mLapStart;
    const int64_t absolute = mRebasedBy + p;
    const int rolzCtx = mRolz ? rolzContext(r) : 0;

    int kind = decodeKind(p);
    while (kind == kFilterSwitch) {
        // Exhausted input decodes as endless switches; no writer emits them past its data.
        if (mDecoder.bytesPastEnd() > 0) {
            mDamaged = true;
            return;
        }
        decodeFilterSwitch();
        kind = decodeKind(p);
    }

    uint8_t* ring = mRing.get();
    int length = 1;
    switch (kind) {
    case kLiteral: {
        const bool matched = (mHistory & 3) != 0 && mRep[0] != 0;
        const int matchByte = matched ? ringByteBefore(r, mRep[0]) : 0;
        if (mPwcm)
            ring[r] = static_cast<uint8_t>(mPwcmModel->decodeLiteral(order2Context(r), matched, matchByte));
        else
            ring[r] = static_cast<uint8_t>(matched ? decodeMatchedLiteral(r, matchByte) : decodePlainLiteral(r));
        break;
    }
    case kRep0Literal:
        if (!distanceValid(mRep[0])) {
            mDamaged = true;
            return;
        }
        ring[r] = ringByteBefore(r, mRep[0]);
        break;
    case kPredictedLiteral: {
        const int prediction = predict(absolute);
        ring[r] = static_cast<uint8_t>((prediction + decodeResidual(energyContext())) & 255);
        updateFilter(absolute, prediction);
        break;
    }
    case kRepMatch: {
        length = decodeLength(mRepLengthModel, p);
        const int index = decodeBitTree(mDecoder, mRepIndexModel.data() + (p & 3) * 8, 3, 5);
        const uint32_t distance = mRep[index];
        std::copy_backward(mRep.begin(), mRep.begin() + index, mRep.begin() + index + 1);
        mRep[0] = distance;
        break;
    }
    case kMatch: {
        length = decodeLength(mMatchLengthModel, p);
        const uint64_t number = decodeSourceNumber(length);
        uint64_t distance = 0;
        if (number != 0 && !mRolz) {
            distance = number;
        } else if (number != 0 && number <= uint64_t(mTableSize) && number <= mRolzHead[rolzCtx]) {
            int64_t slot = int64_t(mRolzHead[rolzCtx]) - int64_t(number) - int64_t(mRolzBase[rolzCtx]);
            if (slot < 0)
                slot += mTableSize;
            const uint32_t source = mRolzTables[size_t(rolzCtx)][size_t(slot)];
            distance = source < p ? p - source : 0;
        }
        if (!distanceValid(distance)) {
            mDamaged = true;
            return;
        }
        std::copy_backward(mRep.begin(), mRep.end() - 1, mRep.end());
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

    if (mRolz) {
        recordRolz(rolzCtx, p);
        for (int k = 1; k < length; ++k) {
            uint32_t index = r + k;
            if (index >= mBufferLength)
                index -= mBufferLength;
            recordRolz(rolzContext(index), p + k);
        }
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
    if (mRawLength != kUnknownLength && mDecoder.bytesPastEnd() > 0)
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
        for (auto& table : mRolzTables)
            for (uint32_t& position : table)
                position = position < d ? 0 : position - d;
        const uint32_t tableSize = static_cast<uint32_t>(mTableSize);
        for (int c = 0; c < 256; ++c) {
            if (mRolzBase[c] > tableSize) {
                mRolzHead[c] -= mRolzBase[c] - tableSize;
                mRolzBase[c] = tableSize;
            }
        }
    }
    mDecodePosition -= d;
    mReadPosition -= d;
    mLapStart = mBufferLength;
    mRebasedBy += d;
}

} // namespace LibComp
