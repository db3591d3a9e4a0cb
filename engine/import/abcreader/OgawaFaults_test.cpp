// Archives damaged on purpose, built byte by byte: every fault must end in an Exception whose
// text says what failed, never in a crash, an endless walk or a read past the data.

#include "AbcException.h"
#include "IArchive.h"
#include "ICompoundProperty.h"
#include "IObject.h"
#include "TypedProperties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ogawaFaultsTest {

using namespace AbcReader;

// The top bit of a reference marks a data block, and the other 63 bits are its offset in the file.
// A group's reference is the bare offset. A plain 0 stands for an empty group; no real one can
// have it, as the header occupies the first 16 bytes.
constexpr uint64_t kData = uint64_t(1) << 63;

// Shifting writes the lowest byte first whatever the byte order of the machine: 100000, or
// 0x186A0, becomes A0 86 01 00.
void put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

void put64(std::vector<uint8_t>& bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

void putDouble(std::vector<uint8_t>& bytes, double value)
{
    uint64_t bits;
    // Copying the bits is the defined way to see a double as an integer; a pointer cast would
    // break the aliasing rules.
    std::memcpy(&bits, &value, 8);
    put64(bytes, bits);
}

// Groups and data blocks, appended one after the other behind the file header.
class RawArchive
{
public:
    // Writes the payload's size in 8 bytes, then the payload, and returns a reference with the
    // data bit set. Blocks follow each other without padding: after a first block of 4 bytes at
    // 16, the next starts at 16 + 8 + 4 = 28.
    uint64_t data(const std::vector<uint8_t>& payload)
    {
        const uint64_t offset = mBytes.size();
        put64(mBytes, payload.size());
        mBytes.insert(mBytes.end(), payload.begin(), payload.end());
        return offset | kData;
    }

    // A sample block: a digest, then the values.
    uint64_t sample(const std::vector<uint8_t>& values)
    {
        // The 16 digest bytes are a fixed filler. The intact archive below reads with them, so the
        // reader does not check them against the values.
        std::vector<uint8_t> payload(16, 0xAB);
        payload.insert(payload.end(), values.begin(), values.end());
        return data(payload);
    }

    // Writes the number of references, then the references. What a group refers to has to be
    // appended before it, because its offset must be known; archives are therefore built from the
    // innermost part outwards.
    uint64_t group(const std::vector<uint64_t>& refs)
    {
        const uint64_t offset = mBytes.size();
        put64(mBytes, refs.size());
        for (uint64_t ref : refs)
            put64(mBytes, ref);
        return offset;
    }

    // Skips the 8 bytes of the count and 8 for each earlier entry. This is the way to make a group
    // refer to itself or to something appended later.
    void setEntry(uint64_t group, size_t index, uint64_t ref) { patch(group + 8 + 8 * index, ref); }

    // Overwrites 8 bytes that already exist and takes a bare offset, so the data bit of a block's
    // reference must be cleared first.
    void patch(uint64_t offset, uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            mBytes[size_t(offset) + size_t(i)] = uint8_t(value >> (8 * i));
    }

    // An object group: properties, children and their headers with the hash.
    uint64_t object(uint64_t properties, const std::vector<std::pair<std::string, uint64_t>>& children)
    {
        std::vector<uint8_t> headers;
        // Entry 0 holds the properties, the children follow from entry 1 on, and the block of
        // headers is the last.
        std::vector<uint64_t> refs{properties};
        for (const auto& child : children)
        {
            put32(headers, uint32_t(child.first.size()));
            headers.insert(headers.end(), child.first.begin(), child.first.end());
            headers.push_back(0);
            refs.push_back(child.second);
        }
        // The 32 hash bytes end the block even when there are no children, so an object without
        // children has a header block of exactly 32 bytes.
        headers.resize(headers.size() + 32, 0);
        refs.push_back(data(headers));
        return group(refs);
    }

    // The whole file around a top object, with one acyclic time sampling beside the identity.
    std::vector<uint8_t> finish(uint64_t top, std::vector<uint8_t> timeSamplings = {})
    {
        // An empty argument selects the default record: a 32-bit number, the time per cycle, the
        // count of stored times and then the times, here 4 + 8 + 4 + 8 = 24 bytes. Faulty records
        // keep this layout.
        if (timeSamplings.empty())
        {
            put32(timeSamplings, 1);
            putDouble(timeSamplings, 1.0);
            put32(timeSamplings, 1);
            putDouble(timeSamplings, 0.0);
        }
        std::vector<uint8_t> version;
        put32(version, 0);
        std::vector<uint8_t> fileVersion;
        put32(fileVersion, 10801);
        // The reader finds these six by position, so the order is fixed: the top object is entry 2
        // and the time samplings are entry 4. The braces also make the blocks append from left to
        // right.
        const uint64_t root = group({data(version), data(fileVersion), top, data({}), data(timeSamplings), data({})});
        std::vector<uint8_t> bytes = mBytes;
        // The signature contains a zero byte, so it is copied by length and not as a string. Its 8
        // bytes and the root's offset behind them fill the 16 reserved ones.
        std::memcpy(bytes.data(), "Ogawa\xFF\x00\x01", 8);
        for (int i = 0; i < 8; ++i)
            bytes[size_t(8 + i)] = uint8_t(root >> (8 * i));
        return bytes;
    }

    uint64_t size() const { return mBytes.size(); }

private:
    // Room for the header is reserved from the start, so each offset handed out is already the
    // final offset in the file.
    std::vector<uint8_t> mBytes = std::vector<uint8_t>(16, 0);
};

// What a property header will say. Nothing checks the fields against each other or against the
// stored blocks, which lets a test write a header that contradicts its data. As it stands,
// RawProperty{1} is a scalar with one constant 32-bit integer sample.
struct RawProperty
{
    unsigned kind; // 0 compound, 1 scalar, 2 array
    PlainOldDataType pod = kInt32POD;
    unsigned extent = 1;
    uint32_t samples = 1;
    bool changedRange = false;
    uint32_t first = 0;
    uint32_t last = 0;
    bool constant = true;
    uint32_t timeSampling = 0;
    std::string name = "p";
};

// A compound group of the given property groups, with their headers (numbers of four bytes).
uint64_t compound(RawArchive& raw, const std::vector<std::pair<RawProperty, uint64_t>>& properties)
{
    std::vector<uint8_t> headers;
    std::vector<uint64_t> refs;
    for (const auto& entry : properties)
    {
        const RawProperty& p = entry.first;
        // Bits 0 and 1 hold the kind, bits 2 and 3 the width of the numbers that follow, bits 4 to
        // 7 the data type and bits from 12 on the extent. The flags in between say which optional
        // numbers follow.
        uint32_t info = p.kind | 2u << 2 | uint32_t(p.pod) << 4 | p.extent << 12;
        info |= p.timeSampling != 0 ? 0x100u : 0u;
        info |= p.changedRange ? 0x200u : 0u;
        info |= p.constant ? 0x800u : 0u;
        put32(headers, info);
        // A compound has no samples, so its name follows at once. For the others the order is
        // sample count, changed range, time sampling; a number whose flag is clear must be left
        // out, or all later ones would be misread.
        if (p.kind != 0)
        {
            put32(headers, p.samples);
            if (p.changedRange)
            {
                put32(headers, p.first);
                put32(headers, p.last);
            }
            if (p.timeSampling != 0)
                put32(headers, p.timeSampling);
        }
        put32(headers, uint32_t(p.name.size()));
        headers.insert(headers.end(), p.name.begin(), p.name.end());
        refs.push_back(entry.second);
    }
    // The headers come after the property groups, in the same order, so header i describes entry
    // i.
    refs.push_back(raw.data(headers));
    return raw.group(refs);
}

std::vector<uint8_t> int32s(std::vector<int32_t> values)
{
    std::vector<uint8_t> bytes;
    for (int32_t value : values)
        put32(bytes, uint32_t(value));
    return bytes;
}

// An archive whose top object has one child "a" holding the one given property.
std::vector<uint8_t> withProperty(const RawProperty& property,
                                  const std::function<std::vector<uint64_t>(RawArchive&)>& blocks)
{
    RawArchive raw;
    // The callback appends the sample blocks first and returns their references, which then become
    // the property's group. It can also damage a block before the group is written.
    const uint64_t properties = compound(raw, {{property, raw.group(blocks(raw))}});
    return raw.finish(raw.object(0, {{"a", raw.object(properties, {})}}));
}

IArchive open(const std::vector<uint8_t>& bytes)
{
    return IArchive::openMemory(std::make_shared<const std::vector<uint8_t>>(bytes), "crafted.abc");
}

// The archive is a temporary that is gone when this returns, so the object itself must keep the
// data alive.
IObject childA(const std::vector<uint8_t>& bytes)
{
    return open(bytes).getTop().getChild(0);
}

// The control for all the faults: the same builder without damage must give a readable value, or
// an error further down could come from the builder and not from the fault.
TEST(OgawaFaults, TheCraftedArchiveReadsWhenIntact)
{
    RawArchive raw;
    const uint64_t value = raw.group({raw.sample(int32s({42}))});
    const uint64_t properties = compound(raw, {{RawProperty{1}, value}});
    const IArchive archive = open(raw.finish(raw.object(0, {{"a", raw.object(properties, {})}})));
    const IObject a(archive.getTop(), "a");
    ASSERT_TRUE(a.valid());
    EXPECT_EQ(IInt32Property(a.getProperties(), "p").getValue(), 42);
}

// One row of the table: how to build the damaged bytes, which use of them must fail, and a part of
// the text the error must contain.
struct Fault
{
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    // What is done with the archive; it must throw.
    std::function<void(const std::vector<uint8_t>&)> use;
    const char* expectedText;
};

// Wraps an object without children in depth further ones and makes the outermost the top. With 80
// names of 1000 bytes the path would reach 80 * 1001 = 80080 bytes, past the limit of 65536 while
// still far from 256 levels. With names of one byte the depth limit comes first.
std::vector<uint8_t> chainOfObjects(int depth, size_t nameLength = 1)
{
    RawArchive raw;
    uint64_t current = raw.object(0, {});
    for (int i = 0; i < depth; ++i)
        current = raw.object(0, {{std::string(nameLength, 'n'), current}});
    return raw.finish(current);
}

// Follows the first child until there is none. In an archive whose group is its own child this
// ends only because the reader throws.
void walkDown(const std::vector<uint8_t>& bytes)
{
    for (IObject object = open(bytes).getTop(); object.getNumChildren() > 0;)
        object = object.getChild(0);
}

std::vector<uint8_t> chainOfCompounds(int depth)
{
    RawArchive raw;
    // The innermost compound is the empty reference 0, where the walk would stop if no limit were
    // hit.
    uint64_t current = 0;
    for (int i = 0; i < depth; ++i)
        current = compound(raw, {{RawProperty{0}, current}});
    return raw.finish(raw.object(0, {{"a", raw.object(current, {})}}));
}

void walkCompoundsDown(const std::vector<uint8_t>& bytes)
{
    for (ICompoundProperty compound = childA(bytes).getProperties(); compound.getNumProperties() > 0;)
        compound = ICompoundProperty(compound, compound.getPropertyHeader(0).name);
}

void readScalar(const std::vector<uint8_t>& bytes)
{
    const IScalarProperty property(childA(bytes).getProperties(), "p");
    // The buffer follows the type the header declares, with 64 bytes to spare.
    std::vector<uint8_t> out(property.getDataType().numBytes() + 64);
    // A damaged sample may show only when it is read, so opening the property is not enough.
    for (size_t i = 0; i < property.getNumSamples(); ++i)
        property.get(out.data(), index_t(i));
}

void readArray(const std::vector<uint8_t>& bytes)
{
    const IArrayProperty property(childA(bytes).getProperties(), "p");
    for (size_t i = 0; i < property.getNumSamples(); ++i)
    {
        ArraySamplePtr sample;
        property.get(sample, index_t(i));
    }
}

// Replaces the first 8 bytes of a good archive. The root offset behind them stays right, so only
// the signature, the completion mark or the version can be the cause of the error.
std::vector<uint8_t> header(const char* first8)
{
    RawArchive raw;
    std::vector<uint8_t> bytes = raw.finish(raw.object(0, {}));
    std::memcpy(bytes.data(), first8, 8);
    return bytes;
}

TEST(OgawaFaults, EveryFaultEndsInAnErrorThatSaysWhat)
{
    const Fault faults[] = {
        {"a child group that is its own parent",
         [] {
             RawArchive raw;
             const uint64_t top = raw.object(0, {{"a", 0}});
             // Entry 1 is the child "a". Its group did not exist when the top object was written,
             // so the reference is put in afterwards.
             raw.setEntry(top, 1, top);
             return raw.finish(top);
         },
         walkDown, "also serves"},
        {"two children sharing one group",
         [] {
             RawArchive raw;
             // There is no cycle here: two siblings refer to the same group, and this too is
             // refused.
             const uint64_t shared = raw.object(0, {});
             return raw.finish(raw.object(0, {{"a", shared}, {"b", shared}}));
         },
         [](const std::vector<uint8_t>& bytes) {
             const IObject top = open(bytes).getTop();
             // The first child still opens; the second call finds its group already in use. Both
             // go through one top object and so one archive.
             top.getChild(0);
             top.getChild(1);
         },
         "also serves"},
        {"objects nested deeper than the limit", [] { return chainOfObjects(kMaxObjectDepth + 5); }, walkDown,
         "deeper than the 256 levels"},
        {"object paths longer than the limit", [] { return chainOfObjects(80, 1000); }, walkDown,
         "its path is longer than 65536 bytes"},
        {"compounds nested deeper than the limit", [] { return chainOfCompounds(kMaxCompoundDepth + 5); },
         walkCompoundsDown, "deeper than the 64 levels"},
        {"a group count beyond the file",
         [] {
             RawArchive raw;
             const uint64_t top = raw.object(0, {});
             std::vector<uint8_t> bytes = raw.finish(top);
             // This is byte 5 of the group's count, so it adds 127 * 2^40 entries to the real
             // count.
             bytes[size_t(top) + 5] = 0x7F;
             return bytes;
         },
         [](const std::vector<uint8_t>& bytes) { open(bytes).getTop(); }, "more than the file holds"},
        {"a data size beyond the file",
         [] {
             return withProperty(RawProperty{1}, [](RawArchive& raw) {
                 const uint64_t block = raw.sample(int32s({1}));
                 // The size stands at the start of the block. Setting it to 2^40 gives the
                 // 1099511627776 bytes the error names.
                 raw.patch(block & ~kData, uint64_t(1) << 40);
                 return std::vector<uint64_t>{block};
             });
         },
         readScalar, "claims 1099511627776 bytes, more than the file holds"},
        {"more child groups than child headers",
         [] {
             RawArchive raw;
             const uint64_t child = raw.object(0, {});
             // A header block of 32 bytes is the hash alone and describes no child, while two
             // child references stand before it.
             return raw.finish(raw.group({0, child, child, raw.data(std::vector<uint8_t>(32, 0))}));
         },
         [](const std::vector<uint8_t>& bytes) { open(bytes).getTop(); }, "0 child headers for 2 child groups"},
        {"an unknown time sampling",
         [] {
             RawProperty p{1};
             p.timeSampling = 5;
             return withProperty(p, [](RawArchive& raw) {
                 return std::vector<uint64_t>{raw.sample(int32s({1}))};
             });
         },
         readScalar, "time sampling 5 is unknown"},
        {"times out of order",
         [] {
             RawArchive raw;
             std::vector<uint8_t> samplings;
             put32(samplings, 3);
             putDouble(samplings, TimeSamplingType::kAcyclicTimePerCycle);
             put32(samplings, 3);
             // Equal neighbours would be refused as well; here the step from 2.0 to 1.0 is the
             // fault.
             for (double time : {0.0, 2.0, 1.0})
                 putDouble(samplings, time);
             return raw.finish(raw.object(0, {}), samplings);
         },
         [](const std::vector<uint8_t>& bytes) { open(bytes); }, "not increasing"},
        {"a time sampling claiming more times than stored",
         [] {
             RawArchive raw;
             std::vector<uint8_t> samplings;
             put32(samplings, 3);
             putDouble(samplings, 1.0);
             // The count promises 100000 times but a single one follows. The reader has to compare
             // it with the block's size before it reads them.
             put32(samplings, 100000);
             putDouble(samplings, 0.0);
             return raw.finish(raw.object(0, {}), samplings);
         },
         [](const std::vector<uint8_t>& bytes) { open(bytes); }, "claims 100000 times"},
        {"dimensions that do not fit the data",
         [] {
             RawProperty p{2};
             p.pod = kFloat32POD;
             return withProperty(p, [](RawArchive& raw) {
                 std::vector<uint8_t> dims;
                 put64(dims, 4);
                 // An array stores two blocks for each sample, the values and then the dimensions.
                 // The three integers stand in for three floats, as only their 12 bytes matter
                 // here.
                 return std::vector<uint64_t>{raw.sample(int32s({1, 2, 3})), raw.data(dims)};
             });
         },
         readArray, "hold 4 points, its data 3"},
        {"a scalar sample of the wrong size",
         [] {
             return withProperty(RawProperty{1}, [](RawArchive& raw) {
                 return std::vector<uint64_t>{raw.sample({1, 2, 3})};
             });
         },
         readScalar, "has 3 bytes, its type needs 4"},
        {"fewer stored samples than the header needs",
         [] {
             RawProperty p{1};
             // Without a changed range and without the constant flag each of the 3 samples needs a
             // stored block, and there is one.
             p.samples = 3;
             p.constant = false;
             return withProperty(p, [](RawArchive& raw) {
                 return std::vector<uint64_t>{raw.sample(int32s({1}))};
             });
         },
         readScalar, "stores 1 samples, its header needs 3"},
        {"changed samples outside the sample count",
         [] {
             RawProperty p{1};
             p.samples = 5;
             p.changedRange = true;
             // With 5 samples the indices end at 4, so a range from 3 to 7 runs past them.
             p.first = 3;
             p.last = 7;
             p.constant = false;
             return withProperty(p, [](RawArchive& raw) {
                 return std::vector<uint64_t>{raw.sample(int32s({1}))};
             });
         },
         readScalar, "do not fit its 5 samples"},
        {"texts without their end",
         [] {
             RawProperty p{2};
             p.pod = kStringPOD;
             return withProperty(p, [](RawArchive& raw) {
                 // Each text ends with a zero byte. "a" has one, but "bc" runs to the end of the
                 // block without it.
                 return std::vector<uint64_t>{raw.sample({'a', 0, 'b', 'c'}), raw.data({})};
             });
         },
         readArray, "does not split into whole texts"},
        {"a sample shorter than its digest",
         [] {
             return withProperty(RawProperty{1}, [](RawArchive& raw) {
                 // Uses data and not sample, so the block is 4 bytes long where 16 of digest are
                 // expected.
                 return std::vector<uint64_t>{raw.data({1, 2, 3, 4})};
             });
         },
         readScalar, "fewer than its digest"},
        {"an archive not completely written", [] { return header("Ogawa\x00\x00\x01"); },
         [](const std::vector<uint8_t>& bytes) { open(bytes); }, "not completely written"},
        {"another Ogawa version", [] { return header("Ogawa\xFF\x00\x02"); },
         [](const std::vector<uint8_t>& bytes) { open(bytes); }, "only 0.1 is read"},
        {"no Ogawa signature", [] { return header("Ogaw4\xFF\x00\x01"); },
         [](const std::vector<uint8_t>& bytes) { open(bytes); }, "no Ogawa signature"},
        {"a file shorter than its header", [] { return std::vector<uint8_t>{'O', 'g', 'a', 'w', 'a'}; },
         [](const std::vector<uint8_t>& bytes) { open(bytes); }, "fewer than an archive header"},
        {"a data block where the top object belongs",
         [] {
             RawArchive raw;
             return raw.finish(raw.data({1}));
         },
         [](const std::vector<uint8_t>& bytes) { open(bytes); }, "the top object is not a group"},
        {"a group where a sample block belongs",
         [] {
             return withProperty(RawProperty{1}, [](RawArchive& raw) {
                 // The reference is a valid offset without the data bit, so the kind of the
                 // reference is what must be noticed.
                 return std::vector<uint64_t>{raw.group({})};
             });
         },
         readScalar, "a group stands where a data block belongs"},
        {"a property of an unknown data type",
         [] {
             RawProperty p{1};
             // The value fits the four bits of the type field and so reaches the reader unchanged.
             p.pod = PlainOldDataType(14);
             return withProperty(p, [](RawArchive& raw) {
                 return std::vector<uint64_t>{raw.sample({1})};
             });
         },
         readScalar, "unknown data type 14"},
    };
    for (const Fault& fault : faults)
    {
        // The bytes are built outside the try block, so what is caught comes from reading them.
        const std::vector<uint8_t> bytes = fault.bytes();
        try
        {
            fault.use(bytes);
            ADD_FAILURE() << fault.what << ": no error";
        }
        catch (const Exception& error)
        {
            const std::string text = error.what();
            // Searching backwards from position 0 can match only at the start. Each error must
            // begin with the name passed to openMemory, whichever step failed.
            EXPECT_EQ(text.rfind("crafted.abc: ", 0), 0u) << fault.what << ": " << text;
            EXPECT_NE(text.find(fault.expectedText), std::string::npos) << fault.what << ": " << text;
        }
    }
}

} // namespace ogawaFaultsTest
