/*
 * Tests the sun calculation by itself and then inside a daylight environment. The plain tests
 * change one field of defaultPosition at a time or compare with reference directions; the live
 * test changes a pin of the sun node and reads the result through the daylight's pin.
 */
#include "nodetypes/SunDirectionNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/LiveGraphTestSupport.h"

namespace sunDirectionNodeTest
{

using Vec3 = Zizuza::Vec3<float>;

// The same values as the defaults of the node's pins, so the live test can compare the node with a
// direct call.
const SunPosition defaultPosition = {-37.043659f, 174.50917f, 3, 1, 10.0f, 12};

double angleBetweenDegrees(const Vec3& a, const Vec3& b)
{
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN, so it is clamped first.
    return std::acos(std::max(-1.0, std::min(1.0, dot))) * 180.0 / 3.14159265358979323846;
}

// The tolerance is far tighter than the one degree allowed against the ephemeris: this test holds
// the rounding of the steps in place, not just the astronomy.
TEST(SunDirection, DefaultPlaceAndTimeGiveTheDefaultDirection)
{
    const Vec3 direction = sunDirection(defaultPosition);
    EXPECT_NEAR(direction.x, 0.6177501f, 1e-6f);
    EXPECT_NEAR(direction.y, 0.7034097f, 1e-6f);
    EXPECT_NEAR(direction.z, -0.3515674f, 1e-6f);
}

TEST(SunDirection, DayOfYearLeavesLeapDaysOut)
{
    struct Case
    {
        int32_t month, day, dayOfYear;
    };
    // 31 February is 31 + 31 = 62 and 3 March is 59 + 3 = 62, so both dates name the same day.
    const Case cases[] = {{1, 1, 1}, {3, 1, 60}, {12, 31, 365}, {2, 31, 62}, {3, 3, 62}, {7, 4, 185}};
    for (const Case& c : cases)
        EXPECT_EQ(sunDayOfYear(c.month, c.day), c.dayOfYear) << c.month << "/" << c.day;
    SunPosition february = defaultPosition;
    february.month = 2;
    february.day = 31;
    SunPosition march = defaultPosition;
    march.day = 3;
    // Exact equality is right here, as the date enters the calculation only through the day
    // number.
    EXPECT_EQ(sunDirection(february), sunDirection(march));
}

// Only the difference of hour and offset is used: 10 - 13 and 9 - 12 are both -3, which float
// holds exactly, so the directions match bit for bit.
TEST(SunDirection, LaterTimeZoneIsAnEarlierLocalTime)
{
    SunPosition shiftedZone = defaultPosition;
    shiftedZone.gmtOffset += 1;
    SunPosition earlier = defaultPosition;
    earlier.localHour -= 1.0f;
    EXPECT_EQ(sunDirection(shiftedZone), sunDirection(earlier));
}

// Reference directions from an independent solar ephemeris: python3-ephem 4.1 (`ephem.Sun` seen
// from an `ephem.Observer` at the place, elevation 0, pressure 0 so without refraction, at the
// local time minus the GMT offset in the year 2015), its azimuth A (from north through east) and
// altitude h turned into this system's axes as (sin A cos h, sin h, -cos A cos h): x east, y up,
// z south.
TEST(SunDirection, AgreesWithAnEphemerisWithinADegree)
{
    struct Case
    {
        const char* place;
        SunPosition where;
        Vec3 ephemeris;
    };
    // The places lie on both hemispheres and on both sides of Greenwich, which would expose a
    // wrong sign. In the Tromso case the sun is still up at 23:00 and stands in the north, so y is
    // slightly positive and z near -1.
    const Case cases[] = {
        {"default", defaultPosition, {0.618268f, 0.699841f, -0.357727f}},
        {"London, midsummer noon", {51.5074f, -0.1278f, 6, 21, 12.0f, 0}, {0.008938f, 0.882313f, 0.470579f}},
        {"Quito, equinox afternoon", {-0.1807f, -78.4678f, 9, 22, 15.0f, -5}, {-0.686544f, 0.727066f, -0.005789f}},
        {"Tokyo, winter morning", {35.6762f, 139.6503f, 12, 15, 8.5f, 9}, {0.666946f, 0.283441f, 0.689089f}},
        {"Tromso, midnight sun", {69.6492f, 18.9553f, 6, 21, 23.0f, 1}, {-0.182889f, 0.060155f, -0.981291f}},
        {"Cape Town, evening", {-33.9249f, 18.4241f, 1, 20, 18.25f, 2}, {-0.923250f, 0.334581f, 0.188853f}},
    };
    for (const Case& c : cases)
    {
        const Vec3 direction = sunDirection(c.where);
        EXPECT_NEAR(std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z), 1.0,
                    1e-6)
            << c.place;
        EXPECT_LT(angleBetweenDegrees(direction, c.ephemeris), 1.0) << c.place;
    }
}

// y is the sine of the elevation, so a negative value means that the sun has set. The direction is
// still computed then, not held at the horizon.
TEST(SunDirection, NightSunIsBelowTheHorizon)
{
    SunPosition midnight = defaultPosition;
    midnight.localHour = 0.0f;
    EXPECT_LT(sunDirection(midnight).y, 0.0f);
}

using SunDirectionNodeLive = liveGraphTest::LiveGraphTest;

TEST_F(SunDirectionNodeLive, DaylightReadsTheDirectionItsSunNodeComputes)
{
    Node* daylight = root->createNode(NT_ENV_DAYLIGHT, 0, "", false, true, {0, 0});
    ASSERT_NE(daylight, nullptr);
    // The test creates only the daylight environment; the sun node is the one its pin comes with.
    Node* sun = daylight->pin(P_SUN_DIR).inputNode();
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->type(), NT_SUN_DIRECTION);
    EXPECT_EQ(sun->name(), "Sun direction");
    EXPECT_EQ(daylight->pin(P_SUN_DIR).readFloat3(), (Vec3{0.6177501f, 0.7034097f, -0.3515674f}));

    sun->pin(P_HOUR).writeFloat(15.5f, 3);
    SunPosition afternoon = defaultPosition;
    afternoon.localHour = 15.5f;
    // No evaluation is called for in between: after the write to the hour, reading the daylight's
    // pin must already give the new direction, and so must the sun node's attribute.
    EXPECT_EQ(daylight->pin(P_SUN_DIR).readFloat3(), sunDirection(afternoon));
    EXPECT_EQ(sun->attributes().valueById(A_VALUE).getFloat3(), sunDirection(afternoon));
}

} // namespace sunDirectionNodeTest
