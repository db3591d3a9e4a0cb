/*
 * Checks what a value stores, reads back and marks when content of one type meets an attribute of
 * another. Most of the conversion rules are rows of a table: a value is built from the row's info,
 * written once, then compared through its text form and its dirty mark. The later tests cover
 * reads across types, the defaults filled in by the construction forms, reset and assign, and the
 * ownership of matrices. Values keep a pointer to their info, so each info here is declared before
 * the values built on it.
 */
#include "nodes/AttributeInfo.h"

#include <functional>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "nodes/AttributeValue.h"
#include "nodes/NodesTestSupport.h"

namespace
{
// NaN compares unequal to itself, so results that hold it are checked through their text, and a
// stored NaN counts as changed when it is compared with another.
const float attributeInfoTestNaN = std::numeric_limits<float>::quiet_NaN();

// One write to a fresh value. The default in the info is the content before the write, so it
// decides whether the write is a change.
struct WriteCase
{
    // Printed with a failed check, as the loop gives no other hint of the row.
    const char* what;
    AttributeInfo info;
    // Gets a value that is not dirty and has its animated mark set.
    std::function<void(AttributeValue&)> write;
    const char* text;  // the stored content, as its text form
    // The expected mark after the write. Where true, the animated mark is checked as well.
    bool dirty;
};

// A write converts to the stored type first and compares afterwards. Writing 9 to a true bool
// stores the same truth and leaves the value not dirty, though 9 and 1 are different ints.
TEST(AttributeInfo, WritesConvertBetweenTypesAndMarkOnlyChanges)
{
    using namespace Zizuza;
    // Numeric vector writes reach the components both sides have: int2 (5, 6) over (1, 2, 3) gives
    // 5 6 3. Floats outside the int range end at its limits, and NaN becomes the lowest int. The
    // change test of a vector write covers the whole stored vector, so writing (1, 2) over (1, 2,
    // 3, NaN) is a change, since the untouched NaN differs from itself. A scalar write tests the
    // first component alone, so 1 over (1, NaN) is none.
    const WriteCase cases[] = {
        {"int written as int2 keeps the first", AttributeInfo::makeInt(A_VALUE, "", 0),
         [](AttributeValue& v) { v.setInt2(Vec2<int>{7, 9}); }, "7", true},
        {"partial int3 write keeps the rest", AttributeInfo::makeInt3(A_VALUE, "", Vec3<int>{1, 2, 3}),
         [](AttributeValue& v) { v.setInt2(Vec2<int>{5, 6}); }, "5 6 3", true},
        {"float to int truncates", AttributeInfo::makeInt(A_VALUE, "", 0),
         [](AttributeValue& v) { v.setFloat(2.9f); }, "2", true},
        {"negative float to int truncates toward zero", AttributeInfo::makeInt(A_VALUE, "", 0),
         [](AttributeValue& v) { v.setFloat(-2.9f); }, "-2", true},
        {"NaN to int gives the lowest int", AttributeInfo::makeInt(A_VALUE, "", 4),
         [](AttributeValue& v) { v.setFloat(attributeInfoTestNaN); }, "-2147483648", true},
        {"NaN in a vector write to int2", AttributeInfo::makeInt2(A_VALUE, "", Vec2<int>{1, 2}),
         [](AttributeValue& v) { v.setFloat2(Vec2<float>{3.5f, attributeInfoTestNaN}); }, "3 -2147483648", true},
        {"huge negative float to int saturates", AttributeInfo::makeInt(A_VALUE, "", 0),
         [](AttributeValue& v) { v.setFloat(-1e20f); }, "-2147483648", true},
        {"huge float to int saturates", AttributeInfo::makeInt(A_VALUE, "", 0),
         [](AttributeValue& v) { v.setFloat3(Vec3<float>{1e20f, 0, 0}); }, "2147483647", true},
        {"int to bool is its truth", AttributeInfo::makeBool(A_VALUE, "", false),
         [](AttributeValue& v) { v.setInt(5); }, "1", true},
        {"zero float to bool is false", AttributeInfo::makeBool(A_VALUE, "", true),
         [](AttributeValue& v) { v.setFloat(0.0f); }, "0", true},
        {"NaN to bool is true", AttributeInfo::makeBool(A_VALUE, "", false),
         [](AttributeValue& v) { v.setFloat(attributeInfoTestNaN); }, "1", true},
        {"same truth is no change", AttributeInfo::makeBool(A_VALUE, "", true),
         [](AttributeValue& v) { v.setInt(9); }, "1", false},
        {"same int is no change", AttributeInfo::makeInt(A_VALUE, "", 3),
         [](AttributeValue& v) { v.setInt(3); }, "3", false},
        {"byte into int", AttributeInfo::makeInt(A_VALUE, "", 0),
         [](AttributeValue& v) { v.setByte(255); }, "255", true},
        {"bool into float", AttributeInfo::makeFloat(A_VALUE, "", 0.0f),
         [](AttributeValue& v) { v.setBool(true); }, "1", true},
        {"int2 into float3", AttributeInfo::makeFloat3(A_VALUE, "", Vec3<float>{0, 0, 9}),
         [](AttributeValue& v) { v.setInt2(Vec2<int>{1, -2}); }, "1 -2 9", true},
        {"float3 text form", AttributeInfo::makeFloat3(A_VALUE, "", Vec3<float>{0, 0, 0}),
         [](AttributeValue& v) { v.setFloat3(Vec3<float>{1, 0.5f, 2}); }, "1 0.5 2", true},
        {"NaN written twice is a change each time", AttributeInfo::makeFloat(A_VALUE, "", attributeInfoTestNaN),
         [](AttributeValue& v) { v.setFloat(attributeInfoTestNaN); }, "nan", true},
        {"vector write sees a NaN it leaves", AttributeInfo::makeFloat4(A_VALUE, "", Vec4<float>{1, 2, 3, attributeInfoTestNaN}),
         [](AttributeValue& v) { v.setFloat2(Vec2<float>{1, 2}); }, "1 2 3 nan", true},
        {"scalar write compares its own component", AttributeInfo::makeFloat2(A_VALUE, "", Vec2<float>{1, attributeInfoTestNaN}),
         [](AttributeValue& v) { v.setFloat(1.0f); }, "1 nan", false},
        {"matrix ignores int writes", AttributeInfo(A_TRANSFORM, AT_MATRIX, false, ""),
         [](AttributeValue& v) { v.setInt(4); }, "1 0 0 0 0 1 0 0 0 0 1 0", false},
        {"matrix reset to identity is no change", AttributeInfo(A_TRANSFORM, AT_MATRIX, false, ""),
         [](AttributeValue& v) { v.reset(); }, "1 0 0 0 0 1 0 0 0 0 1 0", false},
        {"matrix write", AttributeInfo(A_TRANSFORM, AT_MATRIX, false, ""),
         [](AttributeValue& v) { v.setMatrix(Matrix<float>{{{1, 0, 0, 5}, {0, 2, 0, 6}, {0, 0, 3, 7}}}); },
         "1 0 0 5 0 2 0 6 0 0 3 7", true},
        {"int ignores matrix and text writes", AttributeInfo::makeInt(A_VALUE, "", 1),
         [](AttributeValue& v) { v.setMatrix(Matrix<float>::identity()); v.setString("5"); }, "1", false},
        {"text is escaped", AttributeInfo::makeString(A_TEXT, "", ""),
         [](AttributeValue& v) { v.setString("a\"b&<c>'"); }, "a&quot;b&amp;&lt;c&gt;&apos;", true},
        {"text ignores numbers", AttributeInfo::makeString(A_TEXT, "", "x"),
         [](AttributeValue& v) { v.setInt(3); v.setFloat(1.0f); }, "x", false},
        {"same text is no change", AttributeInfo::makeString(A_TEXT, "", "abc"),
         [](AttributeValue& v) { v.setString("abc"); }, "abc", false},
        {"null text empties", AttributeInfo::makeString(A_TEXT, "", "abc"),
         [](AttributeValue& v) { v.setString(nullptr); }, "", true},
        {"null text on empty text is no change", AttributeInfo::makeFilename(A_FILENAME, "", A_PACKAGE),
         [](AttributeValue& v) { v.setString(nullptr); }, "", false},
        {"a size beyond the terminator is cut to the text", AttributeInfo::makeString(A_TEXT, "", ""),
         [](AttributeValue& v) { v.info->ops->setStringOp(v, "ab", 1000); }, "ab", true},
        {"a suffix of its own text", AttributeInfo::makeString(A_TEXT, "", "abcdef"),
         [](AttributeValue& v) { v.setString(v.getString() + 2); }, "cdef", true},
        {"a prefix of its own text", AttributeInfo::makeString(A_TEXT, "", "abcdef"),
         [](AttributeValue& v) { v.info->ops->setStringOp(v, v.getString(), 3); }, "ab", true},
        {"its own text", AttributeInfo::makeString(A_TEXT, "", "abcdef"),
         [](AttributeValue& v) { v.setString(v.getString()); }, "abcdef", false},
        {"unknown type ignores everything", AttributeInfo(A_UNKNOWN, AT_UNKNOWN, false, ""),
         [](AttributeValue& v) { v.setInt(1); v.setString("x"); v.reset(); }, "", false},
        {"arrays ignore scalar writes", AttributeInfo(A_VERTICES, AT_FLOAT3, true, ""),
         [](AttributeValue& v) { v.setFloat3(Vec3<float>{1, 2, 3}); }, "", false},
    };
    // The rows are held by reference, since the value points at the info inside its row.
    for (const WriteCase& c : cases)
    {
        // Construction stores the default and ends with a clean mark, so a dirty mark seen below
        // comes from the write alone.
        AttributeValue value(&c.info);
        // Set by hand, with no animator, to make the clearing of the mark visible.
        value.animated = true;
        // Some rows pass text from the value's own buffer. For these the op has to read its source
        // before it lets go of the old buffer: "abcdef" written from offset 2 must give "cdef".
        c.write(value);
        // The text form shows the whole stored content, so components a write should leave alone
        // are checked too.
        EXPECT_EQ(attributeText(value), c.text) << c.what;
        EXPECT_EQ(value.dirty, c.dirty) << c.what;
        // Rows without a change make no demand on the animated mark.
        if (c.dirty)
        {
            EXPECT_FALSE(value.animated) << c.what << ": a write that stores clears the animated mark";
        }
    }
}

// Reads never fail: components the stored type lacks come back as zero, and types that do not
// convert give zero, empty text or the identity matrix.
TEST(AttributeInfo, ReadsConvertBetweenTypes)
{
    using namespace Zizuza;
    // The defaults serve as the content, as nothing is written in this test.
    const AttributeInfo intInfo = AttributeInfo::makeInt(A_VALUE, "", 7);
    const AttributeInfo floatInfo = AttributeInfo::makeFloat2(A_VALUE, "", Vec2<float>{257.9f, -1.5f});
    const AttributeInfo nanInfo = AttributeInfo::makeFloat(A_VALUE, "", attributeInfoTestNaN);
    const AttributeInfo textInfo = AttributeInfo::makeString(A_TEXT, "", "abc");
    const AttributeInfo emptyTextInfo = AttributeInfo::makeString(A_TEXT, "", "");
    // An array info without content: its storage stays null.
    const AttributeInfo arrayInfo(A_VERTICES, AT_INT, true, "");
    const AttributeValue intValue(&intInfo), floatValue(&floatInfo), nanValue(&nanInfo), textValue(&textInfo),
        emptyText(&emptyTextInfo), arrayValue(&arrayInfo);

    // One stored int fills the first component and the rest are zero.
    EXPECT_EQ(intValue.getInt2(), (Vec2<int>{7, 0}));
    EXPECT_EQ(intValue.getFloat4(), (Vec4<float>{7, 0, 0, 0}));
    // A number does not convert to a matrix, so the identity is returned and not a scaled matrix.
    EXPECT_EQ(intValue.getMatrix(), Matrix<float>::identity());
    EXPECT_STREQ(intValue.getString(), "");
    // Both components are cut toward zero: 257.9 gives 257 and -1.5 gives -1, where rounding down
    // would give -2.
    EXPECT_EQ(floatValue.getInt2(), (Vec2<int>{257, -1}));
    // 257 is 0x101, whose low byte is 1. The byte read wraps and does not stop at 255.
    EXPECT_EQ(floatValue.getByte(), 1) << "low 8 bits of the truncated value";
    // Truth means unequal to zero, which holds for NaN.
    EXPECT_TRUE(nanValue.getBool());
    EXPECT_EQ(nanValue.getInt(), INT32_MIN);

    const char* text = nullptr;
    // Starts at a length no text here has, so a call that left it unset would fail the check
    // below.
    size_t length = 99;
    textInfo.ops->getStringOp(textValue, text, length);
    EXPECT_STREQ(text, "abc");
    // The length read leaves out the terminator, while the size given to setStringOp counts it:
    // size 3 there stores two characters.
    EXPECT_EQ(length, 3u);
    emptyTextInfo.ops->getStringOp(emptyText, text, length);
    // Empty text reads as an empty string, not as null.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0u);
    // Text is not parsed or tested for being empty: "abc" reads as false and as zeros.
    EXPECT_FALSE(textValue.getBool());
    EXPECT_EQ(textValue.getFloat3(), (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(arrayValue.getInt(), 0);
    EXPECT_EQ(arrayValue.getMatrix(), Matrix<float>::identity());
    // Raw data of an array without content has a null pointer.
    EXPECT_EQ(arrayValue.getRawData().data, nullptr);
}

// Fields a form does not take must have fixed values, as code that reads an info cannot tell which
// form made it.
TEST(AttributeInfo, ConstructionFormsFillDefaultsAndClientFields)
{
    using namespace Zizuza;
    // The last two arguments are the version range, from 5 up to but not including 10.
    const AttributeInfo info = AttributeInfo::makeInt3(A_SIZE, "size", Vec3<int>{1, 2, 3}, 5, 10);
    EXPECT_EQ(info.type, AT_INT3);
    EXPECT_FALSE(info.isArray);
    // Three ints are given, and the unused fourth must be zero.
    EXPECT_EQ(info.defaultInts[3], 0);
    EXPECT_EQ(info.defaultFloats[0], 0.0f);
    // An info without text has an empty default string, so it can be read without a null check.
    EXPECT_STREQ(info.defaultString, "");
    EXPECT_TRUE(info.existsInVersion(5));
    // The end version is the first one without the attribute.
    EXPECT_FALSE(info.existsInVersion(10));

    const AttributeInfo file = AttributeInfo::makeFilename(A_FILENAME, "", A_PACKAGE);
    // The file names its package here. The link back from the package is made by the info set, so
    // it is still unknown.
    EXPECT_EQ(file.packageAttributeId, A_PACKAGE);
    EXPECT_EQ(file.fileAttributeId, A_UNKNOWN);
    // Without a range the end is the highest 32-bit number.
    EXPECT_EQ(file.endVersion, 0xFFFFFFFFu);
    // Clients read the leading fields through the exported record at the same address.
    EXPECT_EQ(static_cast<const void*>(static_cast<const ApiAttributeInfo*>(&file)), static_cast<const void*>(&file));
}

// Reset and assign replace both components at once and mark the value dirty when that changes it.
TEST(AttributeInfo, ResetAndAssignCopyWholeStorage)
{
    using namespace Zizuza;
    const AttributeInfo info = AttributeInfo::makeFloat2(A_VALUE, "", Vec2<float>{1, 2});
    AttributeValue a(&info), b(&info);
    a.setFloat2(Vec2<float>{5, 6});
    // Cleared so that the mark checked below can come from the reset alone.
    a.dirty = false;
    a.reset();
    EXPECT_EQ(a.getFloat2(), (Vec2<float>{1, 2}));
    EXPECT_TRUE(a.dirty);

    b.setFloat2(Vec2<float>{8, 9});
    // Cleared again for the assign, as the reset has set it.
    a.dirty = false;
    a.assign(b);
    EXPECT_EQ(a.getFloat2(), (Vec2<float>{8, 9}));
    EXPECT_TRUE(a.dirty);

    // Same size and id as the float2, but another type: copying the storage would read float bits
    // as ints.
    const AttributeInfo other = AttributeInfo::makeInt2(A_VALUE, "", Vec2<int>{0, 0});
    AttributeValue c(&other);
    c.assign(b);
    EXPECT_EQ(c.getInt2(), (Vec2<int>{0, 0})) << "assign copies only between equal types";
}
} // namespace

// A matrix lives outside the value: copies and assignments own their own, and a value written
// back to the identity reads as one.
TEST(AttributeInfo, MatrixValuesOwnTheirMatrix)
{
    using namespace Zizuza;
    const AttributeInfo info(A_TRANSFORM, AT_MATRIX, false, "");
    // Differs from the identity in the diagonal and in the last column.
    const Matrix<float> moved{{{1, 0, 0, 5}, {0, 2, 0, 6}, {0, 0, 3, 7}}};
    AttributeValue original(&info);
    original.setMatrix(moved);
    AttributeValue copy(original);
    // Written after copying: with a shared matrix this would also change the original.
    copy.setMatrix(Matrix<float>{{{1, 0, 0, 9}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
    EXPECT_EQ(original.getMatrix(), moved);
    AttributeValue assigned(&info);
    assigned.assign(original);
    // Resetting the source after the assign shows that the assigned value does not lean on the
    // source's matrix.
    original.reset();
    EXPECT_EQ(original.getMatrix(), Matrix<float>::identity());
    EXPECT_EQ(assigned.getMatrix(), moved);
    // The last entry of the first row, the 9 written to the copy.
    EXPECT_EQ(copy.getMatrix().m[0].w, 9.0f);
    // Copies a value that held a matrix and was reset, which must also read as the identity.
    const AttributeValue identityCopy(original);
    EXPECT_EQ(identityCopy.getMatrix(), Matrix<float>::identity());
}
