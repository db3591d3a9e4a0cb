#include "image/IesReader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/Log.h"

namespace iesDetail
{
constexpr size_t maxHeaderLine = 300;
constexpr size_t headerLimit = 4096;

// Leading digits only, as atoi reads them ("2.0" is 2), but out-of-range text saturates.
int32_t toInt(std::string_view token)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+')
        ++begin;
    long long value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range)
        return begin != end && *begin == '-' ? INT32_MIN : INT32_MAX;
    if (error != std::errc())
        return 0;
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// A decimal number in the C locale; text that is no number reads as 0, as atof reads it.
// False for a number beyond the float range, which no photometric quantity reaches.
bool toFloat(std::string_view token, float& value)
{
    value = 0.0f;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(value)))
        return false;
    if (error != std::errc())
        value = 0.0f;
    return true;
}

float wrapDegrees(float angle)
{
    float wrapped = std::fmod(angle, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    return wrapped >= 360.0f ? 0.0f : wrapped;
}
} // namespace iesDetail

// The text as header lines and then as a stream of number tokens, with the line each came from.
class IesReader::Tokens
{
public:
    Tokens(const char* bytes, size_t count) : text(bytes), size(count) {}

    size_t position() const { return pos; }
    bool atEnd() const { return pos >= size; }
    unsigned line() const { return lineNumber; }

    // One header line of at most 300 bytes (a longer one goes on as the next line); false at a
    // NUL byte.
    bool headerLine(std::string& out)
    {
        out.clear();
        lineNumber = nextLineNumber;
        while (pos < size && out.size() < iesDetail::maxHeaderLine)
        {
            const char c = text[pos];
            if (c == '\0')
                return false;
            ++pos;
            if (c == '\n')
            {
                ++nextLineNumber;
                break;
            }
            out.push_back(c);
        }
        if (!out.empty() && out.back() == '\r')
            out.pop_back();
        return true;
    }

    // The next number token, or the empty text after the end.
    std::string_view next()
    {
        while (index >= current.size())
            if (!readLine())
                return {};
        lineNumber = currentLine;
        return current[index++];
    }

    // No token left on the current line and nothing after it.
    bool exhausted()
    {
        while (index >= current.size())
            if (!readLine())
                return true;
        return false;
    }

    size_t bytesLeft() const { return size - std::min(pos, size); }
    // The most numbers the rest of the text can hold: each takes a byte and a separator.
    uint64_t roomForNumbers() const { return (current.size() - index) + (bytesLeft() + 1) / 2; }

private:
    // Number lines are read whole, so a long line never splits a number; a NUL ends the text.
    bool readLine()
    {
        if (pos >= size)
            return false;
        current.clear();
        index = 0;
        currentLine = nextLineNumber;
        const char* start = text + pos;
        const char* limit = text + size;
        const char* stop = std::find(start, limit, '\n');
        const char* nul = static_cast<const char*>(std::memchr(start, '\0', size_t(stop - start)));
        if (nul)
        {
            size = pos + size_t(nul - start);
            stop = nul;
        }
        pos = size_t(stop - text) + (stop < limit && *stop == '\n' ? 1 : 0);
        if (stop < limit && *stop == '\n')
            ++nextLineNumber;
        const std::string_view line(start, size_t(stop - start));
        size_t i = 0;
        while (i < line.size())
        {
            const size_t first = line.find_first_not_of(" \t,\r", i);
            if (first == std::string_view::npos)
                break;
            const size_t last = std::min(line.find_first_of(" \t,\r", first), line.size());
            current.push_back(line.substr(first, last - first));
            i = last;
        }
        return true;
    }

    const char* text;
    size_t size;
    size_t pos = 0;
    unsigned lineNumber = 1;
    unsigned nextLineNumber = 1;
    unsigned currentLine = 1;
    std::vector<std::string_view> current;
    size_t index = 0;
};

bool IesReader::fail(const Tokens& tokens, const char* what)
{
    failureText = "line " + std::to_string(tokens.line()) + ": " + what;
    return false;
}

bool IesReader::parse(const void* bytes, size_t size)
{
    result = IesData();
    failureText.clear();
    if (!bytes)
        return false;
    Tokens tokens(static_cast<const char*>(bytes), size);
    try
    {
        return readHeader(tokens) && readNumbers(tokens);
    }
    catch (const std::bad_alloc&)
    {
        return fail(tokens, "not enough memory");
    }
}

bool IesReader::readHeader(Tokens& tokens)
{
    std::string line;
    while (result.tiltMode == 0)
    {
        if (tokens.position() > iesDetail::headerLimit)
            return fail(tokens, "no TILT line in the header");
        if (!tokens.headerLine(line))
            return fail(tokens, "NUL byte in the header");
        if (tokens.atEnd())
            return fail(tokens, "the file ends in the header");
        if (line.compare(0, 5, "TILT=") != 0)
            continue;
        const std::string mode = line.substr(5);
        result.tiltMode = mode == "NONE" ? 1 : mode == "INCLUDE" ? 2 : 3;
    }
    if (result.tiltMode == 3)
    {
        Log::error("Separate IES tilt file not supported.");
        return fail(tokens, "separate tilt file");
    }
    return result.tiltMode != 2 || parseTilt(tokens);
}

bool IesReader::parseTilt(Tokens& tokens)
{
    const int32_t geometry = iesDetail::toInt(tokens.next());
    if (geometry < 1 || geometry > 3)
        return fail(tokens, "lamp-to-luminaire geometry outside 1 to 3");
    const int32_t count = iesDetail::toInt(tokens.next());
    if (count < 0 || uint64_t(count) * 2 > tokens.roomForNumbers())
        return fail(tokens, "invalid number of tilt angles");
    float ignored;
    for (int64_t i = 0; i < int64_t(count) * 2; ++i)
        if (tokens.exhausted() || !iesDetail::toFloat(tokens.next(), ignored))
            return fail(tokens, "incomplete tilt table");
    return true;
}

bool IesReader::readNumbers(Tokens& tokens)
{
    using iesDetail::toFloat;
    using iesDetail::toInt;
    float lumensPerLamp = 0, multiplier = 0, ignored = 0, ballast = 0;
    const int32_t lamps = toInt(tokens.next());
    bool finite = toFloat(tokens.next(), lumensPerLamp) && toFloat(tokens.next(), multiplier);
    const int32_t verticalCount = toInt(tokens.next());
    const int32_t horizontalCount = toInt(tokens.next());
    result.photometricType = toInt(tokens.next());
    toInt(tokens.next()); // units
    for (int i = 0; i < 3; ++i) // width, length, height
        finite = toFloat(tokens.next(), ignored) && finite;
    if (result.photometricType < 1 || result.photometricType > 3)
        return fail(tokens, "photometric type outside 1 to 3");
    finite = toFloat(tokens.next(), ballast) && toFloat(tokens.next(), ignored) && toFloat(tokens.next(), ignored)
             && finite;
    if (!finite)
        return fail(tokens, "number out of range");
    if (tokens.exhausted())
        return fail(tokens, "the file ends before the angles");

    // Counts the rest of the text cannot meet (both angle lists and at least one column of
    // values) are refused before anything is allocated for them.
    if (verticalCount <= 0 || horizontalCount <= 0)
        return fail(tokens, "angle count of 0 or less");
    if (verticalCount > maxAngles || horizontalCount > maxAngles
        || uint64_t(verticalCount) * uint64_t(horizontalCount) > maxCandelaValues
        || 2 * uint64_t(verticalCount) + uint64_t(horizontalCount) > tokens.roomForNumbers())
        return fail(tokens, "more angles or values announced than the file holds");

    const auto readList = [&](std::vector<float>& list, size_t count) {
        list.resize(count);
        for (float& value : list)
            if (tokens.exhausted() || !toFloat(tokens.next(), value))
                return false;
        return true;
    };
    if (!readList(result.verticalAngles, size_t(verticalCount)))
        return fail(tokens, "the file ends in the vertical angles");
    if (!readList(result.horizontalAngles, size_t(horizontalCount)))
        return fail(tokens, "the file ends in the horizontal angles");

    std::vector<float>& horizontal = result.horizontalAngles;
    if (result.photometricType == 1)
    {
        const float last = horizontal.back();
        if (last == 0.0f)
        {
            result.horizontalSymmetry = IesData::ROTATIONAL;
            horizontal.assign(1, 0.0f);
        }
        else if (last == 90.0f)
            result.horizontalSymmetry = IesData::QUADRANT;
        else if (last == 180.0f)
            result.horizontalSymmetry = IesData::BILATERAL;
        else if (last == 270.0f && horizontal.front() == 90.0f)
            result.horizontalSymmetry = IesData::BILATERAL_90;
        else
            result.horizontalSymmetry = IesData::FULL;
    }
    else if (horizontal.front() == 0.0f)
        result.horizontalSymmetry = IesData::BILATERAL;
    else if (horizontal.front() == -90.0f)
        result.horizontalSymmetry = IesData::FULL;
    else
        return fail(tokens, "Type A or B horizontal angles start neither at 0 nor at -90");

    // Absolute photometry, and files that name no lumens, count one lumen: the table is scaled to
    // its brightest value afterwards anyway, and a zero would divide.
    float totalLumens = lumensPerLamp < 0.0f ? 1.0f : float(lamps) * lumensPerLamp;
    if (!(totalLumens > 0.0f) || !std::isfinite(totalLumens))
        totalLumens = 1.0f;
    const float factor = multiplier * ballast / totalLumens;
    result.candela.resize(size_t(verticalCount) * horizontal.size());
    for (float& value : result.candela)
    {
        if (tokens.exhausted() || !toFloat(tokens.next(), value))
            return fail(tokens, "the file ends in the candela values");
        value *= factor;
        if (!std::isfinite(value))
            return fail(tokens, "candela value out of range");
        result.maximum = std::max(result.maximum, value);
    }
    if (!(result.maximum > 0.0f))
        return fail(tokens, "no candela value above 0");

    for (float& angle : result.verticalAngles)
        angle = iesDetail::wrapDegrees(result.photometricType == 1 ? angle : angle + 90.0f);
    return true;
}

namespace iesDetail
{
// 128, doubled until it holds every angle, but no larger than the image side's limit: more rows
// or columns than that resolve nothing a light shows, and would let a small file claim a large
// image.
unsigned powerOfTwoSize(size_t atLeast)
{
    unsigned size = 128;
    while (size < atLeast && size < IesReader::maxImageSide)
        size *= 2;
    return size;
}

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The value at an angle between two sample angles; equal or reversed angles take the lower one.
float interpolate(float angle, float lowAngle, float highAngle, float low, float high)
{
    if (!(highAngle > lowAngle))
        return low;
    return lerp(low, high, std::clamp((angle - lowAngle) / (highAngle - lowAngle), 0.0f, 1.0f));
}

// Where row j, standing for the vertical angle 180/height (j+0.5), lies among the vertical angles.
struct RowSample
{
    float angle = 0.0f;
    size_t below = 0;
    enum Kind { FIRST, LAST, BETWEEN } kind = FIRST;
};

std::vector<RowSample> rowSamples(const IesData& data, unsigned height)
{
    const std::vector<float>& angles = data.verticalAngles;
    const size_t verticalCount = angles.size();
    std::vector<RowSample> rows(height);
    size_t below = 0;
    for (unsigned row = 0; row < height; ++row)
    {
        RowSample& sample = rows[row];
        sample.angle = 180.0f / float(height) * (float(row) + 0.5f);
        while (below + 1 < verticalCount && sample.angle > angles[below + 1])
            ++below;
        sample.below = below;
        sample.kind = sample.angle <= angles.front() ? RowSample::FIRST
                      : below + 1 >= verticalCount   ? RowSample::LAST
                                                     : RowSample::BETWEEN;
    }
    return rows;
}

// The relative intensity of horizontal angle h in a row: interpolated between vertical angles.
float rowValue(const IesData& data, const RowSample& row, size_t h)
{
    const std::vector<float>& angles = data.verticalAngles;
    const size_t verticalCount = angles.size();
    const float* values = data.candela.data() + h * verticalCount;
    float value;
    if (row.kind == RowSample::FIRST)
        value = values[0];
    else if (row.kind == RowSample::LAST)
        value = values[verticalCount - 1];
    else
        value = interpolate(row.angle, angles[row.below], angles[row.below + 1], values[row.below],
                            values[row.below + 1]);
    return value / data.maximum;
}

// Where column k lands for each symmetry, so that the image covers 0 to 360 degrees.
void writeMirrored(IesImage& image, int32_t symmetry, unsigned k, unsigned row, float value)
{
    const unsigned width = image.width;
    const unsigned half = width / 2;
    float* line = image.pixels.data() + size_t(row) * width;
    line[k] = value;
    if (symmetry == IesData::BILATERAL || symmetry == IesData::QUADRANT)
        line[width - 1 - k] = value;
    if (symmetry == IesData::BILATERAL_90 || symmetry == IesData::QUADRANT)
        line[k < half ? half - 1 - k : width + half - 1 - k] = value;
    if (symmetry == IesData::QUADRANT)
        line[k + half] = value;
}
} // namespace iesDetail

IesImage makeIesImage(const IesData& data)
{
    using namespace iesDetail;
    IesImage image;
    const bool rotational = data.horizontalSymmetry == IesData::ROTATIONAL;
    image.width = rotational ? 1 : powerOfTwoSize(data.horizontalAngles.size());
    image.height = powerOfTwoSize(data.verticalAngles.size());
    image.pixels.assign(size_t(image.width) * image.height, 0.0f);
    const char* type = data.photometricType == 3 ? "Type A" : data.photometricType == 2 ? "Type B" : "Type C";
    image.description = std::string("IES light, ") + type;
    if (data.verticalAngles.empty() || data.horizontalAngles.empty() || !(data.maximum > 0.0f)
        || data.candela.size() < data.verticalAngles.size() * data.horizontalAngles.size())
        return image;

    const std::vector<RowSample> rows = rowSamples(data, image.height);
    const size_t columns = data.horizontalAngles.size();
    if (rotational)
    {
        for (unsigned row = 0; row < image.height; ++row)
            image.pixels[row] = rowValue(data, rows[row], 0);
        return image;
    }

    const unsigned width = image.width;
    unsigned first = 0, last = width;
    switch (data.horizontalSymmetry)
    {
    case IesData::BILATERAL: last = width / 2; break;
    case IesData::BILATERAL_90: first = width / 4; last = width * 3 / 4; break;
    case IesData::QUADRANT: last = width / 4; break;
    default: break;
    }
    const std::vector<float>& angles = data.horizontalAngles;
    // The bracket starts at the first angle not below 0 and its predecessor, and walks on
    // cyclically, angles not above 0 counting one turn more, at most once around.
    const size_t start = size_t(std::find_if(angles.begin(), angles.end(), [](float a) { return a >= 0.0f; })
                                - angles.begin())
                         % columns;
    size_t lower = start == 0 ? columns - 1 : start - 1;
    size_t upper = start;
    float lowerAngle = start == 0 ? angles[columns - 1] - 360.0f : angles[lower];
    float upperAngle = angles[upper];
    size_t steps = 0;
    for (unsigned k = first; k < last; ++k)
    {
        const float angle = 360.0f / float(width) * (float(k) + 0.5f);
        while (angle > upperAngle && steps < columns)
        {
            lower = upper;
            lowerAngle = upperAngle;
            upper = (upper + 1) % columns;
            upperAngle = angles[upper] <= 0.0f ? angles[upper] + 360.0f : angles[upper];
            ++steps;
        }
        for (unsigned row = 0; row < image.height; ++row)
        {
            const float value =
                angle >= upperAngle   ? rowValue(data, rows[row], upper)
                : angle <= lowerAngle ? rowValue(data, rows[row], lower)
                                      : interpolate(angle, lowerAngle, upperAngle, rowValue(data, rows[row], lower),
                                                    rowValue(data, rows[row], upper));
            writeMirrored(image, data.horizontalSymmetry, k, row, value);
        }
    }
    return image;
}
