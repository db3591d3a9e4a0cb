#pragma once
// One requested material or texture preview as the job manager files it, and the interface
// through which its requester hears of the result.

#include <cstdint>

#include "shaders/ShaderData.h"

class PreviewRender;
class RenderResult;

// Called on a render thread while the job manager's lock is held: an implementation must not
// wait for anything that waits for that lock. An image without pixels reports a failure.
class PreviewRenderCallback
{
public:
    virtual void previewRendered(std::uint32_t jobId, const RenderResult& image) = 0;

protected:
    ~PreviewRenderCallback() = default;
};

enum PreviewType : std::int32_t
{
    PREVIEW_PLANE = 1,
    PREVIEW_SPHERE = 2,
};

struct PreviewJob
{
    // Shares the requesting shader system's arrays: the system may change or go meanwhile.
    ShaderData shaders;
    std::uint16_t shaderNodeIndex = 0;
    std::uint32_t maxSamples = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float objectSize = 0;
    std::int32_t previewType = PREVIEW_SPHERE;
    std::uint8_t previewFlag = 0;
    PreviewRenderCallback* callback = nullptr; // not owned
    PreviewRender* render = nullptr;           // not owned; set once a render thread took the job
};

// The size a job carries as one 64-bit value: width in the low half, height in the high half.
inline std::uint64_t packPreviewSize(std::uint32_t width, std::uint32_t height)
{
    return std::uint64_t{width} | (std::uint64_t{height} << 32);
}
inline std::uint32_t previewSizeWidth(std::uint64_t size) { return std::uint32_t(size); }
inline std::uint32_t previewSizeHeight(std::uint64_t size) { return std::uint32_t(size >> 32); }
