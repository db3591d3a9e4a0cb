/*
 * Writes a package with one streamed entry, reopens it for reading and compares the entry's bytes
 * with the text that was sent.
 */
#include "project/DruxEntrySink.h"

#include <boost/iostreams/stream.hpp>
#include <gtest/gtest.h>

#include "Drux/src/mDruxFormat.h"
#include "Drux/src/mDruxWriter.h"
#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"
#include "project/Package.h"
#include "project/ProjectTestSupport.h"

namespace druxEntrySinkTest
{
using namespace projectTest;

// Bytes written through an ostream over the sink come back as the entry's content.
TEST(DruxEntrySink, StreamedBytesBecomeTheEntry)
{
    TemporaryFolder temp;
    const FileName path = temp.file("streamed.drux");
    const char* properties[] = {"zizuza_version", "2250000", nullptr, nullptr};
    mDruxWriter* writer = mDruxWriter::create(mOpenStream(path.toString().c_str(), mOpenWrite | mOpenCreate | mOpenTruncate),
                                              properties, mDruxIndexAtEnd | mDruxChunkIndex | mDruxEntryIndex);
    ASSERT_TRUE(writer);
    writer->addSection("file", 1);
    std::string expected;
    {
        // The inner scope destroys the sink and the copy of it held by the Boost stream, so both
        // let go of the entry stream before finish() runs.
        DruxEntrySink sink(*writer, FileName("assets/notes.txt"));
        ASSERT_TRUE(sink.isOpen());
        boost::iostreams::stream<DruxEntrySink> out(sink);
        // The lines add up to 8890 bytes, more than Boost's default 4096-byte buffer, so the sink
        // receives several writes.
        for (int line = 0; line < 1000; ++line)
        {
            const std::string text = "line " + std::to_string(line) + "\n";
            out << text;
            expected += text;
        }
        // Pushes the buffered rest into the sink, so that good() also covers the last write.
        out.flush();
        EXPECT_TRUE(out.good());
    }
    EXPECT_TRUE(writer->finish());
    writer->release();

    RefPtr<Package> package = Package::open(path, Package::READ, false);
    ASSERT_TRUE(package);
    juce::MemoryBlock read;
    ASSERT_TRUE(package->readFileData(FileName("assets/notes.txt"), read));
    EXPECT_EQ(std::string(static_cast<const char*>(read.getData()), read.getSize()), expected);
}
} // namespace druxEntrySinkTest
