#include "render/MultiLayerExrExporter.h"

#include <memory>
#include <utility>

#include "image/ImageSaveJob.h"
#include "image/RenderResult.h"

MultiLayerExrExporter::MultiLayerExrExporter(RenderTarget& target, const FileName& output, bool tonemapBeauty,
                                             ExrCompressionType exrCompression, bool halfFloats,
                                             std::vector<std::string> attributes, bool queueSaves)
    : RenderPassesExporter(target, tonemapBeauty ? HDR_TONEMAP : HDR_TONEMAP_LINEAR, queueSaves),
      file(output),
      compression(exrCompression),
      half(halfFloats),
      headerAttributes(std::move(attributes))
{
}

std::string MultiLayerExrExporter::exportName(RenderPassId pass) const
{
    return pass == RENDER_PASS_BEAUTY ? std::string() : std::string(renderPassName(pass));
}

bool MultiLayerExrExporter::collect(const std::vector<RenderPassExport>& entries)
{
    ExrLayerSet set;
    set.half = half;
    // A lone name at the end has no value and is left out.
    for (size_t at = 0; at + 1 < headerAttributes.size(); at += 2)
        set.attributes.emplace(headerAttributes[at], headerAttributes[at + 1]);

    std::vector<RefPtr<RenderResult>> results;
    for (const RenderPassExport& entry : entries)
    {
        beginPass(entry.id);
        RefPtr<RenderResult> result(new RenderResult());
        if (!fetchPass(*result))
            return false;
        results.push_back(result);
        set.layers.emplace(entry.exportName, result);
    }

    if (set.layers.empty())
    {
        error = "no render passes to export";
        return false;
    }
    auto writer = std::make_unique<ExrWriter>(set.layers.begin()->second->size(), compression);
    if (!writer->addLayers(set))
    {
        // Passes of different sizes cannot share one file.
        error = "failed to add the render passes to " + file.toString();
        return false;
    }
    jobs.push_back(RefPtr<ImageSaveJob>(new ImageSaveJob(std::move(writer), file, results)));
    return true;
}
