#pragma once
// Animations of attribute values: RegularAnimator holds values sampled at times that follow a
// pattern repeating every period; SetTrueAnimator sets a bool to true whenever it is applied.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "nodes/AttributeAnimator.h"
#include "nodes/ConstRefArray.h"
#include "nodes/NodeTypes.h"

class RegularAnimator : public AttributeAnimator
{
public:
    // An empty list gives the pattern {0}; a period that is not above 0 (or NaN) becomes the
    // pattern's length plus 1.
    RegularAnimator(const float* times, size_t count, float period);
    RegularAnimator(const std::vector<float>& times, float period);

    // One value per sample.
    void setValues(const RefPtr<ConstRefArray<bool>>& values);
    void setValues(const RefPtr<ConstRefArray<float>>& values);
    void setValues(const RefPtr<ConstRefArray<Zizuza::Vec2<float>>>& values);
    void setValues(const RefPtr<ConstRefArray<Zizuza::Vec3<float>>>& values);
    void setValues(const RefPtr<ConstRefArray<Zizuza::Vec4<float>>>& values);
    void setValues(const RefPtr<ConstRefArray<Zizuza::Matrix<float>>>& values);
    void setValues(const RefPtr<ConstRefArray<const char*>>& values);
    // Animations of array values: the timesPerElement samples of element 0, then those of
    // element 1 and so on. 0 samples per element are refused.
    void setArrayValues(const RefPtr<ConstRefArray<bool>>& values, size_t timesPerElement);
    void setArrayValues(const RefPtr<ConstRefArray<float>>& values, size_t timesPerElement);
    void setArrayValues(const RefPtr<ConstRefArray<Zizuza::Vec2<float>>>& values, size_t timesPerElement);
    void setArrayValues(const RefPtr<ConstRefArray<Zizuza::Vec3<float>>>& values, size_t timesPerElement);
    void setArrayValues(const RefPtr<ConstRefArray<Zizuza::Vec4<float>>>& values, size_t timesPerElement);
    void setArrayValues(const RefPtr<ConstRefArray<Zizuza::Matrix<float>>>& values, size_t timesPerElement);
    void setArrayValues(const RefPtr<ConstRefArray<const char*>>& values, size_t timesPerElement);

    float sampleTime(size_t index) const;

    void apply(const float& time, AttributeValue& value) override;
    Zizuza::Vec2<float> timeSpan() const override;
    int sampleCount(Zizuza::Vec2<float> interval) const override;
    // One "anim" element of a scene file.
    void dump(std::ostream& out, unsigned id, const std::string& indent) const override;

    const std::vector<float>& pattern() const { return times; }
    float period() const { return cyclePeriod; }
    size_t timesPerElement() const { return samplesPerElement; }
    AttributeType valueType() const { return type; }
    // The stored array (a ConstRefArray of the value type), or null.
    const RefCounter* values() const { return valueArray.get(); }
    size_t valueCount() const { return valueLength; }

    // Whether times and period read from a file or a client describe a usable pattern: finite
    // times in strictly ascending order and a finite period that is 0 (the default rule) or
    // longer than the pattern, so that no two samples share a time. Says why not in problem.
    static bool isUsablePattern(const float* times, size_t count, float period, std::string& problem);

private:
    std::vector<float> times;
    float cyclePeriod;
    float endTime;
    size_t sampleIndex = 0;
    float fraction = 0.0f;
    float lastTime;
    RefPtr<RefCounter> valueArray;
    size_t valueLength = 0;
    size_t samplesPerElement = 0;
    AttributeType type = AT_UNKNOWN;

    void storeValues(RefCounter* array, size_t length, AttributeType valueType, size_t perElement);
    void locate(float time);
    // Samples of one element (or of the whole animation) that the values hold.
    size_t samplesPerSeries() const { return samplesPerElement != 0 ? samplesPerElement : valueLength; }
    template <typename T>
    void write(AttributeValue& value) const;
    template <typename T>
    T valueAt(const ConstRefArray<T>& array, size_t first, size_t count) const;
    struct PatternPosition;
    PatternPosition position(float time) const;
};

class SetTrueAnimator : public AttributeAnimator
{
public:
    explicit SetTrueAnimator(Zizuza::Vec2<float> span) : span(span) {}

    void apply(const float& time, AttributeValue& value) override;
    Zizuza::Vec2<float> timeSpan() const override { return span; }
    int sampleCount(Zizuza::Vec2<float>) const override { return 1; }
    void dump(std::ostream&, unsigned, const std::string&) const override {}

private:
    Zizuza::Vec2<float> span;
};

// Fills the animator's values from the array text of the type (AT_BOOL, AT_FLOAT to AT_FLOAT4,
// AT_STRING, AT_FILENAME, AT_MATRIX; other types set nothing): one value per sample with numTimes 0, else
// numTimes samples per array element.
void setAnimatorValuesFromString(RegularAnimator& animator, AttributeType type, size_t numTimes, const char* text);

// The texts of an "anim" element as a scene file holds them (null for an absent attribute).
struct AnimElementText
{
    const char* type = nullptr;
    const char* period = nullptr;
    const char* pattern = nullptr;
    const char* dataType = nullptr;
    const char* numTimes = nullptr;
    const char* values = nullptr;
};

// The animator an "anim" element describes, or null after an error line when the element is
// not a regular animation or its pattern, sample count or values cannot be used.
RefPtr<RegularAnimator> readRegularAnimator(const AnimElementText& element);
