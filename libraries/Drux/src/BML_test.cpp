/*
 * Checks the writer and the reader against fixed byte sequences and against each other. The helper
 * written() captures what a series of writer calls produces, and ReaderOver feeds bytes, produced
 * or handmade, to a reader. The first two tests pin the byte forms, so a change made alike in both
 * classes still fails. The others walk nested records, stream blobs and cut the input short at
 * each position.
 */
#include "Drux/src/BMLReader.h"
#include "Drux/src/BMLWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "LibUtil/src/mMemoryStream.h"

namespace BMLTest {

using Bytes = std::vector<unsigned char>;

// Runs the steps on a fresh memory stream and returns all that they wrote. The inner block ends
// the writer before the result is read, and the seek is needed because writing left the position
// at the end.
Bytes written(const std::function<void(BMLWriter&)>& steps)
{
    auto memory = mRef<mMemoryStream>::adopt(new mMemoryStream());
    {
        BMLWriter writer(memory.get());
        steps(writer);
    }
    Bytes bytes(size_t(memory->size()));
    memory->seek(0, mSeekableStream::kFromStart);
    memory->read(bytes.data(), bytes.size());
    return bytes;
}

// A reader over its own copy of the bytes.
struct ReaderOver
{
    explicit ReaderOver(Bytes data)
        : bytes(std::move(data)),
          reader(new mSimpleMemoryStream(static_cast<const void*>(bytes.data()), int64_t(bytes.size())),
                 BMLReader::Reference::Adopt)
    {
    }
    // Must stay declared before the reader: members are initialised in declaration order, and the
    // reader's stream is built from this vector's data pointer and size.
    Bytes bytes;
    BMLReader reader;
};

// Picks which pair of varint methods a case exercises: unsigned or signed, 32 or 64 bits.
enum class Code { U32, U64, S32, S64 };

// The bytes serve twice, as the output expected of the writer and as the input given to the
// reader.
struct VarintCase
{
    Code code;
    uint64_t value; // the bit pattern of the signed value for S32 and S64
    Bytes bytes;
};

const uint64_t kMinus = ~0ull; // -1 as a bit pattern

} // namespace BMLTest

TEST(BML, VarintsHaveTheirByteForms)
{
    using BMLTest::Code;
    // The cases sit at the borders between forms. The signed ones show the sign bit at work:
    // kMinus - 62 is -63, whose byte 0x7F is the sign 0x40 plus the magnitude 0x3F, while -64 no
    // longer fits six bits and becomes 0xA0 0x40.
    const BMLTest::VarintCase cases[] = {
        {Code::U32, 127, {0x7F}},
        {Code::U32, 128, {0x80, 0x80}},
        {Code::U32, 16383, {0xBF, 0xFF}},
        {Code::U32, 16384, {0xC0, 0x40, 0x00}},
        {Code::U32, (1u << 21), {0xE0, 0x20, 0x00, 0x00}},
        {Code::U32, 0xFFFFFFFFu, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Code::U64, 127, {0x7F}},
        {Code::U64, 128, {0x80, 0x80}},
        // Each form's largest value and the next form's smallest.
        {Code::U64, (1ull << 28) - 1, {0xEF, 0xFF, 0xFF, 0xFF}},
        {Code::U64, 1ull << 28, {0xF0, 0x10, 0x00, 0x00, 0x00}},
        {Code::U64, 1ull << 34, {0xF4, 0x00, 0x00, 0x00, 0x00}},
        {Code::U64, (1ull << 35) - 1, {0xF7, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Code::U64, 1ull << 35, {0xF8, 0x08, 0x00, 0x00, 0x00, 0x00}},
        {Code::U64, (1ull << 42) - 1, {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Code::U64, 1ull << 42, {0xFC, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {Code::U64, (1ull << 49) - 1, {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Code::U64, 1ull << 49, {0xFE, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {Code::U64, 1ull << 40, {0xF9, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {Code::U64, 1ull << 48, {0xFD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {Code::U64, 1ull << 55, {0xFE, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {Code::U64, ~0ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Code::S32, 0, {0x00}},
        {Code::S32, 63, {0x3F}},
        {Code::S32, BMLTest::kMinus - 62, {0x7F}},
        {Code::S32, 64, {0x80, 0x40}},
        {Code::S32, BMLTest::kMinus - 63, {0xA0, 0x40}},
        {Code::S32, 8192, {0xC0, 0x20, 0x00}},
        {Code::S32, 1u << 27, {0xF0, 0x08, 0x00, 0x00, 0x00}},
        {Code::S32, uint64_t(int64_t(INT32_MIN)), {0xF4, 0x80, 0x00, 0x00, 0x00}},
        {Code::S64, 1ull << 48, {0xFE, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {Code::S64, 1ull << 27, {0xF0, 0x08, 0x00, 0x00, 0x00}},
        {Code::S64, uint64_t(-(int64_t(1) << 34)), {0xFA, 0x04, 0x00, 0x00, 0x00, 0x00}},
        {Code::S64, uint64_t(-(int64_t(1) << 41)), {0xFD, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {Code::S64, uint64_t(INT64_MIN), {0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        const auto bytes = BMLTest::written([&](BMLWriter& w) {
            switch (c.code)
            {
            case Code::U32: w.writeUInt32(uint32_t(c.value)); break;
            case Code::U64: w.writeUInt64(c.value); break;
            // Narrowing the stored 64-bit pattern recovers the negative 32-bit value.
            case Code::S32: w.writeInt32(int32_t(int64_t(c.value))); break;
            case Code::S64: w.writeInt64(int64_t(c.value)); break;
            }
        });
        EXPECT_EQ(bytes, c.bytes) << int(c.code) << " " << c.value;
        // Reads the expected bytes, not the written ones, so a writer failure doesn't hide what
        // the reader does.
        BMLTest::ReaderOver over(c.bytes);
        uint64_t back = 0;
        switch (c.code)
        {
        case Code::U32: back = over.reader.readUInt32(); break;
        case Code::U64: back = over.reader.readUInt64(); break;
        // Sign-extends the result first, so that a negative one matches the 64-bit pattern in the
        // table.
        case Code::S32: back = uint64_t(int64_t(over.reader.readInt32())); break;
        case Code::S64: back = uint64_t(over.reader.readInt64()); break;
        }
        EXPECT_EQ(back, c.value) << int(c.code);
        // Shows that the reader asked for no byte beyond the form's own length.
        EXPECT_FALSE(over.reader.truncated());
    }
    // Readers are lenient where writers are strict: a negative zero, and the 64-bit reader taking
    // the 32-bit writer's five-byte form.
    EXPECT_EQ(BMLTest::ReaderOver({0x40}).reader.readInt32(), 0);
    // In the 64-bit reader 0xF0 carries three value bits, all zero here, so the four bytes that
    // follow are the whole value.
    EXPECT_EQ(BMLTest::ReaderOver({0xF0, 0x12, 0x34, 0x56, 0x78}).reader.readUInt64(), 0x12345678u);
    // The 32-bit reader treats each first byte from 0xF0 up as the five-byte form and looks just
    // at bit 0x04 for the sign. The 64-bit reader would take 0xFC as the start of a seven-byte
    // form.
    EXPECT_EQ(BMLTest::ReaderOver({0xFC, 0, 0, 0, 0x12}).reader.readInt32(), -0x12);
}

TEST(BML, RecordsHaveTheirByteForms)
{
    // The tag 0x0E is (0 + 1) << 3 | 6, a string with id 0, and the length 3 follows.
    EXPECT_EQ(BMLTest::written([](BMLWriter& w) { w.writeString(0, mString("abc")); }),
              (BMLTest::Bytes{0x0E, 0x03, 0x61, 0x62, 0x63}));
    EXPECT_EQ(BMLTest::written([](BMLWriter& w) { w.writeString(0, mString()); }), (BMLTest::Bytes{0x0E, 0x00}));
    // The tags follow the same sum: 0x61 is (11 + 1) << 3 | 1, an element with id 11, and the
    // single 0x00 after it closes that element.
    EXPECT_EQ(BMLTest::written([](BMLWriter& w) {
                  w.writeInt32Record(1, 1);
                  w.writeInt32Record(2, 29);
                  w.beginElement(11);
                  w.endElement();
                  w.writeBlob(6, "xy", 2);
                  w.writeDoubleRecord(4, 1.0);
              }),
              (BMLTest::Bytes{0x12, 0x01, 0x1A, 0x1D, 0x61, 0x00, 0x3F, 0x02, 'x', 'y', 0x2D, 0, 0, 0, 0, 0, 0, 0xF0,
                              0x3F}));
}

TEST(BML, ReaderWalksRecordsAndSkipsUnreadBlobs)
{
    const auto bytes = BMLTest::written([](BMLWriter& w) {
        w.beginElement(14);
        // The magnitude needs 33 bits, so the value can't pass through a 32-bit path unnoticed.
        w.writeInt64Record(7, -5000000000ll);
        w.writeBlob(6, "payload", 7);
        // The explicit length keeps the zero byte and the "b" in the written record.
        w.writeString(3, mString("a\0b", 3));
        w.beginElement(2);
        w.writeInt32Record(1, 9);
        w.endElement();
        w.writeDoubleRecord(8, 2.5);
        w.endElement();
        // This id is too large for a one-byte tag, so the tag itself takes two bytes.
        w.writeInt32Record(300, -1);
    });
    BMLTest::ReaderOver over(bytes);
    BMLReader& r = over.reader;
    ASSERT_EQ(r.next(), BML_ELEMENT);
    EXPECT_EQ(r.id(), 14);
    ASSERT_EQ(r.next(), BML_INT64);
    EXPECT_EQ(r.integerValue(), -5000000000ll);
    ASSERT_EQ(r.next(), BML_BLOB);
    EXPECT_EQ(r.blobLength(), 7u);
    // Takes three of the seven bytes on purpose, leaving four for next() to skip.
    char head[3];
    EXPECT_EQ(r.readBlob(head, 3), 3);
    ASSERT_EQ(r.next(), BML_STRING); // the rest of the blob is skipped
    EXPECT_STREQ(r.stringValue().c_str(), "a");
    ASSERT_EQ(r.next(), BML_ELEMENT);
    // Called right after the inner element's opening record, it consumes the integer and the inner
    // end, so the double that follows belongs to the outer element again.
    r.skipElement();
    ASSERT_EQ(r.next(), BML_DOUBLE);
    EXPECT_EQ(r.doubleValue(), 2.5);
    EXPECT_EQ(r.next(), BML_END);
    ASSERT_EQ(r.next(), BML_INT32);
    EXPECT_EQ(r.id(), 300);
    EXPECT_EQ(r.int32Value(), -1);
    // Asking again past the end has to stay harmless. The return value is the same as for a closed
    // element, and reachedStreamEnd tells the two apart.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(r.next(), 0);
    EXPECT_TRUE(r.reachedStreamEnd());
    EXPECT_FALSE(r.truncated());
    // With no closing marker left to find, this must return instead of looping.
    r.skipElement();

    // A tag whose id follows as a varint of its own.
    BMLTest::ReaderOver longForm({0x02, 0x85, 0x00, 0x07});
    // The byte 0x02 has type 2 and an empty id part, so the id comes from 0x85 0x00, which is 5 <<
    // 8, and 0x07 is the value.
    ASSERT_EQ(longForm.reader.next(), BML_INT32);
    EXPECT_EQ(longForm.reader.id(), 0x500);
    EXPECT_EQ(longForm.reader.int32Value(), 7);
}

TEST(BML, BlobsStreamAndPadShortSources)
{
    const unsigned char source[] = {1, 2, 3};
    auto shortSource = mRef<mSimpleMemoryStream>::adopt(new mSimpleMemoryStream(static_cast<const void*>(source), 3));
    const auto bytes = BMLTest::written([&](BMLWriter& w) { w.writeBlobFromStream(0, shortSource.get(), 5000); });
    // One tag byte and two length bytes precede the payload: 5000 is 0x1388, written as 0x93 0x88.
    ASSERT_EQ(bytes.size(), 3u + 5000u);
    EXPECT_EQ((BMLTest::Bytes(bytes.begin(), bytes.begin() + 6)), (BMLTest::Bytes{0x0F, 0x93, 0x88, 1, 2, 3}));
    EXPECT_EQ(bytes.back(), 0);

    BMLTest::ReaderOver over(bytes);
    ASSERT_EQ(over.reader.next(), BML_BLOB);
    // The protected destructor rules out a local object, so a counted reference owns it. It is
    // declared after the reader and so goes away first, as it must.
    auto blob = mRef<BMLReader::BMLBlobStream>::adopt(new BMLReader::BMLBlobStream(over.reader));
    auto copy = mRef<mMemoryStream>::adopt(new mMemoryStream());
    EXPECT_EQ(blob->copyTo(copy.get(), 10), 10);
    EXPECT_FALSE(blob->eof());
    // Asks for far more than is left and gets the remaining 4990 bytes, so a copy can't run past
    // the blob.
    EXPECT_EQ(blob->copyTo(copy.get(), 1u << 20), 4990);
    EXPECT_TRUE(blob->eof());
    EXPECT_EQ(copy->size(), 5000);
}

TEST(BML, TruncatedStreamsFailCleanly)
{
    const std::function<void(BMLWriter&)> records[] = {
        [](BMLWriter& w) { w.writeString(2, mString("a longer string value")); },
        [](BMLWriter& w) { w.writeInt64Record(5, 1ll << 40); },
        [](BMLWriter& w) { w.writeBlob(6, "0123456789", 10); },
    };
    // Joins the records and notes where each ends, since a cut exactly there loses whole records
    // but breaks none.
    BMLTest::Bytes bytes;
    std::vector<size_t> boundaries;
    for (const auto& record : records)
    {
        const auto part = BMLTest::written(record);
        bytes.insert(bytes.end(), part.begin(), part.end());
        boundaries.push_back(bytes.size());
    }
    for (size_t cut = 1; cut < bytes.size(); ++cut)
    {
        BMLTest::ReaderOver over(BMLTest::Bytes(bytes.begin(), bytes.begin() + long(cut)));
        // None of the records is an element, so a 0 here can only mean the end of the stream.
        while (over.reader.next() != 0)
        {
            char buffer[16];
            // For records other than blobs this reads nothing. For the blob it asks for more than
            // its ten bytes, so a cut inside the payload is noticed here.
            over.reader.readBlob(buffer, sizeof buffer);
        }
        const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(over.reader.truncated(), !atBoundary) << cut;
        EXPECT_TRUE(over.reader.reachedStreamEnd()) << cut;
    }
    // A damaged string length larger than the stream allocates only what arrives.
    BMLTest::ReaderOver huge({0x0E, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'});
    // The length claims 0xFFFFFFFF bytes and one arrives. next() still returns the record's type
    // with the partial text, so the type alone doesn't prove a record complete.
    EXPECT_EQ(huge.reader.next(), BML_STRING);
    EXPECT_STREQ(huge.reader.stringValue().c_str(), "a");
    EXPECT_TRUE(huge.reader.truncated());
}
