/*
 * Checks the typed file format from both sides: values written through HyperFile must come back
 * equal, and damaged or hand-built bytes must be refused. The fixture's writeSample and readSample
 * form a pair that lists the same entries in the same order, and the round-trip, wrong-type,
 * truncation and foreign-file tests all start from that sample. readBytes and writeBytes go around
 * HyperFile, so a test can cut or forge a file on disk and then read it through the normal calls.
 * A new entry kind has to be added to both halves of the pair, with its expected value.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "testing/HostTestFixture.h"

namespace hosttest {

constexpr Int32 kIdent = 0x74656D70;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before relying on the bytes.
std::vector<char> readBytes(const Filename& f)
{
    std::ifstream in(f.GetString().GetStdString(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const Filename& f, const std::vector<char>& bytes)
{
    std::ofstream out(f.GetString().GetStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A container holding every value type, custom data and a nested container.
BaseContainer everyType()
{
    // The container is built twice, once to be written and once as the expected value, so
    // everything put in here must be the same on each call.
    BaseContainer bc(77);
    bc.SetBool(1, true);
    bc.SetInt32(2, -123456);
    // 1 << 50 does not fit 32 bits, and 0.1 and 1e-300 below would change if they passed through a
    // 32-bit float, so a narrowed value shows up as a mismatch.
    bc.SetInt64(3, Int64(1) << 50);
    bc.SetFloat(4, 0.1);
    bc.SetVector(5, Vector64(1.5, -2.25, 1e-300));
    bc.SetMatrix(6, Matrix64(Vector64(1, 2, 3), Vector64(4, 5, 6), Vector64(7, 8, 9), Vector64(10, 11, 12)));
    bc.SetString(7, String("Größe \"quoted\""));
    bc.SetFilename(8, Filename("/tex/a b.png"));
    bc.SetTime(9, BaseTime(7.0, 30.0));
    bc.SetVoid(10, reinterpret_cast<void*>(0x1234));
    BaseContainer inner(5);
    inner.SetString(1, String("inner"));
    bc.SetContainer(11, inner);
    GeData grad(CUSTOMDATATYPE_GRADIENT, DEFAULTVALUE);
    GradientKnot k;
    k.col = Vector64(1, 0, 0);
    k.pos = 0.25;
    static_cast<Gradient*>(grad.GetCustomDataType(CUSTOMDATATYPE_GRADIENT))->InsertKnot(k);
    bc.SetData(12, grad);
    GeData unit(CUSTOMDATATYPE_UNITSCALE, DEFAULTVALUE);
    static_cast<UnitScaleData*>(unit.GetCustomDataType(CUSTOMDATATYPE_UNITSCALE))->SetUnitScale(2.0, DOCUMENT_UNIT_MM);
    bc.SetData(13, unit);
    GeData layers(CUSTOMDATATYPE_LAYERSET, DEFAULTVALUE);
    static_cast<LayerSet*>(layers.GetCustomDataType(CUSTOMDATATYPE_LAYERSET))->SelectLayer(String("Background"));
    bc.SetData(14, layers);
    bc.SetData(15, GeData(CUSTOMDATATYPE_MATPREVIEW, DEFAULTVALUE));
    // Id 16 holds an empty value: an entry without data still has to come back as an entry.
    bc.SetData(16, GeData());
    return bc;
}

class HostHyperFileTest : public HostTest
{
protected:
    // This initialiser runs while the fixture is constructed, so the base class must already have
    // its session by then; creating it in SetUp would be too late.
    Filename file = session->root() + Filename("prefs/test.dat");

    // Writes one of each entry kind.
    void writeSample()
    {
        HyperFile hf;
        // An ASSERT in a helper leaves only the helper. The calling test goes on and then fails in
        // its own checks.
        ASSERT_TRUE(hf.Open(kIdent, file, FILEOPEN_WRITE, FILEDIALOG_NONE));
        // The zero in the middle shows that the block is stored by its length and not cut like a C
        // string.
        const char memory[5] = {1, 2, 0, 4, 5};
        EXPECT_TRUE(hf.WriteInt32(-7));
        EXPECT_TRUE(hf.WriteInt64(-(Int64(1) << 60)));
        EXPECT_TRUE(hf.WriteFloat(1.0 / 3.0));
        EXPECT_TRUE(hf.WriteFloat32(0.5f));
        EXPECT_TRUE(hf.WriteBool(true));
        EXPECT_TRUE(hf.WriteUChar(200));
        EXPECT_TRUE(hf.WriteString(String("€ text")));
        EXPECT_TRUE(hf.WriteFilename(Filename("/a/b.c")));
        EXPECT_TRUE(hf.WriteVector(Vector64(1, 2, 3)));
        EXPECT_TRUE(hf.WriteMatrix(MatrixMove(Vector64(4, 5, 6))));
        EXPECT_TRUE(hf.WriteTime(BaseTime(3.0, 24.0)));
        EXPECT_TRUE(hf.WriteMemory(memory, sizeof memory));
        EXPECT_TRUE(hf.WriteContainer(everyType()));
        EXPECT_TRUE(hf.WriteGeData(GeData(Vector64(9, 8, 7))));
        EXPECT_TRUE(hf.Close());
    }

    // Reads it back; true when every value came back equal.
    bool readSample()
    {
        HyperFile hf;
        if (!hf.Open(kIdent, file, FILEOPEN_READ, FILEDIALOG_NONE))
            return false;
        Int32 i32 = 0;
        Int64 i64 = 0;
        Float f = 0;
        Float32 f32 = 0;
        Bool b = false;
        UChar c = 0;
        String s;
        Filename fn;
        Vector64 v;
        Matrix64 m;
        BaseTime t;
        void* mem = nullptr;
        Int size = 0;
        BaseContainer bc;
        GeData d;
        // The && chain stops at the first failed read, and the order must match writeSample
        // because each entry is checked against the type asked for.
        const bool read = hf.ReadInt32(&i32) && hf.ReadInt64(&i64) && hf.ReadFloat(&f) && hf.ReadFloat32(&f32) && hf.ReadBool(&b) &&
                          hf.ReadUChar(&c) && hf.ReadString(&s) && hf.ReadFilename(&fn) && hf.ReadVector(&v) && hf.ReadMatrix(&m) &&
                          hf.ReadTime(&t) && hf.ReadMemory(&mem, &size) && hf.ReadContainer(&bc, true) && hf.ReadGeData(&d);
        const char memory[5] = {1, 2, 0, 4, 5};
        // read comes first and size == 5 stands before memcmp, so mem is compared only when the
        // block was read and has all five bytes.
        const bool same = read && i32 == -7 && i64 == (-(Int64(1) << 60)) && f == 1.0 / 3.0 && f32 == 0.5f && b && c == 200 &&
                          s == String("€ text") && fn == Filename("/a/b.c") && v == Vector64(1, 2, 3) && m == MatrixMove(Vector64(4, 5, 6)) &&
                          t == BaseTime(3.0, 24.0) && size == 5 && std::memcmp(mem, memory, 5) == 0 && bc == everyType() &&
                          d == GeData(Vector64(9, 8, 7));
        std::free(mem);
        // The end of the data: no further container.
        BaseContainer more;
        return same && !hf.ReadContainer(&more, true);
    }
};

TEST_F(HostHyperFileTest, EveryEntryTypeRoundTrips)
{
    writeSample();
    EXPECT_TRUE(readSample());
}

TEST_F(HostHyperFileTest, ReadsStopAtTheWrongTypeAndStayFailed)
{
    writeSample();
    HyperFile hf;
    ASSERT_TRUE(hf.Open(kIdent, file, FILEOPEN_READ, FILEDIALOG_NONE));
    Float f = 0;
    EXPECT_FALSE(hf.ReadFloat(&f)) << "an int32 comes first";
    Int32 i = 0;
    // An int32 is what the file starts with, so this read would fit the first entry; it fails
    // because the earlier error sticks.
    EXPECT_FALSE(hf.ReadInt32(&i)) << "a failed read fails every read after it";
    EXPECT_NE(hf.GetError(), FILEERROR_NONE);
}

TEST_F(HostHyperFileTest, EveryTruncationReadsAsNoData)
{
    writeSample();
    const std::vector<char> whole = readBytes(file);
    // Guards the loop below: with an empty or tiny sample it would pass without testing much.
    ASSERT_GT(whole.size(), 100u);
    // Runs from the empty file up to one byte short. Cuts below 8 bytes lose part of the mark and
    // identification, later ones land inside or between entries.
    for (size_t n = 0; n < whole.size(); ++n)
    {
        writeBytes(file, std::vector<char>(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
        EXPECT_FALSE(readSample()) << "cut after " << n << " bytes";
    }
}

TEST_F(HostHyperFileTest, ForeignFilesDoNotOpen)
{
    writeSample();
    HyperFile hf;
    EXPECT_FALSE(hf.Open(kIdent + 1, file, FILEOPEN_READ, FILEDIALOG_NONE)) << "another identification";
    // Eleven bytes are more than the 8-byte header, so the refusal comes from the wrong mark and
    // not from a short file.
    writeBytes(file, std::vector<char>({'\x89', 'P', 'N', 'G', 0, 0, 0, 0, 1, 2, 3}));
    EXPECT_FALSE(hf.Open(kIdent, file, FILEOPEN_READ, FILEDIALOG_NONE)) << "not a host file";
    EXPECT_FALSE(hf.Open(kIdent, session->root() + Filename("prefs/missing.dat"), FILEOPEN_READ, FILEDIALOG_NONE));
}

// Sizes and counts that claim more than the file holds fail before anything is allocated,
// and nesting is bounded.
TEST_F(HostHyperFileTest, CraftedSizesAndNestingFailWithoutAllocating)
{
    // The smallest header that opens: the four-byte mark, then the identification as it lies in
    // memory. Each case below adds its entry by hand.
    const auto header = [] {
        std::vector<char> b = {'Z', 'H', 'F', '1'};
        const Int32 id = kIdent;
        b.insert(b.end(), reinterpret_cast<const char*>(&id), reinterpret_cast<const char*>(&id) + 4);
        return b;
    };
    const auto put64 = [](std::vector<char>& b, UInt64 v) { b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 8); };
    const auto put32 = [](std::vector<char>& b, Int32 v) { b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 4); };

    std::vector<char> hugeString = header();
    hugeString.push_back(5);  // string
    put64(hugeString, UInt64(1) << 62);
    writeBytes(file, hugeString);
    HyperFile a;
    ASSERT_TRUE(a.Open(kIdent, file, FILEOPEN_READ, FILEDIALOG_NONE));
    String s;
    EXPECT_FALSE(a.ReadString(&s));

    std::vector<char> hugeMemory = header();
    hugeMemory.push_back(12);  // memory
    // The largest size also catches a check that adds: the data would start at byte 17, and 17 +
    // (2^64 - 1) wraps to 16, which seems to fit the file.
    put64(hugeMemory, ~UInt64(0));
    writeBytes(file, hugeMemory);
    HyperFile b;
    ASSERT_TRUE(b.Open(kIdent, file, FILEOPEN_READ, FILEDIALOG_NONE));
    void* mem = nullptr;
    Int size = 0;
    EXPECT_FALSE(b.ReadMemory(&mem, &size));
    EXPECT_EQ(mem, nullptr);

    std::vector<char> hugeCount = header();
    hugeCount.push_back(10);  // container
    put32(hugeCount, 1);
    // The file ends right after this count, at 21 bytes, so none of the claimed 2^40 entries is
    // there.
    put64(hugeCount, UInt64(1) << 40);
    writeBytes(file, hugeCount);
    HyperFile c;
    ASSERT_TRUE(c.Open(kIdent, file, FILEOPEN_READ, FILEDIALOG_NONE));
    BaseContainer bc;
    EXPECT_FALSE(c.ReadContainer(&bc, true));

    // Containers nested a thousand deep: each level an entry whose value is a container.
    std::vector<char> deep = header();
    deep.push_back(10);
    // Each level takes 20 bytes: container id, a count of 1, the entry's id and its type. The
    // counts are honest, so it is the depth limit of 64 that has to stop the read.
    for (int level = 0; level < 1000; ++level)
    {
        put32(deep, level);
        put64(deep, 1);
        put32(deep, 1);
        put32(deep, DA_CONTAINER);
    }
    // An empty container closes the innermost level, which leaves the data complete.
    put32(deep, 0);
    put64(deep, 0);
    writeBytes(file, deep);
    HyperFile d;
    ASSERT_TRUE(d.Open(kIdent, file, FILEOPEN_READ, FILEDIALOG_NONE));
    EXPECT_FALSE(d.ReadContainer(&bc, true));
}

TEST_F(HostHyperFileTest, WritesOutsideTheSandboxAreRefused)
{
    HyperFile hf;
    EXPECT_FALSE(hf.Open(kIdent, Filename("/tmp/zizuza-host-outside.dat"), FILEOPEN_WRITE, FILEDIALOG_NONE));
    EXPECT_TRUE(consoleHasPrefix("Writing refused: /tmp/zizuza-host-outside.dat lies outside the host's sandbox"));
    // Opening for reading creates nothing, so the probe shows whether the refused Open left a
    // file. It relies on no such file being there beforehand.
    std::ifstream probe("/tmp/zizuza-host-outside.dat");
    EXPECT_FALSE(probe.good());
}

} // namespace hosttest
