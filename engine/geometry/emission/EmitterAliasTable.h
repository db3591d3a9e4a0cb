#pragma once
// The alias columns (Vose's method) that follow the emitter records, one for every element of
// the emission CDF, so that the sampling kernel chooses an instance or a triangle in constant
// time instead of searching the CDF. Each distribution's columns give every entry the
// probability the kernel reports for it: the CDF's step to the next entry (to 1 after the last).

#include <cstddef>
#include <vector>

#include "contract/GeometryTypes.h"

namespace emitterAliasTable {

// The columns of one distribution: the probabilities of its entries (each at least 0, summing
// to about 1; all 0 leaves every entry to itself, and the kernel then samples nothing).
std::vector<Float2> columnsFor(const std::vector<double>& probabilities);

// The columns of every distribution of the table: for a scene of one mesh (meshes 0) the one
// distribution of `instances` entries; else the instances' and each mesh's, with empty columns
// for the start table. Nothing for a table without instances.
std::vector<Float2> columnsOf(const std::vector<float>& cdf, std::size_t instances, std::size_t meshes);

} // namespace emitterAliasTable
