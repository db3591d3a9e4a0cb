/*
 * Computes the direction to the sun and declares the node type that offers it. On evaluation the
 * node gathers its six input pins into a SunPosition, passes it to sunDirection and stores the
 * result in A_VALUE. The calculation goes from day and clock time to solar time, then to elevation
 * and azimuth, and last to a vector.
 */
#include "nodetypes/SunDirectionNode.h"

#include <algorithm>
#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/RotationOrder.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace sunDirectionNodeDetail
{

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double fourPi = 12.566370614359172;
constexpr double halfPi = 1.5707963267948966;
// Days of a year without a leap day that lie before each month; March, at index 2, has 31 + 28 =
// 59.
const int32_t daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

FloatRangeInfo scalar(float value, float minimum, float maximum)
{
    return FloatRangeInfo().setScalar(0, value, minimum, maximum, minimum, maximum, 0.001f);
}

IntRangeInfo integer(int32_t value, int32_t minimum, int32_t maximum)
{
    return IntRangeInfo().setScalar(value, minimum, maximum, 0, minimum, maximum);
}

const NodePinInfo pins[] = {
    NodePinInfo::makeFloatPin(P_LATITUDE, "Latitude", "Latitude of the location", NT_FLOAT,
                              scalar(-37.043659f, -90.0f, 90.0f)),
    NodePinInfo::makeFloatPin(P_LONGITUDE, "Longitude", "Longitude of the location", NT_FLOAT,
                              scalar(174.50917f, -180.0f, 180.0f)),
    NodePinInfo::makeIntPin(P_MONTH, "Month", "Month of the time the sun direction should be calculated for", NT_INT,
                            integer(3, 1, 12)),
    NodePinInfo::makeIntPin(P_DAY, "Day", "Day of the month of the time the sun direction should be calculated for",
                            NT_INT, integer(1, 1, 31)),
    NodePinInfo::makeFloatPin(P_HOUR, "Local time", "The local time as hours since 0:00", NT_FLOAT,
                              scalar(10.0f, 0.0f, 24.0f)),
    NodePinInfo::makeIntPin(P_GMT_OFFSET, "GMT offset", "The time zone as offset to GMT", NT_INT,
                            integer(12, -12, 12)),
};

// The default is the direction that the default pins above produce, so a change to those pins
// calls for a new value here.
const AttributeInfo attributes[] = {
    AttributeInfo::makeFloat3(A_VALUE, "The direction calculated from the input pins of the node (normalized).",
                              {0.6177501f, 0.7034097f, -0.3515674f}),
};

const NodeInfo info(NT_SUN_DIRECTION, PT_FLOAT, "|Values|Sun direction", "Sun direction", 26,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<SunDirectionNode>, pins, uint32_t(std::size(pins)),
                    attributes, uint32_t(std::size(attributes)));

} // namespace sunDirectionNodeDetail

// 1 March gives 59 + 1 = 60. The month is held to 1..12 to keep the index inside the table, so 0
// counts as January and 13 as December; the day is not limited.
int32_t sunDayOfYear(int32_t month, int32_t day)
{
    return day + sunDirectionNodeDetail::daysBeforeMonth[std::min(12, std::max(1, month)) - 1];
}

// The precision of each step (single or double) is part of the result: the default direction
// and stored scenes were computed so.
Zizuza::Vec3<float> sunDirection(const SunPosition& where)
{
    using namespace sunDirectionNodeDetail;
    const double n = sunDayOfYear(where.month, where.day);
    // May fall below 0 or above 24, as with 10 - 12 = -2 for the defaults. It needs no wrapping,
    // since the hour angle enters only through sine and cosine; the day number stays that of the
    // local date.
    const float utcHour = where.localHour - float(where.gmtOffset);
    const float latitude = where.latitude * degreesToRadians;
    // The equation of time, in hours.
    const double correction = 0.129 * std::sin(twoPi * (n - 8.0) / -355.0) + 0.17 * std::sin(fourPi * (n - 80.0) / 373.0);
    // The earth turns 15 degrees an hour, so longitude / 15 is the place's lead over UTC in hours.
    // The defaults give about 11.63 - 0.21 - 2 = 9.43.
    const float solarTime = float(double(where.longitude / 15.0f) + (correction + double(utcHour)));
    // Counted from midnight, so solar noon is 180 degrees. This is why the cosine term in the
    // elevation is subtracted: at noon the cosine is -1 and the sun stands highest.
    const float hourAngle = solarTime * degreesToRadians * 15.0f;
    // The tilt of the sun against the equator in radians, zero on day 81 and at most 0.4093, about
    // 23.5 degrees.
    const float declination = float(0.4093 * std::sin(twoPi * (n - 81.0) / 368.0));

    const double phi = latitude, delta = declination, omega = hourAngle;
    const float elevation = float(
        std::asin(std::sin(phi) * std::sin(delta) - std::cos(phi) * std::cos(delta) * std::cos(omega)));
    const float azimuth = float(std::atan2(-std::cos(delta) * std::sin(omega),
                                           std::sin(phi) * std::cos(delta) * std::cos(omega) +
                                               std::cos(phi) * std::sin(delta)));
    // The half turn makes the angle count from south through east, to fit the axes: 0 gives +z and
    // a quarter turn gives +x.
    const float turnedAzimuth = float(double(azimuth) + pi);
    const float zenith = float(halfPi - double(elevation));

    const double a = turnedAzimuth, theta = zenith;
    const Zizuza::Vec3<float> v = {float(std::sin(a) * std::sin(theta)), float(std::cos(theta)),
                                   float(std::cos(a) * std::sin(theta))};
    // The components were rounded to float one by one, so the vector is scaled to unit length once
    // more.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

bool SunDirectionNode::onEvaluate()
{
    const SunPosition where = {pin(P_LATITUDE).readFloat(), pin(P_LONGITUDE).readFloat(), pin(P_MONTH).readInt(),
                               pin(P_DAY).readInt(),        pin(P_HOUR).readFloat(),      pin(P_GMT_OFFSET).readInt()};
    const Zizuza::Vec3<float> direction = sunDirection(where);
    // Read values that are not numbers leave the last direction in place.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z))
        return true;
    // The value is set first and then noted as written, the same order setTextAttribute uses.
    AttributeValue& value = attributes().valueById(A_VALUE);
    value.setFloat3(direction);
    attributes().noteWrite(value);
    return true;
}
