#pragma once
// Replaces a mesh's polygons by its subdivision surface at the mesh's subdivision level. The
// polygons are read from the mesh's attribute container, checked (a polygon that would break the
// surface's manifold topology is left out with its reasons), compacted to the vertices they use
// and handed with creases, corners and UV seams to a refinement back end; every level's vertices
// and the finest faces, with the material, object and smoothing group of the polygon each comes
// from, are written back into the same container.
//
// Arrays that contradict one another as a whole (index arrays shorter than the corners they serve,
// short crease, sharpness or per-polygon arrays) leave the container unchanged after one error
// line. Levels above maxLevel are clamped; a mesh whose refinement could hold more than
// maxRefinedCorners corners over all its levels is not subdivided.
//
// The compile's cancel byte (setCancelFlag) is read between the steps, between refinement
// levels and between batches of faces; a cancelled call leaves the container unchanged and
// writes no line. With its own back end and a cancel byte, the subdivider works on a helper
// thread that it stops waiting for at a cancel, so the call returns within milliseconds
// however long OpenSubdiv's current call takes.

#include <cstdint>
#include <memory>

#include "geometry/Cancelable.h"

class AttributeContainer;
class SubdivisionBackend;

class Subdivider : public Cancelable
{
public:
    static constexpr int maxLevel = 10;
    // Bounds the vertices of all levels together (a vertex is at least one corner), so sizes are
    // known to fit before anything is allocated.
    static constexpr uint64_t maxRefinedCorners = uint64_t(1) << 28;

    // Refines on OpenSubdiv's CPU library.
    Subdivider();
    // Refines through the given back end, which must outlive the subdivider.
    explicit Subdivider(SubdivisionBackend& backend);
    ~Subdivider();
    Subdivider(const Subdivider&) = delete;
    Subdivider& operator=(const Subdivider&) = delete;

    void subdivide(AttributeContainer& mesh);

private:
    // Shared with a helper that may outlive the subdivider once abandoned.
    std::shared_ptr<SubdivisionBackend> ownBackend;
    SubdivisionBackend* backend;
};
