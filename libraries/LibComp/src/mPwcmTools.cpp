/*
 * Predicts literals bit by bit and adapts to what was coded. For a bit, prepareBit looks up three
 * history states and an adaptive map, mixes their stretched probabilities and refines the result
 * through an interpolated table; the range coder uses that probability, and adaptBit then trains
 * the same entries with the real bit. Encoder and decoder must run these steps in the same order,
 * or their tables drift apart. Constant lookups are built once and shared, while the adaptive
 * tables belong to one model. mPwcmMixer is a separate, configurable mixer with its own add,
 * select, mix, update cycle.
 */
#include "LibComp/src/mPwcmTools.h"

#include "LibComp/src/mCodecPrices.h"
#include "LibUtil/src/mException.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace LibComp {

namespace pwcmToolsDetail {

// Samples of the logistic curve at x = -2048 to 2048 in steps of 128; entry 16 is x = 0. squash
// interpolates between neighbours.
constexpr std::array<int, 33> kSquashTable = {1,    2,    3,    6,    10,   16,   27,   45,   73,   120,  194,
                                              310,  488,  747,  1101, 1546, 2047, 2549, 2994, 3348, 3607, 3785,
                                              3901, 3975, 4022, 4050, 4068, 4079, 4085, 4089, 4092, 4093, 4094};

// Start values of the refinement rows as 16-bit probabilities. There are 33 for 32 intervals, so
// that row + 1 exists for the last interval too.
constexpr std::array<int, 33> kMapRowValues = {632,   598,   614,   641,   672,   788,   999,   1437,  2023,
                                               3150,  4687,  7020,  9826,  11724, 17942, 23854, 30631, 39153,
                                               46722, 52728, 56926, 59648, 61730, 62886, 63841, 64235, 64548,
                                               64636, 64700, 64666, 64663, 64639, 64582};

constexpr int kStateCount = 256;
// Numbers for the two long-run states. buildStates reaches far fewer than 252 count pairs, so
// these slots are free; a change to runLimit or nextCounts has to keep it that way.
constexpr int kLongRunOnes = 252;
constexpr int kLongRunZeros = 253;
constexpr int kRunCap = 40;

struct StaticTables
{
    std::array<int16_t, 4096> stretch{};
    std::array<mPwcmTools::BitHistoryState, kStateCount> states{};
    std::array<int16_t, kStateCount> stateStretch{};
    std::array<int16_t, 4097> bucket{};
    std::array<int32_t, 4096> priceOne{};
    std::array<int32_t, 4096> priceZero{};
};

// Counts kept per state; the opposite count is discounted on every bit so that the history
// follows changing statistics. Runs of one bit value grow up to kRunCap, then to the long-run
// states that hold their place.
int runLimit(int otherCount)
{
    if (otherCount == 0)
        return kRunCap;
    // Gives 12, 6, 4, 3 and 2 for opposite counts 1 to 5, then stays at 2.
    return otherCount < 6 ? std::max(2, 12 / otherCount) : 2;
}

// Example: forty zeros and then a 1 turn (40, 0) into (21, 1). A following 0 gives (12, 1),
// because an opposite count of 1 caps the run at 12.
std::pair<int, int> nextCounts(std::pair<int, int> counts, int bit)
{
    int n[2] = {counts.first, counts.second};
    const int other = 1 - bit;
    n[bit] = std::min(n[bit] + 1, runLimit(n[other]));
    if (n[other] > 2)
        n[other] = n[other] / 2 + 1;
    n[bit] = std::min(n[bit], runLimit(n[other]));
    return {n[0], n[1]};
}

// The offset of 2 gives a first occurrence extra weight, while 0 stays 0 so that a one-sided
// history gets a probability near the end of the range.
int16_t scaledCount(int n)
{
    return static_cast<int16_t>(n == 0 ? 0 : 6 * n + 2);
}

// Numbers the reachable count pairs breadth first from (0, 0), which becomes state 0, the value
// that zero-filled history tables start with.
void buildStates(StaticTables& t)
{
    std::vector<std::pair<int, int>> order{{0, 0}};
    std::map<std::pair<int, int>, int> index{{{0, 0}, 0}};
    // The list grows while it is walked, so it is indexed; iterators would be invalidated by
    // push_back.
    for (size_t i = 0; i < order.size(); ++i)
        for (int bit : {1, 0}) {
            const auto next = nextCounts(order[i], bit);
            // A pair seen before keeps its number. A new one is numbered with the list size before
            // the push, which is its position.
            if (index.emplace(next, static_cast<int>(order.size())).second)
                order.push_back(next);
        }
    // Unreached slots act like an empty history and lead back to state 0.
    for (auto& state : t.states)
        state = {0, 0, 0, 0};
    for (size_t i = 0; i < order.size(); ++i) {
        auto& state = t.states[i];
        state.zeros = scaledCount(order[i].first);
        state.ones = scaledCount(order[i].second);
        state.next0 = static_cast<uint8_t>(index[nextCounts(order[i], 0)]);
        state.next1 = static_cast<uint8_t>(index[nextCounts(order[i], 1)]);
    }
    const int fullOnes = index[{0, kRunCap}];
    const int fullZeros = index[{kRunCap, 0}];
    // A full run would otherwise lead back to itself. The long-run state repeats on the same bit
    // and, on the opposite bit, goes where the full run would go.
    t.states[fullOnes].next1 = kLongRunOnes;
    t.states[fullZeros].next0 = kLongRunZeros;
    t.states[kLongRunOnes] = {0, 512, t.states[fullOnes].next0, kLongRunOnes};
    t.states[kLongRunZeros] = {512, 0, kLongRunZeros, t.states[fullZeros].next1};
}

// Result is ones / (zeros + ones) in 12 bits, pulled slightly towards one half. Empty counts give
// 4096 / 2 = 2048; one 1 (scaled 8) gives 266240 / 66 = 4033; the long run of ones gives 4095,
// still a valid stretch index.
int probabilityOf(const mPwcmTools::BitHistoryState& s)
{
    return (s.ones * 32768 + 4096) / (8 * s.zeros + 8 * s.ones + 2);
}

// Price of an event with probability i / 4096, for i from 1 to 4095. i is divided by 4 until it
// fits the 512 table indexes, and each division takes off two bits, 4096 units. For i = 2048, k is
// 2 and the table is read at 128.
int pwcmCost(int i)
{
    int k = 0;
    while ((i >> (2 * k)) > 511)
        ++k;
    return 24576 - 4096 * k - log2PriceTable()[i >> (2 * k)];
}

StaticTables buildStaticTables()
{
    // Runs inside the initialisation of the static in staticTables(), so nothing called from here
    // may use staticTables(), stretch, bitHistoryState or stateProbability: that would re-enter
    // the unfinished initialisation.
    StaticTables t;
    int next = 0;
    // Inverts squash: each probability gets the smallest x whose squash reaches it. This relies on
    // squash never falling as x grows.
    for (int x = -2047; x <= 2047; ++x) {
        const int v = mPwcmTools::squash(x);
        for (int j = next; j <= v; ++j)
            t.stretch[j] = static_cast<int16_t>(x);
        next = v + 1;
    }
    // squash(2047) is 4094, so the loop leaves the last entry unset.
    t.stretch[4095] = 2047;
    buildStates(t);
    // Needs both the stretch table and the finished states, hence the order.
    for (int s = 0; s < kStateCount; ++s)
        t.stateStretch[s] = t.stretch[probabilityOf(t.states[s])];
    const std::vector<int16_t> bucket = mPwcmTools::bucketTable(1024);
    std::copy(bucket.begin(), bucket.end(), t.bucket.begin());
    for (int i = 1; i < 4096; ++i) {
        t.priceOne[i] = pwcmCost(i);
        // Tables are indexed by the probability of a 1, so a 0 at index 4096 - i has probability i
        // / 4096.
        t.priceZero[4096 - i] = pwcmCost(i);
    }
    // Index 0 has no finite cost. encodeLiteral clamps to 1 and above, but literalPrice passes
    // unclamped values and can land here.
    t.priceOne[0] = t.priceOne[1] * 4;
    t.priceZero[0] = t.priceZero[1] / 4;
    return t;
}

const StaticTables& staticTables()
{
    static const StaticTables tables = buildStaticTables();
    return tables;
}

// Built before any codec exists, so codecs on several threads only ever read the tables.
const bool kTablesReadyAtStart = (staticTables(), true);

} // namespace pwcmToolsDetail

namespace mPwcmTools {

int squash(int x)
{
    if (x >= 2048)
        return 4095;
    if (x < -2047)
        return 0;
    // The shift rounds down and the mask keeps the remainder positive, so negative x works too: x
    // = -1 gives i = 15, w = 127 and the result 2043.
    const int i = (x >> 7) + 16;
    const int w = x & 127;
    const auto& t = pwcmToolsDetail::kSquashTable;
    return (t[i] * (128 - w) + t[i + 1] * w + 64) >> 7;
}

int stretch(int p)
{
    return pwcmToolsDetail::staticTables().stretch[std::clamp(p, 0, 4095)];
}

// The bucket is ln(odds) * n / 16 + n / 2, cut to 0..n - 1. For n = 1024, probability 2048 falls
// in bucket 512.
std::vector<int16_t> bucketTable(int n)
{
    std::vector<int16_t> table(4097);
    for (int v = 0; v < 4096; ++v) {
        // The half steps keep the quotient above zero and finite at both ends.
        const float quotient = (static_cast<float>(v) + 0.5f) / (4095.5f - static_cast<float>(v));
        const double b = std::log(static_cast<double>(quotient)) * (n >> 4) + (n >> 1);
        table[v] = static_cast<int16_t>(std::clamp(static_cast<int>(b), 0, n - 1));
    }
    table[4096] = table[4095];
    return table;
}

std::vector<int16_t> adaptiveMapStart()
{
    std::vector<int16_t> values(256);
    // At most 4095 * 8 = 32760, which fits int16_t.
    for (int s = 0; s < 256; ++s)
        values[s] = static_cast<int16_t>(stateProbability(s) * 8);
    return values;
}

ShiftRegisterStates shiftRegisterStates()
{
    ShiftRegisterStates t;
    for (int s = 0; s < 256; ++s) {
        // State 0 behaves like state 1, the bare leading 1 with no bits seen.
        if (s == 0) {
            t.next0[s] = 2;
            t.next1[s] = 3;
        } else {
            const int top = s & 0x80; // bit 7 stays once set
            t.next0[s] = static_cast<uint8_t>(((s << 1) & 0xFF) | top);
            t.next1[s] = static_cast<uint8_t>(((s << 1) & 0xFF) | top | 1);
        }
        // weights of the bits below the leading 1: the newest 1024, then 128, halving (rounded up)
        int zeros = 1, ones = 1;
        if (s > 1) {
            int leading = 7;
            while (!(s >> leading & 1))
                --leading;
            int weight = 1024;
            for (int bit = 0; bit < leading; ++bit) {
                ((s >> bit) & 1 ? ones : zeros) += weight;
                weight = bit == 0 ? 128 : (weight + 1) / 2;
            }
        }
        // State 3 (one 1 seen) has ones = 1025 and zeros = 1, giving 4088; state 2 gives 7 and an
        // empty history 2048.
        t.probability[s] = static_cast<int16_t>((ones * 4096 + 4096) / (zeros + ones + 2));
    }
    return t;
}

const BitHistoryState& bitHistoryState(int state)
{
    return pwcmToolsDetail::staticTables().states[state & 255];
}

int stateProbability(int state)
{
    return pwcmToolsDetail::probabilityOf(bitHistoryState(state));
}

} // namespace mPwcmTools

// Sizes follow the indexes made in prepareBit: order0 is 256 unmatched plus 512 matched entries,
// order1 is 256 times that, order2 is 2048 contexts of 256 nodes, and a row has 256 nodes times 4.
// Zeroed histories and weights are the valid start.
struct mPwcmLiteralModel::Tables
{
    std::array<uint8_t, 768> order0{};
    std::array<uint8_t, 196608> order1{};
    std::array<uint8_t, 524288> order2{};
    std::array<int16_t, 256> adaptiveMap{};
    std::array<int16_t, 4> weights{};
    std::array<std::array<uint16_t, 1024>, 33> rows{};
};

// Carries what the prediction read over to adaptBit, so training touches the same entries without
// recomputing them.
struct mPwcmLiteralModel::BitContext
{
    int order0Index, order1Index, order2Index;
    int inputs[4];
    int mixed;     // v: the mixer's 12-bit probability
    int row;       // r
    int fraction;  // f
    int cell;      // c
    int rawProbability; // p before it is kept inside 1..4095
};

namespace pwcmToolsDetail {

std::unique_ptr<mPwcmLiteralModel::Tables> makeModelTables()
{
    auto tables = std::make_unique<mPwcmLiteralModel::Tables>();
    const std::vector<int16_t> start = mPwcmTools::adaptiveMapStart();
    std::copy(start.begin(), start.end(), tables->adaptiveMap.begin());
    for (int r = 0; r < 33; ++r)
        tables->rows[r].fill(static_cast<uint16_t>(kMapRowValues[r]));
    return tables;
}

} // namespace pwcmToolsDetail

namespace pwcmToolsDetail {

constexpr int kMaxMixerOutputs = 4;
constexpr int kMixerAssertionLine = 50;

} // namespace pwcmToolsDetail

// Input count is rounded up to a multiple of 8 (5 becomes 8, 9 becomes 16); dot reads pairs and
// needs it even. Zero weights make the first outputs squash(0) = 2047.
mPwcmMixer::mPwcmMixer(int inputs, int weightSets, int outputs)
    : mInputCount((std::max(inputs, 1) + 7) & ~7), mOutputCount(outputs)
{
    if (outputs > pwcmToolsDetail::kMaxMixerOutputs)
        mException::throwCheckFailure(pwcmToolsDetail::kMixerAssertionLine, "libraries/LibComp/src/mPwcmTools", "n<=4");
    mOutputCount = std::max(outputs, 1);
    mInputs.assign(mInputCount, 0);
    mWeights.assign(size_t(mInputCount) * std::max(weightSets, 1), 0);
    mOutputs.assign(mOutputCount, 2048);
    // Eight slots for at most four outputs; the spare ones stay 0 and add nothing to the final
    // mix.
    mStretchedOutputs.assign(8, 0);
    mFinalWeights.assign(8, 0);
}

// Inputs beyond the rounded count are dropped, and slots not filled count as 0.
void mPwcmMixer::add(int input)
{
    if (mAdded < mInputCount)
        mInputs[mAdded++] = input;
}

void mPwcmMixer::select(int weightSet)
{
    if (static_cast<int>(mSelected.size()) < mOutputCount)
        mSelected.push_back(std::clamp(weightSet, 0, static_cast<int>(mWeights.size() / mInputCount) - 1));
}

// Weights are fractions of 65536. The shift after each pair drops low bits, so regrouping the sum
// would change the result.
int mPwcmMixer::dot(const int* inputs, const int16_t* weights, int count)
{
    int sum = 0;
    for (int i = 0; i < count; i += 2)
        sum += (inputs[i] * weights[i] + inputs[i + 1] * weights[i + 1]) >> 8;
    return mPwcmTools::squash(sum >> 8);
}

// With input 512 and error 16384 the product term is 256: rounding 3 and shift 2 add 64 to the
// weight, rounding 1 and shift 1 add 128.
void mPwcmMixer::train(const int* inputs, int16_t* weights, int count, int error, int rounding, int shift)
{
    for (int i = 0; i < count; ++i) {
        const int w = weights[i] + ((((inputs[i] * error) >> 15) + rounding) >> shift);
        weights[i] = static_cast<int16_t>(std::clamp(w, -32768, 32767));
    }
}

int mPwcmMixer::mix()
{
    // Outputs without a selection use set 0. update() indexes these selections, so mix() has to
    // run before it in every round.
    while (static_cast<int>(mSelected.size()) < mOutputCount)
        mSelected.push_back(0);
    for (int o = 0; o < mOutputCount; ++o)
        mOutputs[o] = dot(mInputs.data(), &mWeights[size_t(mSelected[o]) * mInputCount], mInputCount);
    if (mOutputCount == 1)
        return mOutputs[0];
    for (int o = 0; o < mOutputCount; ++o)
        mStretchedOutputs[o] = mPwcmTools::stretch(mOutputs[o]);
    mFinalOutput = dot(mStretchedOutputs.data(), mFinalWeights.data(), 8);
    return mFinalOutput;
}

void mPwcmMixer::update(int bit)
{
    // A 1 coded at output 0 would give 32768; the cap holds it at 32767.
    auto errorOf = [bit](int output) { return std::min(((bit << 12) - output) * 8, 32767); };
    if (mOutputCount == 1) {
        train(mInputs.data(), &mWeights[size_t(mSelected[0]) * mInputCount], mInputCount, errorOf(mOutputs[0]), 3, 2);
    } else {
        // Each selected set learns from its own output's error, not from the final one; a set
        // selected twice is trained twice.
        for (int o = 0; o < mOutputCount; ++o)
            train(mInputs.data(), &mWeights[size_t(mSelected[o]) * mInputCount], mInputCount, errorOf(mOutputs[o]), 1, 1);
        train(mStretchedOutputs.data(), mFinalWeights.data(), 8, errorOf(mFinalOutput), 3, 2);
    }
    mAdded = 0;
    std::fill(mInputs.begin(), mInputs.end(), 0);
    mSelected.clear();
}

// The decoder is not owned and must outlive the model. mEncoder stays null in this form, so
// encodeLiteral must not be called on it.
mPwcmLiteralModel::mPwcmLiteralModel(mRangeDecoder& decoder)
    : mTables(pwcmToolsDetail::makeModelTables()), mDecoder(&decoder)
{
}

mPwcmLiteralModel::mPwcmLiteralModel(mRangeEncoder& encoder)
    : mTables(pwcmToolsDetail::makeModelTables()), mEncoder(&encoder)
{
}

// Defined here because deleting Tables through unique_ptr needs the complete type, which the
// header only declares.
mPwcmLiteralModel::~mPwcmLiteralModel() = default;

int mPwcmLiteralModel::priceOfOne(int p)
{
    return pwcmToolsDetail::staticTables().priceOne[std::clamp(p, 0, 4095)];
}

int mPwcmLiteralModel::priceOfZero(int p)
{
    return pwcmToolsDetail::staticTables().priceZero[std::clamp(p, 0, 4095)];
}

// node is a leading 1 followed by the bits of this byte already coded, so it runs from 1 to 255.
// The method changes no table, which lets literalPrice share it.
mPwcmLiteralModel::BitContext mPwcmLiteralModel::prepareBit(int x, bool matched, int matchByte, int node,
                                                            int bitIndex) const
{
    const auto& st = pwcmToolsDetail::staticTables();
    const Tables& t = *mTables;
    BitContext b{};
    const int previous = x & 255;
    b.order2Index = ((x >> 5) & 0x7FF) * 256 + node;
    if (matched) {
        // The match byte's bit at this position picks one of two halves. For match byte 0x41,
        // bitIndex 6 and node 2, the bit is 1 and order0Index is 256 + 258 = 514.
        const int mb = (matchByte >> bitIndex) & 1;
        b.order0Index = 256 + (node | (mb << 8));
        b.order1Index = 65536 + previous * 512 + (node | (mb << 8));
    } else {
        b.order0Index = node;
        b.order1Index = previous * 256 + node;
    }
    const int s1 = t.order1[b.order1Index];
    b.inputs[0] = st.stateStretch[t.order2[b.order2Index]];
    b.inputs[1] = st.stateStretch[t.order0[b.order0Index]];
    b.inputs[2] = st.stateStretch[s1];
    // The map refines the order-1 state itself; its 15-bit entries are cut to 12 bits.
    b.inputs[3] = mPwcmTools::stretch(t.adaptiveMap[s1] >> 3);
    const auto& w = t.weights;
    const int dot = (((b.inputs[0] * w[0] + b.inputs[1] * w[1]) >> 8) + ((b.inputs[2] * w[2] + b.inputs[3] * w[3]) >> 8)) >> 8;
    b.mixed = mPwcmTools::squash(dot);
    b.cell = node * 4 + ((x >> 6) & 3);
    const int bucket = st.bucket[b.mixed];
    b.row = bucket >> 5;
    b.fraction = bucket & 31;
    const int low = t.rows[b.row][b.cell] >> 4;
    const int high = t.rows[b.row + 1][b.cell] >> 4;
    // Three eighths mixer and five eighths map, interpolated between two rows. On a fresh model
    // mixed is 2047 and the bucket 511, so row 15 (1490) and row 16 (1914) are weighted 1 to 31
    // and the result is 1956.
    b.rawProbability = (b.mixed * 384 + ((32 - b.fraction) * low + b.fraction * high) * 20 + 512) >> 10;
    return b;
}

void mPwcmLiteralModel::adaptBit(const BitContext& b, int bit)
{
    const auto& st = pwcmToolsDetail::staticTables();
    Tables& t = *mTables;
    for (int r : {b.row, b.row + 1}) {
        uint16_t& cell = t.rows[r][b.cell];
        // Moves both interpolated rows 1/64 of the way to the bit: 30631 becomes 31176 after a 1.
        cell = static_cast<uint16_t>(cell + (((bit << 16) - cell) >> 6));
    }
    // Weights learn from the mixer's own output, not from the refined probability.
    const int error = ((bit << 12) - b.mixed) * 8;
    for (int i = 0; i < 4; ++i) {
        const int w = t.weights[i] + ((((b.inputs[i] * error) >> 15) + 1) >> 1);
        t.weights[i] = static_cast<int16_t>(std::clamp(w, -32768, 32767));
    }
    uint8_t& s0 = t.order0[b.order0Index];
    s0 = bit ? st.states[s0].next1 : st.states[s0].next0;
    uint8_t& s1 = t.order1[b.order1Index];
    // The entry must be chosen before s1 advances, since the prediction used the old state.
    int16_t& entry = t.adaptiveMap[s1];
    entry = static_cast<int16_t>(entry + (((bit << 15) - entry) >> 7));
    s1 = bit ? st.states[s1].next1 : st.states[s1].next0;
    uint8_t& s2 = t.order2[b.order2Index];
    s2 = bit ? st.states[s2].next1 : st.states[s2].next0;
}

int mPwcmLiteralModel::decodeLiteral(int x, bool matched, int matchByte)
{
    int node = 1;
    for (int bitIndex = 7; bitIndex >= 0; --bitIndex) {
        const BitContext b = prepareBit(x, matched, matchByte, node, bitIndex);
        // Keeps both bit values codable; encodeLiteral clamps identically, as the two sides must
        // agree on p.
        const int p = std::clamp(b.rawProbability, 1, 4095);
        const int bit = mDecoder->decodeBit12(p);
        adaptBit(b, bit);
        node = node * 2 + bit;
    }
    // After eight bits node is 256 plus the byte.
    return node - 256;
}

int mPwcmLiteralModel::encodeLiteral(int x, bool matched, int matchByte, int byte)
{
    int node = 1;
    int price = 0;
    for (int bitIndex = 7; bitIndex >= 0; --bitIndex) {
        const BitContext b = prepareBit(x, matched, matchByte, node, bitIndex);
        const int p = std::clamp(b.rawProbability, 1, 4095);
        const int bit = (byte >> bitIndex) & 1;
        mEncoder->encodeBit12(p, bit);
        price += bit ? priceOfOne(p) : priceOfZero(p);
        // Adapts after coding, because the decoder does not know the bit any earlier.
        adaptBit(b, bit);
        node = node * 2 + bit;
    }
    return price;
}

// Leaves the model untouched, so weights and map stay fixed across the eight bits. The sum is
// therefore an estimate and can differ from what encodeLiteral returns for the same byte.
int mPwcmLiteralModel::literalPrice(int x, bool matched, int matchByte, int byte) const
{
    int node = 1;
    int price = 0;
    for (int bitIndex = 7; bitIndex >= 0; --bitIndex) {
        const BitContext b = prepareBit(x, matched, matchByte, node, bitIndex);
        const int bit = (byte >> bitIndex) & 1;
        price += bit ? priceOfOne(b.rawProbability) : priceOfZero(b.rawProbability);
        node = node * 2 + bit;
    }
    return price;
}

} // namespace LibComp
