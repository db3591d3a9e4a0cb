/*
 * Holds the state and arithmetic shared by both directions of the fast codec: window sizing,
 * offset buckets, initial models, literal contexts and the image filter. The constructor derives
 * the ring and table sizes from the budget, then the buckets, and then the models sized by them.
 * For filtered data the order is setFilter, then for a position predict, storing the byte in the
 * ring, and updateFilter. predict leaves its partial predictions and context in mFilter, where
 * updateFilter picks them up, so the two calls must concern the same position.
 */
#include "LibComp/src/mFastCodecBase.h"

#include <algorithm>
#include <cstdlib>

namespace LibComp {

namespace fastCodecBaseDetail {

constexpr int kMaxBucketEntries = 255;
constexpr uint32_t kRolzTableLimit = 262144;

// Decides whether the bucket after this one gets an extra bit. Index 0 qualifies in both modes, so
// widths begin 1, 2; they stop at 11 bits with rolz and at 22 without.
bool bucketGrows(bool rolz, int index, int bits)
{
    if (rolz)
        return bits <= 10 && (index < 128 ? index % 16 == 0 : index % 8 == 0);
    return index % 6 == 0 && bits < 22;
}

int energyClass(int energy)
{
    // Limits are inclusive: energy 14 gives class 1, 15 gives class 2, and anything above 139
    // gives class 7.
    static constexpr int kLimits[] = {4, 14, 24, 41, 59, 84, 139};
    int q = 0;
    while (q < 7 && energy > kLimits[q])
        ++q;
    return q;
}

int medianOfThree(int a, int b, int c)
{
    // Clamping c between the other two yields the median: 3, 9 and 20 give 9.
    return std::clamp(c, std::min(a, b), std::max(a, b));
}

} // namespace fastCodecBaseDetail

mFastCodecLengthModel::mFastCodecLengthModel()
{
    for (auto& block : low)
        block.fill(1024);
    for (auto& block : mid)
        block.fill(1024);
    high.fill(1024);
}

bool mFastCodecBase::validParameters(int32_t windowBudget, bool rolz)
{
    if (windowBudget < 0 || windowBudget > kFastCodecMaxWindowBudget)
        return false;
    return !rolz || windowBudget >= kFastCodecMinRolzBudget;
}

mFastCodecBase::mFastCodecBase(int32_t windowBudget, bool rolz, bool pwcm, uint64_t reach,
                               bool literalContextsZeroed)
    : mWindowBudget(windowBudget), mRolz(rolz), mPwcm(pwcm)
{
    const int64_t budget = windowBudget;
    int64_t ring;
    if (rolz) {
        // A table slot costs 1024 bytes of the budget and there is one per 2048, so the table
        // takes at most half. A budget of 1048576 gives 512 slots and leaves 524288 bytes, plus
        // the lookahead, for the ring.
        mTableSize = static_cast<int32_t>(std::min<int64_t>(budget >> 11, fastCodecBaseDetail::kRolzTableLimit));
        ring = (budget - int64_t(mTableSize) * 1024 + FAST_CODEC_LOOKAHEAD) & ~int64_t(15);
    } else {
        ring = (budget + FAST_CODEC_LOOKAHEAD) & ~int64_t(15);
    }
    mBufferLength = static_cast<uint32_t>(std::min<int64_t>(ring, kFastCodecMaxBufferLength));
    // Needs the table size and buffer length set above, and must run before the bucket models
    // below read the widths.
    buildOffsetBuckets();
    // mBufferLength remains the modulus for positions, while only mRingLength bytes are allocated.
    // When reach is small the two differ, so an index must be checked against mRingLength.
    mRingLength = static_cast<uint32_t>(std::min<uint64_t>(mBufferLength, std::max<uint64_t>(reach, 16)));
    mRing = allocateZeroed<uint8_t>(mRingLength);

    mKindModel.fill(1024);
    mOffsetBucketModel.fill(1024);
    mShortOffsetModel.fill(1024);
    // Model k belongs to bucket k - 1 and has one cell for each value of that bucket's extra bits;
    // wider buckets beyond the sixth get none.
    for (int k = 1; k <= 6 && k <= static_cast<int>(mOffsetBuckets.size()); ++k)
        mBucketBitModels[k].assign(size_t(1) << mOffsetBuckets[k - 1].bits, 1024);
    mRepIndexModel.fill(1024);
    // With pwcm these two tables stay unallocated. Unlike the other models they are not filled
    // with 1024 here.
    if (!pwcm) {
        mLiteralOrder1 = literalContextsZeroed ? allocateZeroed<mCell>(256 * 256) : allocate<mCell>(256 * 256);
        mMatchedLiteralOrder1 =
            literalContextsZeroed ? allocateZeroed<mCell>(256 * 2 * 256) : allocate<mCell>(256 * 2 * 256);
    }
    mLiteralOrder0.fill(1024);
    mMatchedLiteralOrder0.fill(1024);
    mResidualModel.fill(1024);
}

mFastCodecBase::~mFastCodecBase() = default;

void mFastCodecBase::setFilter(int stride, int pixelStep)
{
    mFilter.stride = stride;
    mFilter.pixelStep = pixelStep;
    // The tables are created for the first stride of 1 or more and keep their statistics when the
    // filter is set again. 2048 bias slots are 8 energy classes times 256 patterns.
    if (stride >= 1 && mFilter.biasSum.empty()) {
        for (auto& table : mFilter.errors)
            table.assign(32768, 0);
        mFilter.biasSum.assign(2048, 0);
        mFilter.biasCount.assign(2048, 0);
    }
}

// Splits the offsets from 1 up to the limit into consecutive ranges, each beginning where the
// previous one ends.
void mFastCodecBase::buildOffsetBuckets()
{
    const uint32_t limit = mRolz ? static_cast<uint32_t>(mTableSize) : mBufferLength;
    if (limit > 1) {
        int bits = 1;
        uint64_t base = 1;
        for (int i = 0; base < limit && i < fastCodecBaseDetail::kMaxBucketEntries; ++i) {
            mOffsetBuckets.push_back({bits, static_cast<uint32_t>(base)});
            base += uint64_t(1) << bits;
            if (fastCodecBaseDetail::bucketGrows(mRolz, i, bits))
                ++bits;
        }
        // The last bucket gets just enough bits to reach the limit. For a limit of 20 the bases
        // are 1, 3, 7, 11, 15 and 19, and the last needs 0 bits.
        auto& last = mOffsetBuckets.back();
        last.bits = 0;
        while (uint64_t(last.base) + (uint64_t(1) << last.bits) < limit)
            ++last.bits;
    }
    mMaxOffsetBucket = static_cast<int>(mOffsetBuckets.size()) + 1;
    // Finds the smallest width, at least 1, that can number mMaxOffsetBucket values: six buckets
    // give 7 and so 3 bits.
    mOffsetBucketBits = 1;
    while ((1 << mOffsetBucketBits) < mMaxOffsetBucket)
        ++mOffsetBucketBits;
}

int mFastCodecBase::order2Context(uint32_t ringIndex) const
{
    return (ringByteBefore(ringIndex, 2) << 8) | ringByteBefore(ringIndex, 1);
}

int mFastCodecBase::rolzContext(uint32_t ringIndex) const
{
    // Moves bit 6 of the second-last byte to bit 7, keeping the context below 256: 0x41 then 0x62
    // gives 0xE2. If the last byte already has bit 7 set, the earlier one has no effect.
    return ringByteBefore(ringIndex, 1) | ((ringByteBefore(ringIndex, 2) & 0x40) << 1);
}

const std::array<int, 16>& mFastCodecBase::residualExtraBits()
{
    static constexpr std::array<int, 16> kExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    return kExtra;
}

const std::array<int, 16>& mFastCodecBase::residualBase()
{
    static constexpr std::array<int, 16> kBase = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192};
    return kBase;
}

// The magnitude must not be negative; base 0 then ends the loop. 13 falls in class 7, which starts
// at 12 and has 2 extra bits for 12 to 15. Class 15 ends at 255.
int mFastCodecBase::residualClass(int magnitude)
{
    const auto& base = residualBase();
    int j = 15;
    while (base[j] > magnitude)
        --j;
    return j;
}

// ---- image filter ----

int mFastCodecBase::filterByte(int64_t position) const
{
    if (position < 0)
        return 0;
    // A damaged stream's stride can point past the bytes a short ring holds.
    const uint64_t index = static_cast<uint64_t>(position) % mBufferLength;
    return index < mRingLength ? mRing[index] : 0;
}

int mFastCodecBase::predictGap(int64_t p)
{
    FilterState& f = mFilter;
    if (f.pixelStep == 0)
        return 128;
    f.textureContext = 0;
    const int64_t s = f.stride;
    const int64_t b = f.pixelStep;
    const int W = filterByte(p - b);
    if (p < s)
        return W;
    const int WW = filterByte(p - 2 * b), N = filterByte(p - s), NW = filterByte(p - s - b);
    const int NE = filterByte(p - s + b), NN = filterByte(p - 2 * s), NNW = filterByte(p - 2 * s - b);
    // dv sums differences down the columns and dh differences along the rows. A much larger dv
    // means rows are smoother, so the left neighbour predicts better, and the reverse holds for
    // dh.
    const int dv = std::abs(W - NW) + std::abs(N - NN) + std::abs(NW - NNW);
    const int dh = std::abs(W - WW) + std::abs(N - NW) + std::abs(NE - N);
    const int energy = dv + dh;
    const int q = fastCodecBaseDetail::energyClass(energy);
    f.energyContext = q;

    // Neighbours of the first row of every pass through the ring count as missing.
    const int64_t r = static_cast<int64_t>(static_cast<uint64_t>(p) % mBufferLength);
    const int Wt = p < b ? 128 : W;
    const int Nt = r < s ? 128 : N;
    const int NWt = r < s + b ? 128 : NW;
    const int NEt = r < s - b ? 128 : NE;

    int prediction;
    if (dv - dh > 70) {
        prediction = Wt;
    } else if (dh - dv > 70) {
        prediction = Nt;
    } else {
        // Averages the two neighbours and adds a quarter of the slope above. N 100, W 110, NE 108
        // and NW 100 give 105 + 2 = 107; a dv lead of 40 then pulls this to (110 + 107 + 1) / 2 =
        // 109.
        const int base = (Nt + Wt) / 2 + (NEt - NWt) / 4;
        if (dv - dh >= 33)
            prediction = (Wt + base + 1) / 2;
        else if (dv - dh >= 9)
            prediction = (Wt + 3 * base + 2) / 4;
        else if (dh - dv >= 33)
            prediction = (Nt + base + 1) / 2;
        else if (dh - dv >= 9)
            prediction = (Nt + 3 * base + 2) / 4;
        else
            prediction = base;
    }
    const int pattern = (Wt > prediction) | (Nt > prediction) << 1 | (NWt > prediction) << 2 | (NEt > prediction) << 3 |
                        (WW > prediction) << 4 | (NN > prediction) << 5 | (2 * W - WW > prediction) << 6 |
                        (2 * N - NN > prediction) << 7;
    // At most 7 * 256 + 255 = 2047, the last bias slot.
    f.textureContext = q * 256 + pattern;

    const int count = f.biasCount[f.textureContext];
    // Adds the mean past error of this context, rounded: a sum of 10 over 4 samples adds 3. The
    // count test also prevents a division by zero.
    if (count > 0 && energy >= 16 && 2 * s < p)
        prediction += (count / 2 + f.biasSum[f.textureContext]) / count;
    return std::clamp(prediction, 0, 255);
}

// Predicts how far this byte differs from the one back positions earlier, using the same
// difference at three neighbours. Differences 4 (W), 6 (N) and 5 (NW) give median 5, added modulo
// 256.
int mFastCodecBase::deltaPrediction(int64_t p, int64_t back)
{
    const int64_t s = mFilter.stride;
    const int64_t b = mFilter.pixelStep;
    auto delta = [&](int64_t x) { return filterByte(x) - filterByte(x - back); };
    const int dW = delta(p - b), dN = delta(p - s), dNW = delta(p - s - b);
    const int d = fastCodecBaseDetail::medianOfThree(dW, dN, dW + dN - dNW);
    return (filterByte(p - back) + d) & 255;
}

int mFastCodecBase::errorSum(const std::vector<uint16_t>& table, int64_t p) const
{
    const int64_t s = mFilter.stride;
    const int64_t b = mFilter.pixelStep;
    const int64_t offsets[8] = {b, s + b, s, s - b, 2 * s, 2 * b, 2 * s + b, s + 2 * b};
    int sum = 0;
    // The mask keeps indices inside the 32768 entries even where p - offset is negative.
    for (int64_t offset : offsets)
        sum += table[static_cast<uint64_t>(p - offset) & 32767];
    return sum;
}

int mFastCodecBase::predictBlend2(int64_t p)
{
    FilterState& f = mFilter;
    const int p1 = f.prediction[0] = predictGap(p);
    const int p2 = f.prediction[1] = deltaPrediction(p, 1);
    const int64_t e1 = errorSum(f.errors[0], p);
    const int64_t e2 = errorSum(f.errors[1], p);
    const int64_t total = e1 + 2 * e2;
    if (total <= 5)
        return (p1 + p2 + 1) / 2;
    // Each prediction is weighted by the other's error, so the more accurate one counts more, with
    // p1 favoured two to one on equal errors. The small-total case above avoids dividing by zero.
    return static_cast<int>((2 * e2 * p1 + e1 * p2 + total / 2) / total);
}

int mFastCodecBase::predictBlend3(int64_t p)
{
    FilterState& f = mFilter;
    const int p1 = f.prediction[0] = predictGap(p);
    const int p2 = f.prediction[1] = deltaPrediction(p, 1);
    const int p3 = f.prediction[2] = deltaPrediction(p, 2);
    int64_t a1 = errorSum(f.errors[0], p);
    int64_t a2 = errorSum(f.errors[1], p);
    int64_t a3 = errorSum(f.errors[2], p);
    if (std::max({a1, a2, a3}) > 16384) {
        int64_t before;
        // Scales the errors together so that their ratios roughly survive and the largest ends at
        // no more than 16384, which bounds the products. 40000 is halved twice, to 10000.
        do {
            before = std::max({a1, a2, a3});
            a1 >>= 1;
            a2 >>= 1;
            a3 >>= 1;
        } while (before > 32769);
    }
    const int64_t u = a1 * a2 + 4 * a2 * a3 + 2 * a1 * a3;
    int64_t result;
    if (u <= 5)
        result = (p1 + 4 * p2 + 2 * p3 + 3) / 7;
    else
        result = (4 * a2 * a3 * p1 + 2 * a1 * a3 * p2 + a1 * a2 * p3 + u / 2) / u;
    return static_cast<int>(std::clamp<int64_t>(result, 0, 255));
}

int mFastCodecBase::predict(int64_t position)
{
    if (mFilter.pixelStep <= 1)
        return predictGap(position);
    if (mFilter.pixelStep == 2)
        return predictBlend2(position);
    return predictBlend3(position);
}

// Reads the actual byte from the ring, so it must already be stored there.
void mFastCodecBase::updateFilter(int64_t p, int finalPrediction)
{
    FilterState& f = mFilter;
    const int x = filterByte(p);
    const size_t index = static_cast<uint64_t>(p) & 32767;
    if (f.pixelStep >= 2) {
        for (int i = 0; i < (f.pixelStep >= 3 ? 3 : 2); ++i) {
            const int e = x - f.prediction[i];
            // Predictions and bytes lie in 0 to 255, so the square is at most 65025 and fits 16
            // bits.
            f.errors[i][index] = static_cast<uint16_t>(e * e);
        }
    }
    f.biasSum[f.textureContext] += x - finalPrediction;
    if (++f.biasCount[f.textureContext] > 32768) {
        // Halving count and sum together keeps the mean about the same while giving newer errors
        // more weight.
        f.biasCount[f.textureContext] >>= 1;
        f.biasSum[f.textureContext] >>= 1;
    }
}

} // namespace LibComp
