#include "render/RenderTarget.h"

#include "render/RenderPassesInfoTask.h"
#include "render/RenderResult.h"

void RenderTarget::setRenderRegion(bool, Zizuza::Vec2<std::uint32_t>, Zizuza::Vec2<std::uint32_t>)
{
}

void RenderTarget::renderRegion(bool& active, Zizuza::Vec2<std::uint32_t>& minimum,
                                Zizuza::Vec2<std::uint32_t>& maximum) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    active = regionActive;
    minimum = {regionMin[0], regionMin[1]};
    maximum = {regionMax[0], regionMax[1]};
}

void RenderTarget::setAsyncTonemapType(std::uint32_t)
{
}

std::uint32_t RenderTarget::asyncTonemapType() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return asyncTonemapTypeValue;
}

bool RenderTarget::setAsyncTonemapPasses(const RenderPassIdSet&)
{
    return false;
}

RenderPassIdSet RenderTarget::asyncTonemapPasses() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return asyncTonemapPassSet;
}

bool RenderTarget::setAsyncTonemapPass(RenderPassId)
{
    return false;
}

RenderPassId RenderTarget::firstAsyncTonemapPass() const
{
    return RENDER_PASS_BEAUTY;
}

bool RenderTarget::loadHdrResult(RenderPassId, std::uint32_t, RenderResult&)
{
    return false;
}

bool RenderTarget::pick(std::uint32_t, std::uint32_t, bool, bool, bool, std::vector<PickIntersection>& intersections)
{
    intersections.clear();
    return false;
}

bool RenderTarget::pickWhitePoint(std::uint32_t, std::uint32_t, Zizuza::Vec3<float>&)
{
    return false;
}

void RenderTarget::wakeRenderThreads()
{
}

bool RenderTarget::takePickRequest(RenderThread*, std::uint32_t&, std::uint32_t&, std::uint32_t&)
{
    return false;
}

void RenderTarget::deliverPickResults(const std::vector<PickHit>&, const Zizuza::Vec3<float>&)
{
}

bool RenderTarget::takeHdrRequest(RenderThread*, RenderPassId&, std::uint32_t&)
{
    return false;
}

void RenderTarget::deliverHdrResult(RenderResult*)
{
}

RefPtr<RenderPassesInfoTask> RenderTarget::takeInfoJob(RenderThread*)
{
    return RefPtr<RenderPassesInfoTask>();
}

void RenderTarget::deliverInfoJob(const RefPtr<RenderPassesInfoTask>&)
{
}

void RenderTarget::releaseRequestsOf(RenderThread*)
{
}

void RenderTarget::renderPassStatistics(RenderPassId, Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level,
                                        Zizuza::RenderPassStats& record)
{
    size = {0, 0};
    level = 0;
    record = Zizuza::RenderPassStats();
}

void RenderTarget::allRenderPassesStatistics(Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level,
                                             std::vector<Zizuza::RenderPassStats>& list)
{
    size = {0, 0};
    level = 0;
    list.clear();
}

DeviceMemoryStatistics RenderTarget::memoryStatistics() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return memoryStats;
}

void RenderTarget::geometryStatistics(std::uint32_t& triangles, std::uint32_t& displacementTriangles,
                                      std::uint32_t& hairSegments, std::uint32_t& meshes) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    triangles = statistics.triangles;
    displacementTriangles = statistics.displacementTriangles;
    hairSegments = statistics.hairSegments;
    meshes = statistics.meshes;
}
