#pragma once
// Exports every chosen pass as one layer of a single EXR file: the beauty pass as the unnamed
// layer (R, G, B, A), every other pass as a layer named by its display name.

#include <string>
#include <vector>

#include "base/FileName.h"
#include "image/ExrWriter.h"
#include "render/RenderPassesExporter.h"

class MultiLayerExrExporter : public RenderPassesExporter
{
public:
    // tonemapBeauty takes the passes from the target's HDR tonemapping instead of its linear
    // output. headerAttributes are name, value, name, value ...: string attributes of the file.
    MultiLayerExrExporter(RenderTarget& target, const FileName& file, bool tonemapBeauty,
                          ExrCompressionType compression, bool half, std::vector<std::string> headerAttributes,
                          bool queueSaves);

    // Empty for the beauty pass (the unnamed layer), the pass's display name otherwise.
    std::string exportName(RenderPassId pass) const override;

protected:
    bool collect(const std::vector<RenderPassExport>& entries) override;

private:
    FileName file;
    ExrCompressionType compression;
    bool half;
    std::vector<std::string> headerAttributes;
};
