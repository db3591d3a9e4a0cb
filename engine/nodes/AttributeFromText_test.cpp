/*
 * Checks that attribute values survive being written as text, decoded from XML and read again, and
 * pins down how malformed text is read. One layout with scalar and array attributes serves the
 * container tests. The round trip fills one container, writes each value as text and reads it into
 * a second one; it runs under the default locale and again under one with a decimal comma. The
 * other tests cover conversions, cut-off lists, dirty marks, error lines and the growth of
 * DynArray.
 */
#include "nodes/AttributeFromText.h"

#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodesTestSupport.h"

namespace attributeFromTextTest
{
using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;
using Zizuza::Vec4;

// A locale that writes numbers with a decimal comma and groups thousands, as many users' do.
struct CommaDecimalPunctuation : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits, so 1234.5 prints as 1.234,5 on a stream that uses this locale.
    std::string do_grouping() const override { return "\3"; }
};

// Replaces the global locale for one scope. The destructor restores it even when an ASSERT leaves
// the test early, so later tests keep their number format.
class ScopedGlobalLocale
{
public:
    // std::locale::global returns the locale it replaces, so one call installs the new one and
    // saves the old one.
    explicit ScopedGlobalLocale(const std::locale& locale) : previous(std::locale::global(locale)) {}
    ~ScopedGlobalLocale() { std::locale::global(previous); }

private:
    std::locale previous;
};

// One attribute of every type and array form, for containers the tests fill from text.
const AttributeInfo fromTextInfos[] = {
    AttributeInfo::makeBool(A_VALUE, "", false),
    AttributeInfo::makeInt(A_SIZE, "", 0),
    AttributeInfo::makeInt2(A_PIN_COUNT, "", Vec2<int>{0, 0}),
    AttributeInfo::makeInt3(A_TYPE, "", Vec3<int>{0, 0, 0}),
    AttributeInfo::makeInt4(A_VERSION, "", Vec4<int>{0, 0, 0, 0}),
    AttributeInfo::makeFloat(A_TIME, "", 0),
    AttributeInfo::makeFloat2(A_SCALE, "", Vec2<float>{0, 0}),
    AttributeInfo::makeFloat3(A_ROTATION, "", Vec3<float>{0, 0, 0}),
    AttributeInfo::makeFloat4(A_COLOR, "", Vec4<float>{0, 0, 0, 0}),
    AttributeInfo::makeString(A_TEXT, "", ""),
    AttributeInfo::makeFilename(A_FILENAME, "", A_PACKAGE),
    AttributeInfo(A_BUFFER, AT_BYTE, false, ""),
    AttributeInfo(A_TRANSFORM, AT_MATRIX, false, ""),
    AttributeInfo(A_CAN_WRAP_X, AT_BOOL, true, ""),
    AttributeInfo(A_POLY_VERTEX_INDICES, AT_INT, true, ""),
    AttributeInfo(A_HAIR_UVS, AT_INT2, true, ""),
    AttributeInfo(A_POLY_NORMAL_INDICES, AT_INT3, true, ""),
    AttributeInfo(A_SUBD_CORNER_INDICES, AT_INT4, true, ""),
    AttributeInfo(A_HAIR_THICKNESS, AT_FLOAT, true, ""),
    AttributeInfo(A_UVWS, AT_FLOAT2, true, ""),
    AttributeInfo(A_VERTICES, AT_FLOAT3, true, ""),
    AttributeInfo(A_NORMALS, AT_FLOAT4, true, ""),
    AttributeInfo(A_MATERIAL_NAMES, AT_STRING, true, ""),
    AttributeInfo(A_RECENT_PROJECT_FILES, AT_FILENAME, true, ""),
    AttributeInfo(A_PACKAGE, AT_BYTE, true, ""),
    AttributeInfo(A_TRANSFORMS, AT_MATRIX, true, ""),
    AttributeInfo(A_UNKNOWN, AT_UNKNOWN, false, ""),
};

// The set is static, so it is built on the first call and outlives the containers that use its
// layout.
const AttributeLayout* fromTextLayout()
{
    static const AttributeInfoSet set(fromTextInfos, uint32_t(std::size(fromTextInfos)));
    return set.layoutForVersion(currentEngineVersion);
}

// What a scene reader hands over: the element text after XML decoding.
std::string throughXml(const std::string& text)
{
    // Parsing undoes the escaping applied by attributeText, so the reader gets plain quotes and
    // angle brackets back.
    tinyxml2::XMLDocument document;
    const std::string xml = "<attr>" + text + "</attr>";
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    // GetText returns null for an element without text, which is what an empty value produces; it
    // is passed on as an empty string.
    const char* decoded = document.RootElement() != nullptr ? document.RootElement()->GetText() : nullptr;
    return decoded != nullptr ? decoded : "";
}

// Callers name T because nested braces such as {{1, 2}, {3, 4}} give the compiler nothing to
// deduce it from.
template <typename T>
RefPtr<ConstRefArray<T>> arrayOf(std::initializer_list<T> items)
{
    return RefPtr<ConstRefArray<T>>(new ConstRefArray<T>(items.begin(), items.size()));
}

// Picks values that are hard to carry through text: range limits, NaN, negative zero, infinities,
// quotes, markup characters and an empty string. A_UNKNOWN is left alone because it holds no
// value.
void fillEveryType(AttributeContainer& c)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.valueById(A_VALUE).setBool(true);
    // The lowest int is written as a difference because 2147483648 is not an int literal.
    c.valueById(A_SIZE).setInt(-2147483647 - 1);
    // 1234567 has enough digits to be split up by a locale that groups thousands.
    c.valueById(A_PIN_COUNT).setInt2(Vec2<int>{1234567, -5});
    c.valueById(A_TYPE).setInt3(Vec3<int>{1, 2, 3});
    c.valueById(A_VERSION).setInt4(Vec4<int>{4, 5, 6, 2147483647});
    c.valueById(A_TIME).setFloat(0.1f);
    // The smallest positive denormal and the lowest finite float.
    c.valueById(A_SCALE).setFloat2(Vec2<float>{1.0e-45f, -3.4028235e38f});
    c.valueById(A_ROTATION).setFloat3(Vec3<float>{1234.5678f, nan, -0.0f});
    c.valueById(A_COLOR).setFloat4(Vec4<float>{1.0f / 3.0f, 2e10f, INFINITY, -INFINITY});
    c.valueById(A_TEXT).setString(" a \"quoted\" <tag> & 'apostrophe' ");
    c.valueById(A_FILENAME).setString("/tmp/x y/z.png");
    c.valueById(A_BUFFER).setByte(200);
    c.valueById(A_TRANSFORM).setMatrix(Matrix<float>{{{0.5f, 0, 0, 1e6f}, {0, 0.25f, 0, -7}, {0, 0, 1.5f, 0.3f}}});
    c.valueById(A_CAN_WRAP_X).setBoolArray(arrayOf<bool>({true, false, true}));
    c.valueById(A_POLY_VERTEX_INDICES).setIntArray(arrayOf<int>({0, -1, 1000000}));
    c.valueById(A_HAIR_UVS).setInt2Array(arrayOf<Vec2<int>>({{1, 2}, {3, 4}}));
    c.valueById(A_POLY_NORMAL_INDICES).setInt3Array(arrayOf<Vec3<int>>({{1, 2, 3}}));
    c.valueById(A_SUBD_CORNER_INDICES).setInt4Array(arrayOf<Vec4<int>>({{1, 2, 3, 4}, {5, 6, 7, 8}}));
    c.valueById(A_HAIR_THICKNESS).setFloatArray(arrayOf<float>({0.001f, 1e-30f}));
    c.valueById(A_UVWS).setFloat2Array(arrayOf<Vec2<float>>({{0.7f, 0.9f}}));
    c.valueById(A_VERTICES).setFloat3Array(arrayOf<Vec3<float>>({{1.1f, 2.2f, 3.3f}, {-4, 5e-5f, 6}}));
    c.valueById(A_NORMALS).setFloat4Array(arrayOf<Vec4<float>>({{0.1f, 0.2f, 0.3f, 0.4f}}));
    // The items need quotes for different reasons: a blank, an inner quote that has to be doubled,
    // and an empty item that would vanish without them.
    const char* names[] = {"plain", "two words", "quote\"inside", "&<>'", ""};
    c.valueById(A_MATERIAL_NAMES).setStringArray(copyStringArray(names, 5));
    const char* files[] = {"/a/b.obj"};
    c.valueById(A_RECENT_PROJECT_FILES).setStringArray(copyStringArray(files, 1));
    // Bytes that would break a scene text if written as characters.
    c.valueById(A_PACKAGE).setByteArray(arrayOf<unsigned char>({0, '<', '&', 10, 255, '"'}));
    c.valueById(A_TRANSFORMS).setMatrixArray(arrayOf<Matrix<float>>({Matrix<float>::identity(),
        Matrix<float>{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}}}));
}

void expectTextRoundTrip()
{
    AttributeContainer written(fromTextLayout());
    fillEveryType(written);
    AttributeContainer read(fromTextLayout());
    // Both containers share a layout, so index i means the same attribute in each.
    for (uint32_t i = 0; i < written.count(); ++i)
    {
        const std::string text = attributeText(written.at(i));
        setAttributeFromString(read, i, AT_UNKNOWN, throughXml(text).c_str());
        EXPECT_EQ(attributeText(read.at(i)), text) << "attribute " << i;
        const RawData a = written.at(i).getRawData(), b = read.at(i).getRawData();
        ASSERT_EQ(a.size, b.size) << "attribute " << i;
        // Scalars and string arrays offer no raw data, so they rest on the text comparison and the
        // checks after the loop.
        if (a.size > 0)
        {
            EXPECT_EQ(std::memcmp(a.data, b.data, a.size), 0) << "attribute " << i;
        }
    }
    // The 16 bytes are the four floats of the color; below, 12 bytes are the three of the
    // rotation. Comparing with == would not do there, since NaN differs from itself and -0 equals
    // 0.
    EXPECT_EQ(std::memcmp(&written.valueById(A_COLOR).storage, &read.valueById(A_COLOR).storage, 16), 0);
    EXPECT_EQ(std::memcmp(&written.valueById(A_ROTATION).storage, &read.valueById(A_ROTATION).storage, 12), 0)
        << "NaN and the sign of zero survive";
    EXPECT_STREQ(read.valueById(A_TEXT).getString(), " a \"quoted\" <tag> & 'apostrophe' ");
    const auto names = read.valueById(A_MATERIAL_NAMES).getStringArray();
    ASSERT_EQ(names->size(), 5u);
    EXPECT_STREQ((*names)[2], "quote\"inside");
    EXPECT_STREQ((*names)[4], "");
}

TEST(AttributeFromText, EveryTypeReadsBackWhatItWrote)
{
    expectTextRoundTrip();
}

TEST(AttributeFromText, EveryTypeReadsBackUnderACommaDecimalLocale)
{
    // Must come before the streams are made, because a stream takes the global locale when it is
    // constructed. The locale object owns the facet and deletes it.
    ScopedGlobalLocale comma(std::locale(std::locale::classic(), new CommaDecimalPunctuation));
    std::ostringstream probe;
    probe << 1234.5;
    ASSERT_EQ(probe.str(), "1.234,5") << "the locale is in effect for new streams";
    expectTextRoundTrip();
}

TEST(AttributeFromText, TextSyntaxEdgeCases)
{
    // The expected text is in the form attributeText gives, so string items appear in quotes, with
    // inner quotes doubled and escaped.
    const struct
    {
        AttributeId id;
        AttributeType type; // 0: the attribute's own
        const char* text;
        const char* expected; // text form after the read
    } cases[] = {
        {A_VALUE, AT_UNKNOWN, "0", "0"},
        {A_VALUE, AT_UNKNOWN, "false", "0"},
        {A_VALUE, AT_UNKNOWN, "no", "1"},
        {A_VALUE, AT_UNKNOWN, "FALSE", "1"},
        {A_VALUE, AT_UNKNOWN, "", "1"},
        {A_ROTATION, AT_UNKNOWN, "1 2", "1 2 0"},
        {A_ROTATION, AT_UNKNOWN, "1 x 3", "1 0 0"},
        {A_ROTATION, AT_UNKNOWN, "+1.5e1 -.5 7.", "15 -0.5 7"},
        {A_SIZE, AT_UNKNOWN, "12.5", "12"},
        {A_SIZE, AT_UNKNOWN, "99999999999", "2147483647"},
        {A_SIZE, AT_FLOAT, "-2.9", "-2"},
        {A_TYPE, AT_FLOAT2, "5.5 6.5", "5 6 0"},
        {A_POLY_VERTEX_INDICES, AT_UNKNOWN, "1 2 x 4", "1 2"},
        {A_POLY_VERTEX_INDICES, AT_UNKNOWN, "", ""},
        {A_POLY_VERTEX_INDICES, AT_UNKNOWN, " \t\n ", ""},
        {A_UVWS, AT_UNKNOWN, "1 2 3", "1 2"},
        {A_CAN_WRAP_X, AT_UNKNOWN, "0 yes false 1", "0 1 0 1"},
        {A_TEXT, AT_UNKNOWN, "  keep  blanks ", "  keep  blanks "},
        {A_MATERIAL_NAMES, AT_UNKNOWN, "a \"b c\" \"d\"\"e\"", "\"a\" \"b c\" \"d&quot;&quot;e\""},
        {A_MATERIAL_NAMES, AT_UNKNOWN, "x\"y \"open end", "\"x&quot;&quot;y\" \"open end\""},
        {A_PACKAGE, AT_UNKNOWN, "1 300 -4 x", "1 255 0"},
        {A_TRANSFORM, AT_UNKNOWN, "2 0 0 1", "2 0 0 1 0 0 0 0 0 0 0 0"},
        {A_UNKNOWN, AT_UNKNOWN, "5", ""},
    };
    for (const auto& c : cases)
    {
        // A new container for each case leaves unwritten components at their defaults: 5.5 6.5
        // read as AT_FLOAT2 into an int3 gives 5 6 0, where the 0 is the default.
        AttributeContainer container(fromTextLayout());
        const uint32_t index = fromTextLayout()->findIndex(c.id);
        setAttributeFromString(container, index, c.type, c.text);
        EXPECT_EQ(attributeText(container.at(index)), c.expected) << "'" << c.text << "'";
    }
}

TEST(AttributeFromText, DirtyMarksAndMissingIndices)
{
    NodesTestLog log;
    AttributeContainer container(fromTextLayout());
    // 999 lies beyond the layout, so the call must end in an error line and leave the container
    // unmarked.
    setAttributeFromString(container, 999, AT_UNKNOWN, "1");
    EXPECT_TRUE(NodesTestLog::contains("Tried to access attribute via invalid index 999"));
    EXPECT_FALSE(container.anyDirty);

    const uint32_t size = fromTextLayout()->findIndex(A_SIZE);
    setAttributeFromString(container, size, AT_UNKNOWN, "0");
    EXPECT_FALSE(container.anyDirty) << "the default written again is no change";
    setAttributeFromString(container, size, AT_UNKNOWN, "4");
    EXPECT_TRUE(container.anyDirty);
    EXPECT_TRUE(container.at(size).dirty);

    // Emptied so that the check below can match only a line logged from here on.
    NodesTestLog::clear();
    // Three floats go to an attribute with one int, and the store keeps only the first.
    setAttributeFromString(container, size, AT_FLOAT3, "1 2 3");
    EXPECT_EQ(container.at(size).getInt(), 1);
    // An int array is built from the text and then refused, since the attribute holds float3
    // elements.
    setAttributeFromString(container, fromTextLayout()->findIndex(A_VERTICES), AT_INT, "1 2 3");
    EXPECT_TRUE(NodesTestLog::contains("Trying to set array in attribute of wrong type"));
}

TEST(AttributeFromText, ReadersAndGrowth)
{
    DynArray<int> numbers;
    // Sixteen items fill the capacity exactly, so the next append has to grow it, from 16 to 32.
    for (int i = 0; i < 16; ++i)
        numbers.append(i);
    EXPECT_EQ(numbers.capacity, 16u);
    numbers.append(16);
    EXPECT_EQ(numbers.capacity, 32u);
    const auto array = numbers.release();
    ASSERT_EQ(array->size(), 17u);
    EXPECT_EQ((*array)[16], 16);
    // release() keeps the grown capacity instead of trimming it to the 17 items.
    EXPECT_EQ(array->capacity(), 32u);

    DynArray<Vec3<float>> vectors;
    const std::string text = "1 2 3 4 5 6 7";
    const char* pos = text.c_str();
    // Seven numbers make two elements; the 7 cannot complete a third and is dropped.
    readFloat3Items(pos, text.c_str() + text.size(), vectors);
    ASSERT_EQ(vectors.count, 2u);
    EXPECT_EQ(vectors[1], (Vec3<float>{4, 5, 6}));

    // Not initialized, so the zero expected in m[11] has to come from readMatrix.
    float m[12];
    const std::string matrix = "1 2 3";
    pos = matrix.c_str();
    readMatrix(pos, matrix.c_str() + matrix.size(), m);
    EXPECT_EQ(m[2], 3.0f);
    EXPECT_EQ(m[11], 0.0f);

    const std::string words = "  0 ";
    pos = words.c_str();
    // This read moves pos past the 0, so the next one finds only the trailing blank.
    EXPECT_FALSE(readBoolWord(pos, words.c_str() + words.size()));
    EXPECT_TRUE(readBoolWord(pos, words.c_str() + words.size())) << "no word left is true";

    DynArray<Matrix<float>> huge;
    // Only the number is set, with no storage behind it, so the limit is tested without allocating
    // that much memory.
    huge.capacity = DynArray<Matrix<float>>::limit;
    EXPECT_THROW(huge.grow(huge.capacity + 1), std::bad_alloc);
    // Puts the empty state back before the destructor runs.
    huge.capacity = 0;
}
} // namespace attributeFromTextTest
