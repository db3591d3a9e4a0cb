/*
 * Turns the steps of a float CDF table into alias columns, each a share to keep and another
 * entry's index packed into one Float2. columnsOf finds the distributions in the table, stepsOf
 * reads the probabilities of one, and columnsFor pairs entries below a full column with entries
 * above one. The result lies parallel to the CDF, while the indices inside a column count from the
 * start of its own distribution.
 */
#include "geometry/emission/EmitterAliasTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "contract/EmitterRecords.h"

namespace emitterAliasTable {

namespace {

Float2 column(float keep, std::uint32_t other)
{
    const emitterRecord::Alias alias{keep, other};
    Float2 stored;
    // The index travels as raw bits: converted to float, some indices above 2^24 would be rounded.
    std::memcpy(&stored, &alias, sizeof stored);
    return stored;
}

std::uint32_t wordOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The steps of the CDF elements [first, first + count), as the kernel takes them.
std::vector<double> stepsOf(const std::vector<float>& cdf, std::size_t first, std::size_t count)
{
    std::vector<double> steps(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // A CDF of {0, 0.25, 0.75} gives the steps 0.25, 0.5 and 0.25; where it falls, the step is
        // 0 and not negative.
        const float next = i + 1 < count ? cdf[first + i + 1] : 1.0f;
        steps[i] = double(std::max(0.0f, next - cdf[first + i]));
    }
    return steps;
}

} // namespace

std::vector<Float2> columnsFor(const std::vector<double>& probabilities)
{
    const std::size_t count = probabilities.size();
    std::vector<Float2> columns(count);
    double total = 0.0;
    for (double p : probabilities)
        total += p;
    // The negated test also catches a NaN total, ahead of the division by it.
    if (!(total > 0.0))
    {
        for (std::size_t i = 0; i < count; ++i)
            columns[i] = column(1.0f, std::uint32_t(i));
        return columns;
    }
    // Each entry's share of count columns; the ones below a column take the rest of their
    // column from one above, which keeps what it has left.
    std::vector<double> share(count);
    std::vector<std::uint32_t> small, large;
    for (std::size_t i = 0; i < count; ++i)
    {
        share[i] = probabilities[i] / total * double(count);
        (share[i] < 1.0 ? small : large).push_back(std::uint32_t(i));
    }
    while (!small.empty() && !large.empty())
    {
        const std::uint32_t less = small.back(), more = large.back();
        small.pop_back();
        columns[less] = column(float(share[less]), more);
        // For {0.25, 0.75} the shares are 0.5 and 1.5: column 0 keeps 0.5 and names entry 1, whose
        // share drops to 1.0, a whole column.
        share[more] -= 1.0 - share[less];
        if (share[more] < 1.0)
        {
            large.pop_back();
            small.push_back(more);
        }
    }
    // What is left is a whole column each, up to rounding.
    for (const std::vector<std::uint32_t>* rest : {&small, &large})
        for (std::uint32_t i : *rest)
            columns[i] = column(1.0f, i);
    return columns;
}

std::vector<Float2> columnsOf(const std::vector<float>& cdf, std::size_t instances, std::size_t meshes)
{
    if (instances == 0 || cdf.size() < instances)
        return {};
    std::vector<Float2> columns(cdf.size(), column(0.0f, 0));
    auto place = [&](std::size_t first, std::size_t count) {
        const std::vector<Float2> own = columnsFor(stepsOf(cdf, first, count));
        std::copy(own.begin(), own.end(), columns.begin() + long(first));
    };
    place(0, instances);
    if (meshes == 0 || cdf.size() < instances + meshes + 1)
        return columns;
    for (std::size_t k = 0; k < meshes; ++k)
    {
        // The start table holds integers as float bits; a range that is empty, overlaps the tables
        // before it or runs past the CDF keeps its zero columns.
        const std::size_t start = wordOf(cdf[instances + k]), end = wordOf(cdf[instances + k + 1]);
        if (start >= instances + meshes + 1 && start < end && end <= cdf.size())
            place(start, end - start);
    }
    return columns;
}

} // namespace emitterAliasTable
