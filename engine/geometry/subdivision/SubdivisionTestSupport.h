#pragma once
// OpenSubdiv's own uniform Catmull-Clark refinement of a mesh through its bare Far interface, for
// tests and benchmarks to hold the subdivider against: vertex and face-varying boundaries as the
// mesh attributes' default (edge and corner), every level's vertices and the finest faces' UVs.
// It shares no code with the subdivider or its back end.

#include <cstddef>
#include <memory>
#include <vector>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include "base/ApiRecords.h"

namespace openSubdivReference
{
struct Point
{
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const Point& s, float w)
    {
        p[0] += w * s.p[0];
        p[1] += w * s.p[1];
        p[2] += w * s.p[2];
    }
};

struct Refinement
{
    size_t faces = 0;
    std::vector<Point> vertices; // levels 0 to the refinement level, one after another
    std::vector<Point> uvs;      // per finest face corner, when UVs were given
};

// UVs are optional: one value index per face corner into uvs.
inline Refinement refine(const std::vector<Zizuza::Vec3<float>>& positions, const std::vector<int>& sizes,
                         const std::vector<int>& indices, const std::vector<Zizuza::Vec3<float>>& uvs,
                         const std::vector<int>& uvIndices, int level)
{
    namespace Far = OpenSubdiv::Far;
    namespace Sdc = OpenSubdiv::Sdc;
    Far::TopologyDescriptor descriptor;
    descriptor.numVertices = int(positions.size());
    descriptor.numFaces = int(sizes.size());
    descriptor.numVertsPerFace = sizes.data();
    descriptor.vertIndicesPerFace = indices.data();
    Far::TopologyDescriptor::FVarChannel channel;
    const bool withUvs = !uvs.empty();
    if (withUvs)
    {
        channel.numValues = int(uvs.size());
        channel.valueIndices = uvIndices.data();
        descriptor.numFVarChannels = 1;
        descriptor.fvarChannels = &channel;
    }
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_PLUS1);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(descriptor, Factory::Options(Sdc::SCHEME_CATMARK, options)));
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));

    Refinement result;
    result.faces = size_t(refiner->GetLevel(level).GetNumFaces());
    result.vertices.resize(size_t(refiner->GetNumVerticesTotal()));
    for (size_t i = 0; i < positions.size(); ++i)
        result.vertices[i] = Point{{positions[i].x, positions[i].y, positions[i].z}};
    std::vector<Point> uvValues(withUvs ? size_t(refiner->GetNumFVarValuesTotal(0)) : 0);
    for (size_t i = 0; withUvs && i < uvs.size(); ++i)
        uvValues[i] = Point{{uvs[i].x, uvs[i].y, 0.0f}};
    Far::PrimvarRefiner primvars(*refiner);
    Point* source = result.vertices.data();
    Point* uvSource = uvValues.data();
    for (int l = 1; l <= level; ++l)
    {
        Point* refined = source + refiner->GetLevel(l - 1).GetNumVertices();
        primvars.Interpolate(l, source, refined);
        source = refined;
        if (withUvs)
        {
            Point* refinedUvs = uvSource + refiner->GetLevel(l - 1).GetNumFVarValues(0);
            primvars.InterpolateFaceVarying(l, uvSource, refinedUvs);
            uvSource = refinedUvs;
        }
    }
    if (withUvs)
    {
        result.uvs.reserve(result.faces * 4);
        for (int f = 0; f < int(result.faces); ++f)
            for (int value : refiner->GetLevel(level).GetFaceFVarValues(f))
                result.uvs.push_back(uvSource[value]);
    }
    return result;
}
} // namespace openSubdivReference
