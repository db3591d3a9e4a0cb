#pragma once
// The same rays through Embree 3's rtcIntersect1, for the benchmarks that set Embree beside the
// reference traversal: its rate, and the rays whose hit differs from ours (one side hits and the
// other not, or the distances differ by more than 1e-4 relative).

#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "contract/ReferenceTraversal.h"

struct EmbreeTrace
{
    double raysPerSecond = 0.0;
    size_t disagreements = 0;
};

inline EmbreeTrace traceWithEmbree(RTCScene scene, const std::vector<TraversalRay>& rays,
                                   const std::vector<TraversalHit>& ours)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::vector<RTCRayHit> results(rays.size());
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < rays.size(); ++i)
    {
        RTCRayHit& r = results[i];
        r.ray.org_x = rays[i].origin.x, r.ray.org_y = rays[i].origin.y, r.ray.org_z = rays[i].origin.z;
        r.ray.dir_x = rays[i].direction.x, r.ray.dir_y = rays[i].direction.y, r.ray.dir_z = rays[i].direction.z;
        r.ray.tnear = 0.0f, r.ray.tfar = FLT_MAX, r.ray.time = 0.0f, r.ray.mask = ~0u, r.ray.id = 0, r.ray.flags = 0;
        r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &r);
    }
    EmbreeTrace trace;
    trace.raysPerSecond =
        double(rays.size()) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (size_t i = 0; i < rays.size(); ++i)
    {
        const bool embreeHit = results[i].hit.geomID != RTC_INVALID_GEOMETRY_ID;
        if (embreeHit != ours[i].isHit()
            || (embreeHit && std::fabs(results[i].ray.tfar - ours[i].t) > 1e-4f * std::max(1.0f, ours[i].t)))
            ++trace.disagreements;
    }
    return trace;
}
