#include "shaders/GradientTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/Log.h"
#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "nodes/Node.h"
#include "shaders/ShaderSystem.h"

namespace gradientTablesDetail
{
constexpr size_t gradientFloats = 2 * tableBlockLength;
constexpr int lastPosition = int(tableBlockLength) - 1;

struct Stop
{
    int32_t position;
    uint16_t entry;
};

// Writes the code, reserves the blocks and writes the entry's table word; binds the table
// callback, which the caller runs once the entries the table names exist, and which runs again
// after every edit of the node. The binding has no callback when the blocks could not be had.
UpdateBinding reserveTable(ShaderSystem& system, ShaderInfo& entry, uint16_t code, ShaderWord tableWord,
                           size_t blocks, BindingCallback fill)
{
    system.setWord(entry.index, codeWord, code);
    const uint16_t block = system.appendTableBlocks(blocks);
    system.setWord(entry.index, tableWord, block);
    UpdateBinding binding;
    if (block == noneOperand)
        return binding;
    binding.callback = fill;
    binding.target = &entry;
    binding.index = uint64_t(block) * tableBlockLength;
    entry.bindings.push_back(binding);
    return binding;
}

int32_t tablePosition(float offset)
{
    if (!(offset > 0.0f))
        return 0;
    if (offset > 1.0f)
        return lastPosition;
    return int32_t(std::floor(offset * float(lastPosition) + 0.5f));
}

// The entry a stop's value reads: what its node compiled to, or the default diffuse colour
// (what an empty stop compiled to) for a pin without a compiled node.
uint16_t stopEntry(const ShaderSystem& system, const NodePin& pin)
{
    const ShaderInfo* info = system.findInfo(pin.inputNode());
    if (!info || !info->node || !info->compiled || info->index == noneOperand)
        return system.defaults().diffuse;
    return info->index;
}

size_t usedControlPoints(const Node& gradient)
{
    return std::min(gradient.dynamicPinList().size() / 2, size_t(tableControlPoints));
}

// Positions strictly increasing from 0 to 255, record order kept among equal positions.
void spaceStops(std::vector<Stop>& stops)
{
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.position < b.position; });
    const size_t last = stops.size() - 1;
    for (size_t i = 1; i < last; ++i)
        if (stops[i].position <= stops[i - 1].position)
            stops[i].position = stops[i - 1].position + 1;
    for (size_t i = last - 1; i >= 1; --i)
    {
        if (stops[i].position < stops[i + 1].position)
            break;
        stops[i].position = stops[i + 1].position - 1;
    }
}

std::vector<Stop> gradientStops(const ShaderSystem& system, Node& gradient)
{
    const std::vector<NodePin*>& pins = gradient.dynamicPinList();
    const size_t count = usedControlPoints(gradient);
    std::vector<Stop> stops;
    stops.reserve(count + 2);
    stops.push_back({0, stopEntry(system, gradient.pin(P_MIN))});
    for (size_t k = 0; k < count; ++k)
        stops.push_back({tablePosition(pins[2 * k]->readFloat()), stopEntry(system, *pins[2 * k + 1])});
    stops.push_back({lastPosition, stopEntry(system, gradient.pin(P_MAX))});
    spaceStops(stops);
    return stops;
}

void writeEntry(float* table, size_t k, float weight, uint32_t pair)
{
    table[2 * k] = weight;
    std::memcpy(&table[2 * k + 1], &pair, sizeof pair);
}

// Between two stops the weight runs linearly from the one to the other. The stop with the even
// number always sits in the high half of the pair, so the weight falls where it is the end.
void fillGradient(float* table, const std::vector<Stop>& stops)
{
    size_t a = 0;
    uint32_t pair = 0;
    float weight = 0.0f;
    float step = 0.0f;
    for (int k = 0; k < lastPosition; ++k)
    {
        if (k == 0 || k == stops[a + 1].position)
        {
            if (k != 0)
                ++a;
            const float d = 1.0f / float(stops[a + 1].position - stops[a].position);
            const bool even = a % 2 == 0;
            const uint16_t high = even ? stops[a].entry : stops[a + 1].entry;
            const uint16_t low = even ? stops[a + 1].entry : stops[a].entry;
            pair = (uint32_t(high) << 16) | low;
            weight = even ? 0.0f : 1.0f;
            step = even ? d : -d;
        }
        else
            weight += step;
        writeEntry(table, size_t(k), weight, pair);
    }
    writeEntry(table, size_t(lastPosition), (stops.size() - 1) % 2 == 1 ? 1.0f : 0.0f, pair);
}

float finiteOr(float value, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, -1e30f, 1e30f);
}
} // namespace gradientTablesDetail

void GradientTables::compileGradientTexture(ShaderSystem& system, ShaderInfo& entry)
{
    using namespace gradientTablesDetail;
    Node& gradient = *entry.node;
    const UpdateBinding table = reserveTable(system, entry, shaderCode::gradient, gradientWord::table,
                                             gradientFloats / tableBlockLength, &GradientTables::updateGradientTable);
    const std::vector<NodePin*>& pins = gradient.dynamicPinList();
    const size_t count = usedControlPoints(gradient);
    if (pins.size() / 2 > count)
        Log::error("Gradient %s has %u control points; only the first %d are used", describeItem(&gradient).c_str(),
                   unsigned(pins.size() / 2), int(tableControlPoints));
    // Compiled for their entries only: the table finds them by node.
    for (size_t k = 0; k < count; ++k)
        system.compileTexture(pins[2 * k + 1]->connectedItem(), system.defaults().diffuse);
    system.compileTexture(heldItem(gradient, P_MIN), system.defaults().diffuse);
    system.compileTexture(heldItem(gradient, P_MAX), system.defaults().diffuse);
    system.setWord(entry.index, gradientWord::input,
                   system.compileTexture(heldItem(gradient, P_INPUT), system.defaults().texture));
    system.bindPinValue(entry, gradientWord::smooth, P_SMOOTH, 0xFFFF);
    if (table.callback)
        table.callback(system, table);
}

void GradientTables::compileFalloffTexture(ShaderSystem& system, ShaderInfo& entry)
{
    const UpdateBinding table =
        gradientTablesDetail::reserveTable(system, entry, shaderCode::falloff, falloffWord::table, 1,
                                           &GradientTables::updateFalloffTable);
    if (table.callback)
        table.callback(system, table);
}

void GradientTables::updateGradientTable(ShaderSystem& system, const UpdateBinding& binding)
{
    using namespace gradientTablesDetail;
    Node* gradient = binding.target ? binding.target->node : nullptr;
    if (!gradient)
        return;
    const std::vector<Stop> stops = gradientStops(system, *gradient);
    if (float* table = system.tableForWrite(binding.index, gradientFloats))
        fillGradient(table, stops);
}

void GradientTables::updateFalloffTable(ShaderSystem& system, const UpdateBinding& binding)
{
    using gradientTablesDetail::finiteOr;
    Node* falloff = binding.target ? binding.target->node : nullptr;
    float* table = falloff ? system.tableForWrite(binding.index, tableBlockLength) : nullptr;
    if (!table)
        return;
    float skew = falloff->pin(P_FALLOFF).readFloat();
    skew = std::isnan(skew) ? 1.0f : std::max(skew, smallestFalloffSkew);
    const float normal = finiteOr(falloff->pin(P_NORMAL).readFloat(), 0.0f);
    const float grazing = finiteOr(falloff->pin(P_GRAZING).readFloat(), 0.0f);
    const float c = 1.0f / 255.0f;
    for (size_t i = 0; i < tableBlockLength; ++i)
    {
        // The bases are kept inside 0..1, where any power stays finite.
        const float x = std::min(float(i) * c, 1.0f);
        if (skew > 1.0f)
        {
            const float m = std::pow(x, skew);
            table[i] = (1.0f - m) * normal + m * grazing;
        }
        else
        {
            const float m = std::pow(std::max(1.0f - x, 0.0f), 1.0f / skew);
            table[i] = (1.0f - m) * grazing + m * normal;
        }
    }
}
