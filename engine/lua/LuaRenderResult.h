#pragma once
// One result of a script's blocking render: the pass, its change level, sample counts and
// times, and a copy of its image (top row first).

#include <cstdint>

#include "lua/LuaProperties.h"
#include "nodes/RefCounter.h"

class ImageBuffer;
namespace Zizuza
{
struct ApiRenderImage;
}

class LuaRenderResult : public LuaProperties
{
public:
    // Pass -1, every counter 0, no image.
    LuaRenderResult();

    // Copies the figures and the pixels of a lent render image.
    void store(const Zizuza::ApiRenderImage& image);

    float samples() const;
    float renderTime() const;
    int32_t maxSamples() const;
    RefPtr<ImageBuffer> image() const;
};
