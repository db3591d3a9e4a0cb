/*
 * Sends text through the fast codec into a memory stream and back, to show that the adapters lose
 * nothing in either direction.
 */
#include "LibComp/src/mCodecStreamAdapters.h"
#include "LibComp/src/mFastCodecReader.h"
#include "LibComp/src/mFastCodecWriter.h"

#include "LibUtil/src/mMemoryStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodecStreamAdapters, CodecRoundTripsThroughMemoryStreams)
{
    std::string text;
    // Only 37 different lines occur, so the packed size can be expected below a quarter.
    for (int i = 0; i < 2000; ++i)
        text += "chunk " + std::to_string(i % 37) + " of a package entry\n";
    auto packed = mRef<mMemoryStream>::adopt(new mMemoryStream);
    {
        // The writer uses the sink by reference, so the sink is declared first and destroyed last.
        LibComp::mCodecStreamSink sink(*packed);
        auto writer = LibComp::mFastCodecWriter::create(sink, 1 << 16, 512, true, false);
        writer->write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        writer->finish();
    }
    ASSERT_LT(packed->size(), static_cast<int64_t>(text.size() / 4));
    // Writing left the position at the end; reading must begin at the start.
    packed->seek(0, mSeekableStream::kFromStart);
    LibComp::mCodecStreamSource source(*packed);
    auto reader = LibComp::mFastCodecReader::create(source, 1 << 16, true, false, text.size());
    std::string out(text.size(), '\0');
    EXPECT_EQ(reader->read(reinterpret_cast<uint8_t*>(out.data()), out.size()), text.size());
    EXPECT_EQ(out, text);
    EXPECT_FALSE(reader->damaged());
}

} // namespace
