#include "RegularAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <ostream>

#include "base/Log.h"
#include "nodes/AttributeFromText.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfo.h"
#include "nodes/AttributeValue.h"
#include "nodes/DynArray.h"
#include "nodes/NumberText.h"

namespace regularAnimatorDetail
{
using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;
using Zizuza::Vec4;

// Cycle counts at or above this leave every stored sample behind; it also keeps the sample
// index of a cycle inside size_t.
double maxCycles(size_t patternLength)
{
    return std::min(4503599627370496.0, double(SIZE_MAX / (patternLength + 1)));
}

int saturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

float effectivePeriod(const std::vector<float>& times, float period)
{
    return period > 0.0f ? period : times.back() - times.front() + 1.0f;
}

bool combine(bool earlier, bool later, float fraction) { return fraction < 0.5f ? earlier : later; }
const char* combine(const char* earlier, const char* later, float fraction) { return fraction < 0.5f ? earlier : later; }
float combine(float earlier, float later, float fraction) { return earlier * (1.0f - fraction) + later * fraction; }
template <typename V>
V combineComponents(const V& earlier, const V& later, float fraction, int count)
{
    V result = earlier;
    for (int i = 0; i < count; ++i)
        (&result.x)[i] = combine((&earlier.x)[i], (&later.x)[i], fraction);
    return result;
}
Vec2<float> combine(const Vec2<float>& a, const Vec2<float>& b, float f) { return combineComponents(a, b, f, 2); }
Vec3<float> combine(const Vec3<float>& a, const Vec3<float>& b, float f) { return combineComponents(a, b, f, 3); }
Vec4<float> combine(const Vec4<float>& a, const Vec4<float>& b, float f) { return combineComponents(a, b, f, 4); }

bool isZeroMatrix(const Matrix<float>& m)
{
    const float* e = &m.m[0].x;
    return std::all_of(e, e + 12, [](float v) { return v == 0.0f; });
}

// An all-zero matrix (a hidden object) does not blend: it switches just before the next sample.
Matrix<float> combine(const Matrix<float>& earlier, const Matrix<float>& later, float fraction)
{
    if (isZeroMatrix(earlier) || isZeroMatrix(later))
        return fraction < 0.999f ? earlier : later;
    Matrix<float> result;
    for (int row = 0; row < 3; ++row)
        result.m[row] = combine(earlier.m[row], later.m[row], fraction);
    return result;
}

void writeScalar(AttributeValue& value, bool v) { value.setBool(v); }
void writeScalar(AttributeValue& value, float v) { value.setFloat(v); }
void writeScalar(AttributeValue& value, const Vec2<float>& v) { value.setFloat2(v); }
void writeScalar(AttributeValue& value, const Vec3<float>& v) { value.setFloat3(v); }
void writeScalar(AttributeValue& value, const Vec4<float>& v) { value.setFloat4(v); }
void writeScalar(AttributeValue& value, const Matrix<float>& v) { value.setMatrix(v); }
void writeScalar(AttributeValue& value, const char* v) { value.setString(v); }

void setArray(AttributeValue& value, const RefPtr<ConstRefArray<bool>>& a) { value.setBoolArray(a); }
void setArray(AttributeValue& value, const RefPtr<ConstRefArray<float>>& a) { value.setFloatArray(a); }
void setArray(AttributeValue& value, const RefPtr<ConstRefArray<Vec2<float>>>& a) { value.setFloat2Array(a); }
void setArray(AttributeValue& value, const RefPtr<ConstRefArray<Vec3<float>>>& a) { value.setFloat3Array(a); }
void setArray(AttributeValue& value, const RefPtr<ConstRefArray<Vec4<float>>>& a) { value.setFloat4Array(a); }
void setArray(AttributeValue& value, const RefPtr<ConstRefArray<Matrix<float>>>& a) { value.setMatrixArray(a); }
void setArray(AttributeValue& value, const RefPtr<ConstRefArray<const char*>>& a) { value.setStringArray(a); }

template <typename T>
void storeArray(AttributeValue& value, std::unique_ptr<T[]> block, size_t count)
{
    setArray(value, RefPtr<ConstRefArray<T>>(count == 0 ? new ConstRefArray<T>()
                                                         : new ConstRefArray<T>(std::move(block), count, count)));
}
// The texts are copied into the new array; the block only points into the animator's values.
void storeArray(AttributeValue& value, std::unique_ptr<const char*[]> block, size_t count)
{
    setArray(value, copyStringArray(block.get(), count));
}

// A value array of the type, for writing the animator's values in the scene file's text form.
const AttributeInfo* valueArrayInfo(AttributeType type)
{
    static const AttributeInfo infos[] = {
        AttributeInfo(A_VALUE, AT_BOOL, true, ""),   AttributeInfo(A_VALUE, AT_FLOAT, true, ""),
        AttributeInfo(A_VALUE, AT_FLOAT2, true, ""), AttributeInfo(A_VALUE, AT_FLOAT3, true, ""),
        AttributeInfo(A_VALUE, AT_FLOAT4, true, ""), AttributeInfo(A_VALUE, AT_MATRIX, true, ""),
        AttributeInfo(A_VALUE, AT_STRING, true, ""),
    };
    for (const AttributeInfo& info : infos)
        if (info.type == type)
            return &info;
    return nullptr;
}

// The values in the text form of array attributes, written by the same writers.
template <typename T>
void writeArrayText(std::ostream& out, AttributeType type, RefCounter* array)
{
    const AttributeInfo* info = valueArrayInfo(type);
    if (info == nullptr || array == nullptr)
        return;
    AttributeValue text(info);
    setArray(text, RefPtr<ConstRefArray<T>>(static_cast<ConstRefArray<T>*>(array)));
    text.writeText(out);
}

template <typename T>
void giveValues(RegularAnimator& animator, const RefPtr<ConstRefArray<T>>& values, size_t numTimes)
{
    if (numTimes == 0)
        animator.setValues(values);
    else
        animator.setArrayValues(values, numTimes);
}

void readFloatItems(const char*& pos, const char* end, DynArray<float>& out)
{
    float value;
    while (NumberText::readFloat(pos, end, value))
        out.append(value);
}

// Bools as the array text writers give them (0 and 1), or as words ("false" and "0" are false).
void readBoolItems(const char*& pos, const char* end, DynArray<bool>& out)
{
    const char* wordStart;
    const char* wordEnd;
    while (NumberText::readWord(pos, end, wordStart, wordEnd))
    {
        const std::string word(wordStart, wordEnd);
        out.append(!(word == "false" || word == "0"));
    }
}

void readMatrixItems(const char*& pos, const char* end, DynArray<Matrix<float>>& out)
{
    while (true)
    {
        Matrix<float> m;
        float* e = &m.m[0].x;
        for (int i = 0; i < 12; ++i)
            if (!NumberText::readFloat(pos, end, e[i]))
                return;
        out.append(m);
    }
}

template <typename T>
void readAndGive(RegularAnimator& animator, const char* text, size_t numTimes,
                 void (*reader)(const char*&, const char*, DynArray<T>&))
{
    const char* pos = text;
    DynArray<T> items;
    reader(pos, text + std::strlen(text), items);
    giveValues(animator, items.release(), numTimes);
}

bool readUnsigned(const char* text, size_t& value)
{
    int32_t number = 0;
    const char* pos = text;
    if (!NumberText::readInt(pos, text + std::strlen(text), number) || number < 0)
        return false;
    value = size_t(number);
    return true;
}
} // namespace regularAnimatorDetail

struct RegularAnimator::PatternPosition
{
    double cycles;
    size_t next; // the first pattern entry after the time within its cycle
    bool pastEnd;
};

RegularAnimator::RegularAnimator(const float* times_, size_t count, float period)
    : times(times_ != nullptr && count > 0 ? std::vector<float>(times_, times_ + count) : std::vector<float>{0.0f})
    , cyclePeriod(regularAnimatorDetail::effectivePeriod(times, period))
    , endTime(times.front())
    , lastTime(times.front())
{
}

RegularAnimator::RegularAnimator(const std::vector<float>& times_, float period)
    : RegularAnimator(times_.data(), times_.size(), period)
{
}

void RegularAnimator::storeValues(RefCounter* array, size_t length, AttributeType valueType, size_t perElement)
{
    valueArray = RefPtr<RefCounter>(array);
    valueLength = array != nullptr ? length : 0;
    samplesPerElement = perElement;
    type = valueType;
    const size_t samples = perElement != 0 ? perElement : valueLength;
    endTime = sampleTime(samples == 0 ? 0 : samples - 1);
}

#define ZIZUZA_REGULAR_ANIMATOR_SETTERS(T, TYPE)                                                       \
    void RegularAnimator::setValues(const RefPtr<ConstRefArray<T>>& values)                           \
    {                                                                                                   \
        storeValues(values.get(), values ? values->size() : 0, TYPE, 0);                               \
    }                                                                                                   \
    void RegularAnimator::setArrayValues(const RefPtr<ConstRefArray<T>>& values, size_t timesPerElement) \
    {                                                                                                   \
        if (timesPerElement == 0)                                                                       \
        {                                                                                               \
            reportError("array data added with zero time samples");                                    \
            return;                                                                                     \
        }                                                                                               \
        storeValues(values.get(), values ? values->size() : 0, TYPE, timesPerElement);                 \
    }

ZIZUZA_REGULAR_ANIMATOR_SETTERS(bool, AT_BOOL)
ZIZUZA_REGULAR_ANIMATOR_SETTERS(float, AT_FLOAT)
ZIZUZA_REGULAR_ANIMATOR_SETTERS(Zizuza::Vec2<float>, AT_FLOAT2)
ZIZUZA_REGULAR_ANIMATOR_SETTERS(Zizuza::Vec3<float>, AT_FLOAT3)
ZIZUZA_REGULAR_ANIMATOR_SETTERS(Zizuza::Vec4<float>, AT_FLOAT4)
ZIZUZA_REGULAR_ANIMATOR_SETTERS(Zizuza::Matrix<float>, AT_MATRIX)
ZIZUZA_REGULAR_ANIMATOR_SETTERS(const char*, AT_STRING)
#undef ZIZUZA_REGULAR_ANIMATOR_SETTERS

float RegularAnimator::sampleTime(size_t index) const
{
    const size_t n = times.size();
    return float(double(index / n) * double(cyclePeriod) + double(times[index % n]));
}

RegularAnimator::PatternPosition RegularAnimator::position(float time) const
{
    const double cycles = std::floor((double(time) - times.front()) / cyclePeriod);
    const double local = cycles == 0.0 ? double(time) : double(time) - cycles * cyclePeriod;
    const size_t next = size_t(std::upper_bound(times.begin(), times.end(), local,
                                                [](double t, float entry) { return t < double(entry); }) -
                               times.begin());
    return PatternPosition{cycles, next, next == times.size()};
}

void RegularAnimator::locate(float time)
{
    // NaN never equals the cached time, so it is located each time (and lands on the start).
    if (time == lastTime)
        return;
    lastTime = time;
    sampleIndex = 0;
    fraction = 0.0f;
    if (!(time > times.front()))
        return;
    const PatternPosition at = position(time);
    if (!(at.cycles >= 0.0))
        return; // only an unusable period (negative or NaN) gets here
    if (!(at.cycles < regularAnimatorDetail::maxCycles(times.size())))
    {
        sampleIndex = SIZE_MAX; // after the last sample of any animation
        return;
    }
    const size_t base = size_t(at.cycles) * times.size();
    if (at.next == 0)
    {
        sampleIndex = base;
        return;
    }
    const size_t k = at.next - 1;
    const double local = at.cycles == 0.0 ? double(time) : double(time) - at.cycles * cyclePeriod;
    const double nextTime = at.pastEnd ? double(times.front()) + cyclePeriod : double(times[at.next]);
    const double step = nextTime - times[k];
    sampleIndex = base + k;
    // A zero-length step (equal times from a client) would give 0/0: it stays at its sample.
    fraction = step > 0.0 ? float(std::clamp((local - times[k]) / step, 0.0, 1.0)) : 0.0f;
}

template <typename T>
T RegularAnimator::valueAt(const ConstRefArray<T>& array, size_t first, size_t count) const
{
    if (sampleIndex >= count - 1)
        return array[first + count - 1];
    return regularAnimatorDetail::combine(array[first + sampleIndex], array[first + sampleIndex + 1], fraction);
}

template <typename T>
void RegularAnimator::write(AttributeValue& value) const
{
    const auto& array = static_cast<const ConstRefArray<T>&>(*valueArray);
    if (!value.info->isArray)
    {
        const size_t count = std::min(samplesPerSeries(), valueLength);
        if (count > 0)
            regularAnimatorDetail::writeScalar(value, valueAt(array, 0, count));
        return;
    }
    // One value per sample has no elements to spread over an array: nothing is written.
    if (samplesPerElement == 0)
        return;
    const size_t elements = valueLength / samplesPerElement;
    std::unique_ptr<T[]> block(new T[elements > 0 ? elements : 1]);
    for (size_t e = 0; e < elements; ++e)
        block[e] = valueAt(array, e * samplesPerElement, samplesPerElement);
    regularAnimatorDetail::storeArray(value, std::move(block), elements);
}

void RegularAnimator::apply(const float& time, AttributeValue& value)
{
    locate(time);
    if (!valueArray)
    {
        reportError("Wrong type of refArray in AttributeAnimator");
        return;
    }
    try
    {
        switch (type)
        {
            case AT_BOOL: write<bool>(value); break;
            case AT_FLOAT: write<float>(value); break;
            case AT_FLOAT2: write<Zizuza::Vec2<float>>(value); break;
            case AT_FLOAT3: write<Zizuza::Vec3<float>>(value); break;
            case AT_FLOAT4: write<Zizuza::Vec4<float>>(value); break;
            case AT_MATRIX: write<Zizuza::Matrix<float>>(value); break;
            case AT_STRING:
            case AT_FILENAME: write<const char*>(value); break;
            default: break;
        }
    }
    catch (const std::bad_alloc&)
    {
        reportError("Not enough memory to animate an array of %zu values", valueLength);
    }
}

Zizuza::Vec2<float> RegularAnimator::timeSpan() const
{
    return Zizuza::Vec2<float>{times.front(), endTime};
}

int RegularAnimator::sampleCount(Zizuza::Vec2<float> interval) const
{
    const float a = interval.x;
    const float b = interval.y;
    if (b < times.front() || a > endTime)
        return 1;
    const size_t n = times.size();
    if (n == 1)
        return regularAnimatorDetail::saturatingInt(std::floor((double(b) - a) / cyclePeriod));
    const PatternPosition from = position(a);
    const PatternPosition to = position(b);
    const size_t start = from.pastEnd || from.next == 0 ? 0 : from.next - 1;
    const size_t stop = to.pastEnd ? n - 1 : to.next;
    const double cycles = to.cycles - from.cycles - (from.pastEnd ? 1.0 : 0.0);
    const double count = double(stop) - double(start) + double(n) * cycles;
    if (count == 0.0)
        return 1;
    const double span = cycles * cyclePeriod + (double(times[stop]) - times[start]);
    if (span == 0.0)
        return 1;
    return regularAnimatorDetail::saturatingInt(std::floor((double(b) - a) * count / span + 0.5));
}

void RegularAnimator::dump(std::ostream& out, unsigned id, const std::string& indent) const
{
    out << indent << "<anim id='";
    NumberText::writeInt(out, id);
    out << "' type='regular' dataType='";
    NumberText::writeInt(out, type);
    out << "' period='";
    NumberText::writeFloat(out, cyclePeriod);
    out << "' ";
    if (samplesPerElement != 0)
    {
        out << "numtimes='";
        NumberText::writeInt(out, int64_t(samplesPerElement));
        out << "' ";
    }
    out << "pattern='";
    for (size_t i = 0; i < times.size(); ++i)
    {
        if (i > 0)
            out.put(' ');
        NumberText::writeFloat(out, times[i]);
    }
    out << "'>";
    namespace detail = regularAnimatorDetail;
    switch (type)
    {
        case AT_BOOL: detail::writeArrayText<bool>(out, type, valueArray.get()); break;
        case AT_FLOAT: detail::writeArrayText<float>(out, type, valueArray.get()); break;
        case AT_FLOAT2: detail::writeArrayText<Zizuza::Vec2<float>>(out, type, valueArray.get()); break;
        case AT_FLOAT3: detail::writeArrayText<Zizuza::Vec3<float>>(out, type, valueArray.get()); break;
        case AT_FLOAT4: detail::writeArrayText<Zizuza::Vec4<float>>(out, type, valueArray.get()); break;
        case AT_MATRIX: detail::writeArrayText<Zizuza::Matrix<float>>(out, type, valueArray.get()); break;
        case AT_STRING: detail::writeArrayText<const char*>(out, type, valueArray.get()); break;
        default: break;
    }
    out << "</anim>\n";
}

bool RegularAnimator::isUsablePattern(const float* times, size_t count, float period, std::string& problem)
{
    if (times == nullptr || count == 0)
        return true; // the pattern {0}
    for (size_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(times[i]))
        {
            problem = "a time is not a finite number";
            return false;
        }
        if (i > 0 && !(times[i] > times[i - 1]))
        {
            problem = "the times are not in strictly ascending order";
            return false;
        }
    }
    if (std::isnan(period) || std::isinf(period))
    {
        problem = "the period is not a finite number";
        return false;
    }
    const float effective = regularAnimatorDetail::effectivePeriod(std::vector<float>{times[0], times[count - 1]}, period);
    // The first time of the next cycle must come after the last time of this one.
    if (!std::isfinite(effective) || !(times[0] + effective > times[count - 1]))
    {
        problem = "the period is not longer than the pattern";
        return false;
    }
    return true;
}

void SetTrueAnimator::apply(const float&, AttributeValue& value)
{
    value.setBool(true);
}

void setAnimatorValuesFromString(RegularAnimator& animator, AttributeType type, size_t numTimes, const char* text)
{
    namespace detail = regularAnimatorDetail;
    if (text == nullptr)
        text = "";
    try
    {
        switch (type)
        {
            case AT_BOOL: detail::readAndGive<bool>(animator, text, numTimes, detail::readBoolItems); break;
            case AT_FLOAT: detail::readAndGive<float>(animator, text, numTimes, detail::readFloatItems); break;
            case AT_FLOAT2: detail::readAndGive<Zizuza::Vec2<float>>(animator, text, numTimes, readFloat2Items); break;
            case AT_FLOAT3: detail::readAndGive<Zizuza::Vec3<float>>(animator, text, numTimes, readFloat3Items); break;
            case AT_FLOAT4: detail::readAndGive<Zizuza::Vec4<float>>(animator, text, numTimes, readFloat4Items); break;
            case AT_MATRIX:
                detail::readAndGive<Zizuza::Matrix<float>>(animator, text, numTimes, detail::readMatrixItems);
                break;
            case AT_STRING:
            case AT_FILENAME:
            {
                const std::vector<std::string> items = splitStringItems(text);
                detail::giveValues(animator, copyStringArray(items.data(), items.size()), numTimes);
                break;
            }
            default: break;
        }
    }
    catch (const std::bad_alloc&)
    {
        reportError("Not enough memory for the values of an animation");
    }
}

RefPtr<RegularAnimator> readRegularAnimator(const AnimElementText& element)
{
    const char* type = element.type != nullptr ? element.type : "(null)";
    if (std::strcmp(type, "regular") != 0)
    {
        reportError("Unknown animator type '%s'", type);
        return nullptr;
    }
    float period = 0.0f;
    if (element.period != nullptr)
    {
        const char* pos = element.period;
        if (!NumberText::readFloat(pos, pos + std::strlen(pos), period))
            period = 0.0f;
    }
    std::vector<float> times;
    if (element.pattern != nullptr)
    {
        const char* pos = element.pattern;
        const char* end = pos + std::strlen(pos);
        float time;
        while (NumberText::readFloat(pos, end, time))
            times.push_back(time);
    }
    std::string problem;
    if (!RegularAnimator::isUsablePattern(times.data(), times.size(), period, problem))
    {
        reportError("Unusable animation pattern: %s", problem.c_str());
        return nullptr;
    }
    size_t dataType = 0;
    size_t numTimes = 0;
    if (element.dataType == nullptr || !regularAnimatorDetail::readUnsigned(element.dataType, dataType) ||
        regularAnimatorDetail::valueArrayInfo(AttributeType(dataType)) == nullptr)
    {
        reportError("Unsupported animation data type '%s'", element.dataType != nullptr ? element.dataType : "(null)");
        return nullptr;
    }
    if (element.numTimes != nullptr && !regularAnimatorDetail::readUnsigned(element.numTimes, numTimes))
    {
        reportError("Invalid number of animation samples per element '%s'", element.numTimes);
        return nullptr;
    }
    RefPtr<RegularAnimator> animator(new RegularAnimator(times, period));
    setAnimatorValuesFromString(*animator, AttributeType(dataType), numTimes, element.values);
    // Samples per element beyond the values would describe an animation without any element.
    if (numTimes > animator->valueCount())
    {
        reportError("An animation has %zu samples per element but only %zu values", numTimes, animator->valueCount());
        return nullptr;
    }
    return animator;
}
