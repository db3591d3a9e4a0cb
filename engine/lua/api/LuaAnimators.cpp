/*
 * Lets Lua scripts read, install and clear animators, which are values sampled over time, on the
 * attributes of an item. The entry points at the end differ in how they resolve the attribute
 * argument and whether they take a number of times; shared templates do the rest. Setting goes
 * through luaSetAnimator, which reads times and values from fixed stack positions, sorts the
 * times, moves the values along and only then hands both to the item, so a failed check installs
 * nothing. Getting copies the item's samples into new Lua tables.
 */
#include "lua/api/LuaAnimators.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "lua/LuaArrayReaders.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaAttributeValues.h"
#include "lua/api/LuaNodeArguments.h"

using Zizuza::ApiItem;

namespace luaAnimatorsDetail
{
// The setting functions share these stack positions; what follows the values differs between the
// forms and is read before luaSetAnimator is called.
constexpr int timesPosition = 3;
constexpr int valuesPosition = 4;

bool isAnimatable(AttributeType type)
{
    // The range test relies on AT_FLOAT to AT_FLOAT4 being consecutive enumerators. A type added
    // here also needs a case in both switches below.
    return type == AT_BOOL || (type >= AT_FLOAT && type <= AT_FLOAT4) || type == AT_MATRIX;
}

// AT_UNKNOWN covers two cases, an index without an attribute and a type that cannot be animated,
// so callers need a single test.
AttributeType animatableType(const ApiItem& item, unsigned int index)
{
    const Zizuza::ApiAttributeInfo* info = item.attrInfoIx(index);
    return info != nullptr && isAnimatable(info->type) ? info->type : AT_UNKNOWN;
}

bool isArrayAttribute(const ApiItem& item, unsigned int index)
{
    const Zizuza::ApiAttributeInfo* info = item.attrInfoIx(index);
    return info != nullptr && info->isArray;
}

// Times and values pair by position, so a times table is read as a regular array.
std::vector<float> readTimes(lua_State* L)
{
    // Missing times are allowed and give an empty list, which leaves the timing to the item's
    // default pattern.
    if (lua_isnoneornil(L, timesPosition))
        return {};
    // lua_type and not lua_isnumber, which would also take a numeric string; such a string goes on
    // to the table check and raises an error.
    if (lua_type(L, timesPosition) == LUA_TNUMBER)
        return {float(lua_tonumber(L, timesPosition))};
    luaL_checktype(L, timesPosition, LUA_TTABLE);
    return luaReadFloatArray(L, timesPosition);
}

// Sorts the times and answers where each sorted time came from. Times without an order (NaN,
// infinite) or two samples at one time cannot be interpolated and are refused.
std::vector<size_t> sortTimes(lua_State* L, std::vector<float>& times)
{
    // Has to come before the sort: NaN compares false with everything, which breaks the ordering
    // std::stable_sort requires.
    for (float time : times)
        if (!std::isfinite(time))
            luaL_error(L, "animator times must be finite numbers");
    // Sorts positions instead of times, so the values can follow later. Times {3, 1, 2} give the
    // order {1, 2, 0} and the sorted times {1, 2, 3}.
    std::vector<size_t> order(times.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&times](size_t a, size_t b) { return times[a] < times[b]; });
    std::vector<float> sorted(times.size());
    for (size_t position = 0; position < order.size(); ++position)
        sorted[position] = times[order[position]];
    // After sorting, equal times are neighbours, so one pass finds them. The times are floats by
    // now: two Lua numbers that round to the same float count as equal.
    for (size_t position = 1; position < sorted.size(); ++position)
        if (sorted[position] == sorted[position - 1])
            luaL_error(L, "animator times must differ from each other");
    times.swap(sorted);
    return order;
}

void checkPeriod(lua_State* L, const std::vector<float>& times, float period)
{
    // Needs sorted times, since it takes the first and last as smallest and largest. A period of 0
    // means none. The span must stay below the period: times 0 to 1 with period 1 are refused, 0
    // to 0.75 pass. The negated comparison also refuses a NaN period.
    if (period != 0.0f && !times.empty() && !(times.back() - times.front() < period))
        luaL_error(L, "time difference exceeding the period");
}

bool isIdentity(const std::vector<size_t>& order)
{
    for (size_t position = 0; position < order.size(); ++position)
        if (order[position] != position)
            return false;
    return true;
}

// Sample n of a block lies at time n modulo the time count, so each run of that many samples in
// each block is reordered as the times were.
template <typename T>
void moveWithTimes(lua_State* L, std::vector<T>& values, const std::vector<size_t>& order, size_t blockSize)
{
    const size_t timeCount = order.size();
    // Without times the order is empty and counts as identity, so the modulo below never divides
    // by zero. Times that came in sorted leave the values as they are, whatever their count.
    if (isIdentity(order) || values.empty())
        return;
    // Also keeps the loops inside the vector, as each run is then a full timeCount long.
    if (blockSize == 0 || blockSize % timeCount != 0 || values.size() % blockSize != 0)
        luaL_error(L, "animator values must fill whole periods of the times to follow their sorting");
    std::vector<T> moved(values.size());
    // With the order {1, 2, 0}, the values {a, b, c, d, e, f} become {b, c, a, e, f, d}.
    for (size_t start = 0; start < values.size(); start += timeCount)
        for (size_t position = 0; position < timeCount; ++position)
            moved[start + position] = values[start + order[position]];
    values.swap(moved);
}

struct AnimatorRequest
{
    std::vector<float> times;
    // For each sorted time, its position in the list the script gave.
    std::vector<size_t> order;
    float period = 0.0f;
    bool isArray = false;
    // Samples for each block of an array attribute. 0 means the script gave none, and
    // installValues then puts in the number of values.
    size_t numTimes = 0;
    bool evaluate = true;
};

template <typename T>
void install(ApiItem& item, unsigned int index, const AnimatorRequest& request, const T* values, size_t count)
{
    // The sampling is built over the request's own vector, so the request has to live until
    // setAnimIx returns. No times are passed as a null pointer, not as whatever data() gives for
    // an empty vector.
    const Zizuza::ApiTimeSampling sampling(request.times.empty() ? nullptr : request.times.data(),
                                           request.times.size(), request.period);
    if (request.isArray)
        item.setAnimIx(index, sampling, request.numTimes, values, count, request.evaluate);
    else
        item.setAnimIx(index, sampling, values, count, request.evaluate);
}

// Takes the values by value because they are reordered in place, and the request by reference
// because it may fill in numTimes.
template <typename T>
void installValues(lua_State* L, ApiItem& item, unsigned int index, AnimatorRequest& request, std::vector<T> values)
{
    // For an array attribute, 6 values with numTimes 3 form two blocks of 3; with 0 they form one
    // block of 6.
    if (request.numTimes == 0)
        request.numTimes = values.size();
    // With no values numTimes is still 0 here, so the test for it guards the modulo. The counts
    // are capped at INT_MAX because %d takes an int.
    if (request.isArray && request.numTimes > 0 && values.size() % request.numTimes != 0)
        luaL_error(L, "number of values (%d) is not a multiple of the number of times (%d)",
                   int(std::min<size_t>(values.size(), INT_MAX)), int(std::min<size_t>(request.numTimes, INT_MAX)));
    moveWithTimes(L, values, request.order, request.isArray ? request.numTimes : values.size());
    // std::vector<bool> packs its elements and has no array of bool to point to, so the flags are
    // copied into a real one that lives until install returns.
    if constexpr (std::is_same_v<T, bool>)
    {
        const std::unique_ptr<bool[]> flags(new bool[values.size()]);
        std::copy(values.begin(), values.end(), flags.get());
        install(item, index, request, flags.get(), values.size());
    }
    else
        install(item, index, request, values.data(), values.size());
}

// One overload for each animatable type lets pushArray and pushAnimator stay single templates.
void pushElement(lua_State* L, bool value) { lua_pushboolean(L, value); }
void pushElement(lua_State* L, float value) { lua_pushnumber(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec2<float>& value) { luaPushFloat2(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec3<float>& value) { luaPushFloat3(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec4<float>& value) { luaPushFloat4(L, value); }
void pushElement(lua_State* L, const Zizuza::Matrix<float>& value) { luaPushMatrix(L, value); }

template <typename T>
void pushArray(lua_State* L, const T* elements, size_t count)
{
    lua_createtable(L, int(std::min<size_t>(count, INT_MAX)), 0);
    // Lua tables start at 1, hence position + 1. With a count of 0 the elements are never read, so
    // a null pointer is fine.
    for (size_t position = 0; position < count; ++position)
    {
        pushElement(L, elements[position]);
        lua_rawseti(L, -2, int(position + 1));
    }
}

// Leaves five results: times, period, values, whether the attribute is an array, and numTimes,
// which is 0 for a plain attribute. The period stands before the values here, while the setters
// take it after them.
template <typename T>
int pushAnimator(lua_State* L, const ApiItem& item, unsigned int index, bool isArray)
{
    Zizuza::ApiTimeSampling sampling;
    Zizuza::ApiArray<T> values;
    size_t numTimes = 0;
    if (isArray)
        item.getAnimIx(index, sampling, numTimes, values);
    else
        item.getAnimIx(index, sampling, values);
    // An animator installed without times still holds values at its default pattern.
    if (sampling.sampleCount == 0 && values.size == 0)
        return 0;
    pushArray(L, sampling.sampleCount > 0 ? sampling.sampleTimes : nullptr, sampling.sampleCount);
    lua_pushnumber(L, sampling.period);
    pushArray(L, values.data, values.size);
    lua_pushboolean(L, isArray);
    lua_pushinteger(L, lua_Integer(isArray ? numTimes : 0));
    return 5;
}

int checkNumTimes(lua_State* L, int position)
{
    const lua_Integer numTimes = luaL_checkinteger(L, position);
    // Clamps instead of casting: where lua_Integer has 64 bits, 4294967296 would turn into 0 and
    // read as "not given". Negative numbers stay negative for luaSetAnimator to refuse.
    return int(std::max<lua_Integer>(std::min<lua_Integer>(numTimes, INT_MAX), INT_MIN));
}

using AttributeResolver = unsigned int (*)(lua_State* L, int position, const ApiItem& item);

template <AttributeResolver attributeAt>
int getAnimator(lua_State* L)
{
    const ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = attributeAt(L, 2, *item);
    // An index past the last attribute gives no results instead of an error.
    return index < item->attrCount() ? luaGetAnimator(L, *item, index) : 0;
}

// setAnimator (numTimes 0, period at 5) and setArrayAnimator (numTimes at 5, period at 6).
template <AttributeResolver attributeAt, bool withNumTimes>
int setAnimator(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = attributeAt(L, 2, *item);
    const int numTimes = withNumTimes ? checkNumTimes(L, 5) : 0;
    const int periodPosition = withNumTimes ? 6 : 5;
    const float period = luaCheckFloat(L, periodPosition);
    // A values argument that is no table counts as 0 samples here; luaSetAnimator raises the error
    // for it.
    const uint64_t samples = lua_istable(L, valuesPosition) ? lua_objlen(L, valuesPosition) : 0;
    // Asks for the write with its size before any values are read: 1000 samples of 12 bytes count
    // as 12000. An element size of 0 is raised to 1, so the samples still count.
    luaCheckAttributeWrite(L, *item, index, samples * std::max<size_t>(luaRawElementSize(item->attrTypeIx(index)), 1));
    luaSetAnimator(L, *item, index, numTimes, luaOptionalEvaluate(L, periodPosition + 1), period);
    return 0;
}

template <AttributeResolver attributeAt>
int clearAnimator(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = attributeAt(L, 2, *item);
    // Clearing is a write too and has to pass the same check, with no data to count.
    luaCheckAttributeWrite(L, *item, index, 0);
    item->clearAnimIx(index);
    return 0;
}
} // namespace luaAnimatorsDetail

namespace animatorDetail = luaAnimatorsDetail;

void luaSetAnimator(lua_State* L, ApiItem& item, unsigned int index, int numTimes, bool evaluate, float period)
{
    const AttributeType type = animatorDetail::animatableType(item, index);
    if (type == AT_UNKNOWN)
        luaL_error(L, "attribute has the wrong type to accept an animator");
    // Must come before the conversion to size_t further down, where -1 would turn into a huge
    // count.
    if (numTimes < 0)
        luaL_error(L, "Number of times can't be less than 0");
    luaL_checktype(L, animatorDetail::valuesPosition, LUA_TTABLE);
    animatorDetail::AnimatorRequest request;
    request.times = animatorDetail::readTimes(L);
    // Comes before checkPeriod, which needs sorted times, and keeps the order that installValues
    // applies to the values.
    request.order = animatorDetail::sortTimes(L, request.times);
    animatorDetail::checkPeriod(L, request.times, period);
    request.period = period;
    request.isArray = animatorDetail::isArrayAttribute(item, index);
    request.numTimes = size_t(numTimes);
    request.evaluate = evaluate;
    const int position = animatorDetail::valuesPosition;
    // The reader is chosen by the type found for the values table, with the attribute's type as
    // input, so a table that fits none of the cases ends in the error.
    switch (luaAttributeTypeOfArrayValue(L, position, type))
    {
    case AT_BOOL: animatorDetail::installValues(L, item, index, request, luaReadBoolArray(L, position)); break;
    case AT_FLOAT: animatorDetail::installValues(L, item, index, request, luaReadFloatArray(L, position)); break;
    case AT_FLOAT2: animatorDetail::installValues(L, item, index, request, luaReadFloat2Array(L, position)); break;
    case AT_FLOAT3: animatorDetail::installValues(L, item, index, request, luaReadFloat3Array(L, position)); break;
    case AT_FLOAT4: animatorDetail::installValues(L, item, index, request, luaReadFloat4Array(L, position)); break;
    case AT_MATRIX: animatorDetail::installValues(L, item, index, request, luaReadMatrixArray(L, position)); break;
    default: luaL_error(L, "invalid value type for the given attribute.");
    }
}

// Returns the number of Lua results. An attribute that cannot be animated gives 0, where
// luaSetAnimator raises an error.
int luaGetAnimator(lua_State* L, const ApiItem& item, unsigned int index)
{
    const bool isArray = animatorDetail::isArrayAttribute(item, index);
    switch (animatorDetail::animatableType(item, index))
    {
    case AT_BOOL: return animatorDetail::pushAnimator<bool>(L, item, index, isArray);
    case AT_FLOAT: return animatorDetail::pushAnimator<float>(L, item, index, isArray);
    case AT_FLOAT2: return animatorDetail::pushAnimator<Zizuza::Vec2<float>>(L, item, index, isArray);
    case AT_FLOAT3: return animatorDetail::pushAnimator<Zizuza::Vec3<float>>(L, item, index, isArray);
    case AT_FLOAT4: return animatorDetail::pushAnimator<Zizuza::Vec4<float>>(L, item, index, isArray);
    case AT_MATRIX: return animatorDetail::pushAnimator<Zizuza::Matrix<float>>(L, item, index, isArray);
    default: return 0;
    }
}

int luaItemGetAnimator(lua_State* L)
{
    return animatorDetail::getAnimator<luaCheckAttributeIndex>(L);
}

int luaItemGetAnimatorIx(lua_State* L)
{
    return animatorDetail::getAnimator<luaAnyIndexOf<ApiItem>>(L);
}

int luaItemSetAnimator(lua_State* L)
{
    return animatorDetail::setAnimator<luaCheckAttributeIndex, false>(L);
}

int luaItemSetAnimatorIx(lua_State* L)
{
    return animatorDetail::setAnimator<luaAnyIndexOf<ApiItem>, false>(L);
}

// The form only decides which arguments are read. Whether samples are installed as an array
// follows from the attribute, so the plain setter works on array attributes too, with numTimes
// taken from the number of values.
int luaItemSetArrayAnimator(lua_State* L)
{
    return animatorDetail::setAnimator<luaCheckAttributeIndex, true>(L);
}

int luaItemSetArrayAnimatorIx(lua_State* L)
{
    return animatorDetail::setAnimator<luaAnyIndexOf<ApiItem>, true>(L);
}

int luaItemClearAnimator(lua_State* L)
{
    return animatorDetail::clearAnimator<luaCheckAttributeIndex>(L);
}

int luaItemClearAnimatorIx(lua_State* L)
{
    return animatorDetail::clearAnimator<luaAnyIndexOf<ApiItem>>(L);
}
