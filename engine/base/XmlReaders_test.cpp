/*
 * Checks the XML readers against small documents parsed in memory. The scalar table puts each text
 * in both an element and an attribute, so one row of expected values covers both families of
 * readers. Further tests cover absent input, vectors that break off part way, and parsing while
 * the process uses a decimal comma.
 */
#include "base/XmlReaders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <tinyxml2.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "support/CommaDecimalLocale.h"

namespace {

// Owns the parsed tree, so element pointers taken from root are valid only while this object
// lives. A parse failure is reported with the XML but does not stop the constructor. The document
// member cannot be copied, so elementWithText relies on its result being constructed in place.
struct XmlDoc
{
    tinyxml2::XMLDocument doc;
    explicit XmlDoc(const std::string& xml) { EXPECT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml; }
    const tinyxml2::XMLElement* root() const { return doc.RootElement(); }
};

// The text is inserted unescaped, so a case must not contain a quote, '<' or '&'.
XmlDoc elementWithText(const char* text) { return XmlDoc(std::string("<v a=\"") + text + "\">" + text + "</v>"); }

} // namespace

TEST(XmlReaders, ScalarReadersOfElementTextAndAttributes)
{
    struct Case
    {
        const char* text;
        bool boolean;
        int integer;
        int16_t shortValue;
        uint16_t ushortValue;
        float floating;
    };
    // The integer and float columns can differ for one text: in "2.75e1" the integer reading stops
    // at the point and gives 2, while the float reading takes the exponent and gives 27.5.
    const Case cases[] = {
        {"true", true, 0, 0, 0, 0.0f},
        {"True", false, 0, 0, 0, 0.0f},
        {"1", false, 1, 1, 1, 1.0f},
        {"  -42abc", false, -42, -42, uint16_t(-42), -42.0f},
        {"+7", false, 7, 7, 7, 7.0f},
        {"70000", false, 70000, 4464, 4464, 70000.0f},
        {"2.75e1", false, 2, 2, 2, 27.5f},
        {"0.1", false, 0, 0, 0, 0.1f},
        {"x1", false, 0, 0, 0, 0.0f},
        {"99999999999", false, INT32_MAX, int16_t(INT32_MAX), uint16_t(INT32_MAX), 99999999999.0f},
        {"-99999999999", false, INT32_MIN, int16_t(INT32_MIN), uint16_t(INT32_MIN), -99999999999.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto xml = elementWithText(c.text);
        const auto* e = xml.root();
        EXPECT_EQ(xmlElementBool(e), c.boolean);
        EXPECT_EQ(xmlAttributeBool(e, "a"), c.boolean);
        EXPECT_EQ(xmlElementText(e), c.text);
        EXPECT_EQ(xmlAttributeText(e, "a"), c.text);
        EXPECT_EQ(xmlElementInt(e), c.integer);
        EXPECT_EQ(xmlAttributeInt(e, "a"), c.integer);
        EXPECT_EQ(xmlElementShort(e), c.shortValue);
        EXPECT_EQ(xmlAttributeShort(e, "a"), c.shortValue);
        EXPECT_EQ(xmlElementUShort(e), c.ushortValue);
        EXPECT_EQ(xmlAttributeUShort(e, "a"), c.ushortValue);
        EXPECT_EQ(xmlElementFloat(e), c.floating);
        EXPECT_EQ(xmlAttributeFloat(e, "a"), c.floating);
    }
}

TEST(XmlReaders, MissingTextOrAttributeReadsAsNothing)
{
    const XmlDoc xml("<v><child>5</child></v>"); // first child is an element, not text
    // The cast gives both list entries the same pointer type, which the deduction of the braced
    // list needs. The second pass checks a null element.
    for (const auto* e : {xml.root(), static_cast<const tinyxml2::XMLElement*>(nullptr)})
    {
        EXPECT_FALSE(xmlElementBool(e));
        EXPECT_EQ(xmlElementText(e), "");
        EXPECT_EQ(xmlElementInt(e), 0);
        EXPECT_EQ(xmlElementFloat(e), 0.0f);
        EXPECT_EQ(xmlAttributeText(e, "missing"), "");
        EXPECT_EQ(xmlAttributeInt(e, "missing"), 0);
        // A null name must be caught before the attribute lookup, for a real element as well as a
        // null one.
        EXPECT_FALSE(xmlAttributeBool(e, nullptr));
    }
}

TEST(XmlReaders, VectorReadersStopAtTheFirstBadNumber)
{
    struct Case
    {
        const char* xml;
        float floats[4];
        int ints[3];
    };
    // The same text can break off at different places: in " 1.5\t-2 3e1 4 5" the int reader takes
    // 1 and then fails on ".5", leaving zeros, while the float reader takes four numbers and
    // ignores the fifth.
    const Case cases[] = {
        {"<v>1 2</v>", {1, 2, 0, 0}, {1, 2, 0}},
        {"<v> 1.5\t-2 3e1 4 5</v>", {1.5f, -2, 30, 4}, {1, 0, 0}},
        {"<v>1 x 3 4</v>", {1, 0, 0, 0}, {1, 0, 0}},
        {"<v/>", {0, 0, 0, 0}, {0, 0, 0}},
        {"<v>7 99999999999 8</v>", {7, 99999999999.0f, 8, 0}, {7, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const XmlDoc xml(c.xml);
        // The outputs start at 9 so that an expected 0 proves the reader wrote it.
        float f[4] = {9, 9, 9, 9};
        int i[3] = {9, 9, 9};
        unsigned u[2] = {9, 9};
        EXPECT_TRUE(xmlElementFloat4(xml.root(), f[0], f[1], f[2], f[3]));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f[k], c.floats[k]) << k;
        EXPECT_TRUE(xmlElementFloat3(xml.root(), f[0], f[1], f[2]));
        EXPECT_EQ(f[2], c.floats[2]);
        EXPECT_TRUE(xmlElementFloat2(xml.root(), f[0], f[1]));
        EXPECT_EQ(f[1], c.floats[1]);
        EXPECT_TRUE(xmlElementInt3(xml.root(), i[0], i[1], i[2]));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(i[k], c.ints[k]) << k;
        EXPECT_TRUE(xmlElementInt2(xml.root(), i[0], i[1]));
        EXPECT_EQ(i[1], c.ints[1]);
        EXPECT_TRUE(xmlElementUInt2(xml.root(), u[0], u[1]));
        EXPECT_EQ(u[0], unsigned(c.ints[0]));
    }
}

TEST(XmlReaders, NumbersReadTheSameUnderACommaDecimalLocale)
{
    testLocale::CommaDecimalLocale locale;
    // Without a decimal comma in force the checks below would pass for locale-dependent parsing
    // too, so the test is skipped instead.
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma can be set up here";
    const XmlDoc xml("<v a=\"2.5\">0.1 2.5</v>");
    EXPECT_EQ(xmlAttributeFloat(xml.root(), "a"), 2.5f);
    // Under a decimal comma a locale-dependent read of "0.1 2.5" would take 0, then fail on ".1"
    // and leave y at 0.
    float x = 0, y = 0;
    xmlElementFloat2(xml.root(), x, y);
    EXPECT_EQ(x, 0.1f);
    EXPECT_EQ(y, 2.5f);
    EXPECT_EQ(xmlTextToFloat("1,5"), 1.0f); // a comma is not a decimal separator here
}
