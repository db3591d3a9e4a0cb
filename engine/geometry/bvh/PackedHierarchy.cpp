#include "geometry/bvh/PackedHierarchy.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Bvh
{
namespace packedHierarchyDetail
{
constexpr int planeCount = 12;

// Bits written from the lowest up, byte after byte; a reader looks 8 bytes on from its place,
// so the finished bytes end in 8 zero bytes.
class BitWriter
{
public:
    // Up to 57 bits at a time.
    void put(uint64_t value, int bits)
    {
        pending |= value << used;
        used += bits;
        while (used >= 8)
        {
            out.push_back(uint8_t(pending));
            pending >>= 8;
            used -= 8;
        }
    }
    // Up to 64 bits.
    void putWide(uint64_t value, int bits)
    {
        if (bits > 32)
        {
            put(value & 0xFFFFFFFFu, 32);
            value >>= 32;
            bits -= 32;
        }
        put(value, bits);
    }
    void reserve(size_t bytes) { out.reserve(bytes); }
    std::vector<uint8_t> finish()
    {
        if (used > 0)
            out.push_back(uint8_t(pending));
        out.insert(out.end(), 8, 0);
        out.shrink_to_fit();
        return std::move(out);
    }

private:
    std::vector<uint8_t> out;
    uint64_t pending = 0;
    int used = 0;
};

class BitReader
{
public:
    explicit BitReader(const uint8_t* bytes) : bytes(bytes) {}
    // The next 57 bits at least.
    uint64_t peek() const
    {
        uint64_t word;
        std::memcpy(&word, bytes + (at >> 3), sizeof word);
        return word >> (at & 7);
    }
    void skip(int bits) { at += size_t(bits); }
    // Up to 57 bits at a time.
    uint64_t take(int bits)
    {
        const uint64_t value = peek() & ((uint64_t(1) << bits) - 1);
        at += size_t(bits);
        return value;
    }

private:
    const uint8_t* bytes;
    size_t at = 0;
};

int bitWidth(uint64_t value) { return value == 0 ? 0 : 64 - __builtin_clzll(value); }

// Exp-Golomb of order k: small values in k + 1 bits, each doubling of a larger one two more.
void putGolomb(BitWriter& out, uint64_t value, int k)
{
    const uint64_t shifted = value + (uint64_t(1) << k);
    const int width = bitWidth(shifted);
    const int zeros = width - 1 - k;
    out.put(uint64_t(1) << zeros, zeros + 1);
    out.putWide(shifted & ~(~uint64_t(0) << (width - 1)), width - 1);
}

uint64_t takeGolomb(BitReader& in, int k)
{
    const int zeros = __builtin_ctzll(in.peek());
    in.skip(zeros + 1);
    const int low = zeros + k;
    return ((uint64_t(1) << low) | in.take(low)) - (uint64_t(1) << k);
}

uint64_t zigzag(int64_t value) { return (uint64_t(value) << 1) ^ uint64_t(value >> 63); }
int64_t unzigzag(uint64_t value) { return int64_t(value >> 1) ^ -int64_t(value & 1); }

uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A float's bits as an unsigned integer in the floats' order (-0 just below +0; NaNs past the
// infinities): a plane between two others is a count of steps above the lower.
uint32_t orderedKey(float value)
{
    const uint32_t bits = bitsOf(value);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// The twelve planes of a node's two child boxes, in the node's order: child 0's minimum x, y,
// z and maximum x, y, z, then child 1's. The box its parent gives it has six in the same order.
const float* planesOf(const VNode& node) { return &node.childBounds[0][0].x; }
float* planesOf(VNode& node) { return &node.childBounds[0][0].x; }

bool samePlane(const float* a, const float* b) { return std::memcmp(a, b, sizeof(float)) == 0; }

// Which of a node's twelve planes equal the box its parent gives it. Each of the box's six
// sides is most often one child's or both children's: the six sides' three likely cases as one
// base-3 number; anything else (a side neither child reaches, the root, instance words that are
// not the mesh default (-1, 0)) as the escape, followed by the 12-bit mask and the instance bit.
constexpr uint64_t sideCases = 729; // 3^6
constexpr int headerBits = 10; // the cases and the escape, sideCases
static_assert(sideCases < (1u << headerBits), "the header holds the cases and the escape");

bool sidesAsCases(uint16_t mask, uint64_t& cases)
{
    cases = 0;
    for (int side = 5; side >= 0; --side)
    {
        const unsigned byChildren = ((mask >> side) & 1u) | (((mask >> (side + 6)) & 1u) << 1);
        if (byChildren == 0)
            return false;
        cases = cases * 3 + (byChildren - 1);
    }
    return true;
}

uint16_t maskOfCasesComputed(uint64_t cases)
{
    uint16_t mask = 0;
    for (int side = 0; side < 6; ++side)
    {
        const unsigned byChildren = unsigned(cases % 3) + 1;
        cases /= 3;
        mask = uint16_t(mask | ((byChildren & 1u) << side) | ((byChildren >> 1) << (side + 6)));
    }
    return mask;
}

struct CaseMasks
{
    uint16_t mask[sideCases];
    CaseMasks()
    {
        for (uint64_t cases = 0; cases < sideCases; ++cases)
            mask[cases] = maskOfCasesComputed(cases);
    }
};
const CaseMasks caseMasks;

uint16_t maskOfCases(uint64_t cases) { return caseMasks.mask[cases]; }

// The headers in a stream of their own, each the rank of its value among the tree's commonest
// (a tree's nodes share a few patterns of sides) in an Exp-Golomb code; a value outside the
// table as the table's size and its 10 bits. An escape's mask and instance bit follow it.
struct HeaderCodes
{
    static constexpr size_t tableLimit = 64;
    int order = 0;
    std::vector<uint16_t> table; // commonest first
    std::vector<uint16_t> rankOf;

    void put(BitWriter& out) const
    {
        out.put(table.size(), 7);
        out.put(uint64_t(order), 4);
        for (const uint16_t value : table)
            out.put(value, headerBits);
    }
    void take(BitReader& in)
    {
        table.resize(size_t(in.take(7)));
        order = int(in.take(4));
        for (uint16_t& value : table)
            value = uint16_t(in.take(headerBits));
        fillQuickTable();
    }
    void putHeader(BitWriter& out, uint16_t value) const
    {
        const size_t rank = rankOf[value];
        putGolomb(out, rank, order);
        if (rank == table.size())
            out.put(value, headerBits);
    }
    uint16_t takeHeader(BitReader& in) const
    {
        // Most headers are one look into a table of the next quickBits bits.
        const uint32_t quick = quickTable[size_t(in.peek() & (quickSize - 1))];
        if (quick != 0)
        {
            in.skip(int(quick >> 16));
            return uint16_t(quick);
        }
        const uint64_t rank = takeGolomb(in, order);
        return rank < table.size() ? table[rank] : uint16_t(in.take(headerBits));
    }

private:
    static constexpr int quickBits = 12;
    static constexpr size_t quickSize = size_t(1) << quickBits;
    // Per pattern of the next bits: the table value its code starts with and the code's length
    // above bit 16, or 0 where the code is longer or an escape.
    std::vector<uint32_t> quickTable;

    void fillQuickTable()
    {
        quickTable.assign(quickSize, 0);
        for (size_t rank = 0; rank < table.size(); ++rank)
        {
            const uint64_t shifted = rank + (uint64_t(1) << order);
            const int width = bitWidth(shifted), zeros = width - 1 - order, length = 2 * width - 1 - order;
            if (length > quickBits)
                continue;
            const uint64_t low = shifted & ~(~uint64_t(0) << (width - 1));
            const uint64_t code = (uint64_t(1) << zeros) | (low << (zeros + 1));
            for (uint64_t rest = 0; rest < (uint64_t(1) << (quickBits - length)); ++rest)
                quickTable[size_t(code | (rest << length))] = table[rank] | uint32_t(length) << 16;
        }
    }
};

// A plane that does not equal its parent's lies between the parent box's minimum and maximum
// on its axis. It is written as its steps above the minimum in as many bits as the range needs,
// one count past the range meaning the plane's own 32 bits follow (a plane outside the range, a
// range upside down, or no parent box). The range reads only the parent box, never a plane just
// read: a maximum's range starting at its child's minimum would save almost nothing and make
// each plane wait for the one before.
struct PlaneRange
{
    uint32_t low = 1, high = 0;

    static PlaneRange of(int plane, const float* parentBox, bool hasParent)
    {
        PlaneRange range;
        if (!hasParent)
            return range;
        const int axis = plane % 3;
        range.low = orderedKey(parentBox[axis]);
        range.high = orderedKey(parentBox[3 + axis]);
        return range;
    }
    bool usable() const { return low <= high; }
    uint64_t escape() const { return uint64_t(high - low) + 1; }
    // Plain binary rather than a shorter code for the low values: the place of the next field
    // then does not wait for this one's value.
    int bits() const { return bitWidth(escape()); }
};

void putPlane(BitWriter& out, float plane, const PlaneRange& range)
{
    if (range.usable())
    {
        const uint32_t key = orderedKey(plane);
        const bool inside = key >= range.low && key <= range.high;
        out.put(inside ? uint64_t(key - range.low) : range.escape(), range.bits());
        if (inside)
            return;
    }
    out.put(bitsOf(plane), 32);
}

float takePlane(BitReader& in, const PlaneRange& range)
{
    if (range.usable())
    {
        const uint64_t steps = in.take(range.bits());
        if (steps != range.escape())
        {
            const uint32_t key = range.low + uint32_t(steps);
            return floatOf((key & 0x80000000u) ? (key & 0x7FFFFFFFu) : ~key);
        }
    }
    return floatOf(uint32_t(in.take(32)));
}

// A child reference: '1' a node placed where the walk meets it (its place is the count of nodes
// met before it); '01' a leaf, its first position as the difference from the last leaf's;
// '00' anything else, its 32 bits.
constexpr int leafGolombOrder = 2;

// A child the walk enters: a node reference whose box is usable.
bool entered(const VNode& node, int slot, size_t nodeCount)
{
    return node.child[slot] >= 0 && size_t(node.child[slot]) / 4 < nodeCount && !isUnusableBox(childBox(node, slot));
}

struct Pending
{
    size_t index;  // when not placed by the walk
    size_t parent; // the node whose child it is, and its slot there
    int slot;
    bool placedByWalk;
    float planes[6]; // the box its parent's slot gives it
};

// The order in which the walk meets the nodes (child 1 first: the builders place it right after
// its node), or nothing when they do not form one tree from node 0.
std::vector<uint32_t> walkPlaces(const std::vector<VNode>& nodes)
{
    std::vector<uint32_t> place(nodes.size(), UINT32_MAX);
    std::vector<size_t> pending{0};
    uint32_t met = 0;
    while (!pending.empty())
    {
        const size_t at = pending.back();
        pending.pop_back();
        place[at] = met++;
        for (int slot = 0; slot < 2; ++slot)
        {
            if (!entered(nodes[at], slot, nodes.size()))
                continue;
            const size_t child = size_t(nodes[at].child[slot]) / 4;
            if (place[child] != UINT32_MAX || child == 0)
                return {};
            place[child] = UINT32_MAX - 1; // reached, not yet met
            pending.push_back(child);
        }
    }
    return met == nodes.size() ? place : std::vector<uint32_t>{};
}

// References: the runs between the leaves' closing emptyChild, each its length then its
// references as steps from the one before, all in units of the references' common power of two.
// The two commonest lengths take one and two bits. A step is an Exp-Golomb code (a run's first
// and the others each their own order), or, where the references have a commonest long stride
// (a grid's rows: a leaf holds triangles of two rows, and the next leaf lies a row or two away)
// and it makes them shorter, the nearest multiple of that stride and what is left, each a code.
struct ReferenceCodes
{
    int shift = 0, firstOrder = 0, nextOrder = 0;
    int64_t stride = 0; // none
    uint64_t commonLengths[2] = {0, 0};

    void put(BitWriter& out) const
    {
        out.put(uint64_t(shift), 5);
        out.put(uint64_t(firstOrder), 6);
        out.put(uint64_t(nextOrder), 6);
        putGolomb(out, uint64_t(stride), 0);
        putGolomb(out, commonLengths[0], 0);
        putGolomb(out, commonLengths[1], 0);
    }
    void take(BitReader& in)
    {
        shift = int(in.take(5));
        firstOrder = int(in.take(6));
        nextOrder = int(in.take(6));
        stride = int64_t(takeGolomb(in, 0));
        commonLengths[0] = takeGolomb(in, 0);
        commonLengths[1] = takeGolomb(in, 0);
    }
    void putLength(BitWriter& out, uint64_t length) const
    {
        if (length == commonLengths[0])
            out.put(0, 1);
        else if (length == commonLengths[1])
            out.put(1, 2);
        else
        {
            out.put(3, 2);
            putGolomb(out, length, 0);
        }
    }
    uint64_t takeLength(BitReader& in) const
    {
        if (in.take(1) == 0)
            return commonLengths[0];
        if (in.take(1) == 0)
            return commonLengths[1];
        return takeGolomb(in, 0);
    }
    // The multiple of the stride nearest a step (in units), and 0 without a stride.
    static int64_t strides(int64_t step, int64_t stride)
    {
        if (stride == 0)
            return 0;
        const int64_t half = stride / 2;
        return step >= 0 ? (step + half) / stride : -((half - step) / stride);
    }
    // The multiples go with the lengths, the rest to a stream of their own: the reader follows
    // the two side by side, neither waiting for the other's codes.
    void putStep(BitWriter& shape, BitWriter& rest, int64_t step, int order) const
    {
        if (stride != 0)
        {
            const int64_t multiple = strides(step, stride);
            putGolomb(shape, zigzag(multiple), 0);
            step -= multiple * stride;
        }
        putGolomb(rest, zigzag(step), order);
    }
    int64_t takeStep(BitReader& shape, BitReader& rest, int order) const
    {
        const int64_t multiple = stride != 0 ? unzigzag(takeGolomb(shape, 0)) : 0;
        return multiple * stride + unzigzag(takeGolomb(rest, order));
    }
};

// Two finished streams as one array: the first's size, the first, the second.
std::vector<uint8_t> joined(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    const uint64_t firstSize = first.size();
    std::vector<uint8_t> out(sizeof firstSize + first.size() + second.size());
    std::memcpy(out.data(), &firstSize, sizeof firstSize);
    std::memcpy(out.data() + sizeof firstSize, first.data(), first.size());
    std::memcpy(out.data() + sizeof firstSize + first.size(), second.data(), second.size());
    return out;
}

const uint8_t* secondOfJoined(const uint8_t* bytes)
{
    uint64_t firstSize;
    std::memcpy(&firstSize, bytes, sizeof firstSize);
    return bytes + sizeof firstSize + firstSize;
}

using Widths = std::array<uint64_t, 66>; // how many values of each bit width

// The bits of Exp-Golomb codes of order k for values of these widths (about: a width of k or
// less takes k + 1 bits, each further one two more).
uint64_t golombBits(const Widths& widths, int k)
{
    uint64_t bits = 0;
    for (int width = 0; width < 66; ++width)
        bits += widths[size_t(width)] * uint64_t(width <= k ? k + 1 : 2 * width - k + 1);
    return bits;
}

// The order whose codes are shortest for values of these widths.
int cheapestGolombOrder(const Widths& widths)
{
    int best = 0;
    for (int k = 1; k < 40; ++k)
        if (golombBits(widths, k) < golombBits(widths, best))
            best = k;
    return best;
}

HeaderCodes headerCodesFor(const std::vector<uint16_t>& headers)
{
    std::vector<uint64_t> counts(sideCases + 1, 0);
    for (const uint16_t value : headers)
        ++counts[value];
    std::vector<uint16_t> values(sideCases + 1);
    for (size_t value = 0; value < values.size(); ++value)
        values[value] = uint16_t(value);
    std::stable_sort(values.begin(), values.end(), [&](uint16_t a, uint16_t b) { return counts[a] > counts[b]; });
    HeaderCodes codes;
    for (size_t rank = 0; rank < HeaderCodes::tableLimit && counts[values[rank]] > 0; ++rank)
        codes.table.push_back(values[rank]);
    codes.rankOf.assign(sideCases + 1, uint16_t(codes.table.size()));
    Widths widths{};
    for (size_t rank = 0; rank < codes.table.size(); ++rank)
    {
        codes.rankOf[codes.table[rank]] = uint16_t(rank);
        widths[size_t(bitWidth(rank))] += counts[codes.table[rank]];
    }
    codes.order = std::min(cheapestGolombOrder(widths), 15);
    return codes;
}

// Calls step(first of its run, step in units) for every reference but the leaves' ends.
template <typename Step>
void forEachStep(const std::vector<uint32_t>& references, int shift, Step step)
{
    int64_t last = 0;
    bool first = true;
    for (const uint32_t reference : references)
    {
        if (reference == emptyChild)
        {
            first = true;
            continue;
        }
        step(first, (int64_t(reference) - last) >> shift);
        last = int64_t(reference);
        first = false;
    }
}

// The orders for the steps with this stride (0: none), and the bits the steps then take.
uint64_t chooseOrders(const std::vector<uint32_t>& references, ReferenceCodes& codes)
{
    Widths firstWidths{}, nextWidths{}, multipleWidths{};
    forEachStep(references, codes.shift, [&](bool first, int64_t step) {
        const int64_t multiple = ReferenceCodes::strides(step, codes.stride);
        ++multipleWidths[size_t(bitWidth(zigzag(multiple)))];
        ++(first ? firstWidths : nextWidths)[size_t(bitWidth(zigzag(step - multiple * codes.stride)))];
    });
    codes.firstOrder = cheapestGolombOrder(firstWidths);
    codes.nextOrder = cheapestGolombOrder(nextWidths);
    return golombBits(firstWidths, codes.firstOrder) + golombBits(nextWidths, codes.nextOrder) +
           (codes.stride != 0 ? golombBits(multipleWidths, 0) : 0);
}

// The commonest long step (in units) over a sample of the steps, or 0 when none stands out.
int64_t commonestLongStep(const std::vector<uint32_t>& references, int shift)
{
    constexpr int64_t longStep = 16;
    const size_t every = references.size() / 65536 + 1;
    std::vector<int64_t> sample;
    size_t seen = 0;
    forEachStep(references, shift, [&](bool, int64_t step) {
        if (seen++ % every == 0 && (step > longStep || step < -longStep))
            sample.push_back(step < 0 ? -step : step);
    });
    std::sort(sample.begin(), sample.end());
    int64_t commonest = 0;
    size_t most = seen / every / 50; // at least one step in 50
    for (size_t at = 0, end = 0; at < sample.size(); at = end)
    {
        while (end < sample.size() && sample[end] == sample[at])
            ++end;
        if (end - at > most)
        {
            most = end - at;
            commonest = sample[at];
        }
    }
    return commonest;
}

ReferenceCodes referenceCodesFor(const std::vector<uint32_t>& references)
{
    ReferenceCodes codes;
    uint32_t anyBits = 0;
    std::array<uint64_t, 64> lengths{};
    uint64_t length = 0;
    for (const uint32_t reference : references)
    {
        if (reference == emptyChild)
        {
            ++lengths[length < 64 ? length : 63];
            length = 0;
            continue;
        }
        anyBits |= reference;
        ++length;
    }
    codes.shift = anyBits == 0 ? 0 : __builtin_ctz(anyBits);
    for (int rank = 0; rank < 2; ++rank)
    {
        size_t commonest = rank == 0 ? 0 : (codes.commonLengths[0] == 0 ? 1 : 0);
        for (size_t l = 0; l < 63; ++l)
            if (lengths[l] > lengths[commonest] && (rank == 0 || l != codes.commonLengths[0]))
                commonest = l;
        codes.commonLengths[rank] = commonest;
    }
    const uint64_t plainBits = chooseOrders(references, codes);
    ReferenceCodes strided = codes;
    strided.stride = commonestLongStep(references, codes.shift);
    if (strided.stride != 0 && chooseOrders(references, strided) < plainBits)
        return strided;
    return codes;
}
} // namespace packedHierarchyDetail

using namespace packedHierarchyDetail;

PackedHierarchy::PackedHierarchy(const std::vector<VNode>& from, const std::vector<uint32_t>& referencesFrom)
    : nodes(from.size()), references(referencesFrom.size())
{
    packNodes(from);
    packReferences(referencesFrom);
}

void PackedHierarchy::packNodes(const std::vector<VNode>& from)
{
    if (from.empty())
        return;
    const std::vector<uint32_t> place = walkPlaces(from);
    if (place.empty())
    {
        // Not one tree: kept as it is.
        rawNodes = from;
        return;
    }
    // The planes in a stream of their own: the reader follows it beside the headers and child
    // references, neither waiting for the other's codes.
    BitWriter out, planesOut;
    out.reserve(from.size() * 2);
    planesOut.reserve(from.size() * 10);
    std::vector<uint16_t> headers, escapes;
    headers.reserve(from.size());
    std::vector<Pending> pending{Pending{0, 0, 0, false, {}}};
    bool isRoot = true;
    int64_t lastLeaf = 0;
    while (!pending.empty())
    {
        const Pending at = pending.back();
        pending.pop_back();
        const VNode& node = from[at.index];
        const float* planes = planesOf(node);
        const bool hasParent = !isRoot;
        isRoot = false;
        uint16_t mask = 0;
        for (int p = 0; hasParent && p < planeCount; ++p)
            if (samePlane(planes + p, at.planes + p % 6))
                mask = uint16_t(mask | (1u << p));
        const bool instanceWords = node.instanceSlot != -1 || node.instanceFlag != 0;
        uint64_t cases = 0;
        if (hasParent && !instanceWords && sidesAsCases(mask, cases))
            headers.push_back(uint16_t(cases));
        else
        {
            headers.push_back(uint16_t(sideCases));
            escapes.push_back(uint16_t(mask | (instanceWords ? 1u << planeCount : 0u)));
        }
        for (int p = 0; p < planeCount; ++p)
            if ((mask & (1u << p)) == 0)
                putPlane(planesOut, planes[p], PlaneRange::of(p, at.planes, hasParent));
        bool placedByWalk[2] = {false, false};
        for (int slot = 0; slot < 2; ++slot)
        {
            const int32_t child = node.child[slot];
            placedByWalk[slot] = entered(node, slot, from.size()) && child % 4 == 0 &&
                                 place[size_t(child) / 4] == uint32_t(child) / 4;
            if (placedByWalk[slot])
                out.put(1, 1);
            else if (child < 0)
            {
                out.put(2, 2);
                const int64_t first = int64_t(~child);
                putGolomb(out, zigzag(first - lastLeaf), leafGolombOrder);
                lastLeaf = first;
            }
            else
            {
                out.put(0, 2);
                out.put(uint32_t(child), 32);
            }
        }
        if (instanceWords)
        {
            putGolomb(out, zigzag(node.instanceSlot), 0);
            putGolomb(out, zigzag(node.instanceFlag), 0);
        }
        for (int slot = 0; slot < 2; ++slot)
        {
            if (!entered(node, slot, from.size()))
                continue;
            Pending next{size_t(node.child[slot]) / 4, at.index, slot, placedByWalk[slot], {}};
            std::memcpy(next.planes, planes + 6 * slot, sizeof next.planes);
            pending.push_back(next);
        }
    }
    const HeaderCodes headerCodes = headerCodesFor(headers);
    BitWriter headersOut;
    headerCodes.put(headersOut);
    size_t escape = 0;
    for (const uint16_t value : headers)
    {
        headerCodes.putHeader(headersOut, value);
        if (value == sideCases)
            headersOut.put(escapes[escape++], planeCount + 1);
    }
    nodeBytes = joined(out.finish(), joined(planesOut.finish(), headersOut.finish()));
}

void PackedHierarchy::packReferences(const std::vector<uint32_t>& from)
{
    const ReferenceCodes codes = referenceCodesFor(from);
    BitWriter shape, rest;
    shape.reserve(from.size() / 2 + 16);
    rest.reserve(from.size());
    codes.put(shape);
    int64_t last = 0;
    size_t at = 0;
    while (at < from.size())
    {
        size_t end = at;
        while (end < from.size() && from[end] != emptyChild)
            ++end;
        codes.putLength(shape, end - at);
        for (size_t i = at; i < end; ++i)
        {
            codes.putStep(shape, rest, (int64_t(from[i]) - last) >> codes.shift,
                          i == at ? codes.firstOrder : codes.nextOrder);
            last = int64_t(from[i]);
        }
        // Past the run's closing emptyChild; a closing one at the very end needs no empty run after it.
        at = end + 1;
    }
    referenceBytes = joined(shape.finish(), rest.finish());
}

std::vector<VNode> PackedHierarchy::unpackNodes() const
{
    if (!rawNodes.empty() || nodes == 0)
        return rawNodes;
    std::vector<VNode> out(nodes);
    std::vector<Pending> pending{Pending{0, 0, 0, false, {}}};
    pending.reserve(64);
    const uint8_t* planesAndHeaders = secondOfJoined(nodeBytes.data());
    BitReader in(nodeBytes.data() + sizeof(uint64_t)), planesIn(planesAndHeaders + sizeof(uint64_t)),
        headersIn(secondOfJoined(planesAndHeaders));
    HeaderCodes headerCodes;
    headerCodes.take(headersIn);
    size_t met = 0;
    int64_t lastLeaf = 0;
    while (!pending.empty())
    {
        // Read in place, field by field, and let go of before the children are pushed: a copy of
        // the whole entry would wait on the stores that just made it.
        const Pending& from = pending.back();
        const size_t index = from.placedByWalk ? met : from.index;
        if (from.placedByWalk)
            out[from.parent].child[from.slot] = int32_t(index * 4);
        const bool hasParent = met != 0;
        ++met;
        VNode& node = out[index];
        float* planes = planesOf(node);
        const uint64_t cases = headerCodes.takeHeader(headersIn);
        uint16_t mask = 0;
        bool instanceWords = false;
        if (cases != sideCases)
            mask = maskOfCases(cases);
        else
        {
            mask = uint16_t(headersIn.take(planeCount));
            instanceWords = headersIn.take(1) != 0;
        }
        // Every plane first as its parent's, then the others over them: one pass over the planes
        // written.
        std::memcpy(planes, from.planes, sizeof from.planes);
        std::memcpy(planes + 6, from.planes, sizeof from.planes);
        const PlaneRange ranges[3] = {PlaneRange::of(0, from.planes, hasParent),
                                      PlaneRange::of(1, from.planes, hasParent),
                                      PlaneRange::of(2, from.planes, hasParent)};
        for (unsigned written = ~unsigned(mask) & 0xFFFu; written != 0; written &= written - 1)
        {
            const int p = __builtin_ctz(written);
            planes[p] = takePlane(planesIn, ranges[p % 3]);
        }
        bool placedByWalk[2] = {false, false};
        for (int slot = 0; slot < 2; ++slot)
        {
            if (in.take(1) != 0)
            {
                placedByWalk[slot] = true;
                node.child[slot] = 0; // set when the walk meets it
            }
            else if (in.take(1) != 0)
            {
                lastLeaf += unzigzag(takeGolomb(in, leafGolombOrder));
                node.child[slot] = ~int32_t(lastLeaf);
            }
            else
                node.child[slot] = int32_t(uint32_t(in.take(32)));
        }
        if (instanceWords)
        {
            node.instanceSlot = int32_t(unzigzag(takeGolomb(in, 0)));
            node.instanceFlag = int32_t(unzigzag(takeGolomb(in, 0)));
        }
        pending.pop_back();
        for (int slot = 0; slot < 2; ++slot)
        {
            if (!placedByWalk[slot] && !entered(node, slot, nodes))
                continue;
            Pending& next = pending.emplace_back();
            next.index = size_t(node.child[slot]) / 4;
            next.parent = index;
            next.slot = slot;
            next.placedByWalk = placedByWalk[slot];
            std::memcpy(next.planes, planes + 6 * slot, sizeof next.planes);
        }
    }
    return out;
}

std::vector<uint32_t> PackedHierarchy::unpackReferences() const
{
    std::vector<uint32_t> out(references);
    if (references == 0)
        return out;
    BitReader shape(referenceBytes.data() + sizeof(uint64_t)), rest(secondOfJoined(referenceBytes.data()));
    ReferenceCodes codes;
    codes.take(shape);
    int64_t last = 0;
    size_t at = 0;
    while (at < references)
    {
        const uint64_t length = codes.takeLength(shape);
        for (uint64_t i = 0; i < length; ++i)
        {
            const int64_t step = codes.takeStep(shape, rest, i == 0 ? codes.firstOrder : codes.nextOrder);
            last += step * (int64_t(1) << codes.shift);
            out[at++] = uint32_t(last);
        }
        if (at < references)
            out[at++] = emptyChild;
    }
    return out;
}
} // namespace Bvh
