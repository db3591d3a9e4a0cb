/*
 * Builds the default preview settings once per process and starts each new PreviewSettings from
 * them. A temporary node graph supplies the imager and material preview kernel nodes, whose values
 * are turned into records and kept in a static. The settings objects share the imager record but
 * each own a copy of the kernel fields, because the job's object size, node and type are written
 * into those.
 */
#include "render/PreviewSettings.h"

#include <limits>

#include "base/NeverDestroyed.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypes.h"
#include "nodes/RootNodeGraph.h"
#include "render/ImagerSettings.h"
#include "render/KernelSettings.h"

namespace previewSettingsDetail {

// The linear ("Linear/Off") response preset.
constexpr std::int32_t linearResponse = 400;
// Writes evaluate the node at once, without announcing the change to anyone.
constexpr EvaluationMode quietEvaluation = 1;

// Larger values would not fit the signed field and could turn negative: 3000000000 becomes
// 2147483647, while 50 stays 50.
std::int32_t clampedDimension(std::uint32_t value)
{
    return value > std::uint32_t(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                           : std::int32_t(value);
}

struct Defaults
{
    RefPtr<ImagerSettingsData> imager;
    KernelSettingsFields kernel{};
};

Defaults buildDefaults()
{
    Defaults built;
    // The graph ends with this function, so no pointer to its nodes may leave; the result holds
    // only a counted imager record and a copy of the kernel fields.
    RootNodeGraph graph;
    Node* imagerNode = graph.createNode(NT_IMAGER_CAMERA, 0, "", false, true, {0, 0});
    Node* kernelNode = graph.createNode(NT_KERN_MATPREVIEW, 0, "", false, true, {0, 0});
    if (imagerNode != nullptr)
    {
        if (Node* response = imagerNode->pin(P_RESPONSE).inputNode())
        {
            AttributeValue value(response->attributes().valueById(A_VALUE));
            value.setInt(linearResponse);
            response->setAttrValue(A_VALUE, value, quietEvaluation);
        }
        // The pins are written before the imager record is built from the node below, so that the
        // record carries these values.
        imagerNode->pin(P_VIGNETTING).writeFloat(0.0f, quietEvaluation);
        imagerNode->pin(P_GAMMA).writeFloat(2.2f, quietEvaluation);
        imagerNode->pin(P_EXPOSURE).writeFloat(1.0f, quietEvaluation);
        ImagerSettings imagerSettings;
        imagerSettings.setItem(imagerNode);
        imagerSettings.update(1);
        std::uint64_t stamp = 0;
        imagerSettings.get(built.imager, stamp);
    }
    if (kernelNode != nullptr)
    {
        KernelSettings kernelSettings(KernelSettings::Use::MaterialPreview);
        kernelSettings.setItem(kernelNode);
        kernelSettings.update(1);
        RefPtr<KernelSettingsData> record;
        std::uint64_t stamp = 0;
        kernelSettings.get(record, stamp);
        if (record)
            built.kernel = record->payload();
    }
    // Covers an imager node that could not be created or gave no record. Rendering dereferences
    // the imager without a check, so it must not be null; a missing kernel record leaves the
    // kernel fields value-initialized.
    if (!built.imager)
        built.imager = RefPtr<ImagerSettingsData>(new ImagerSettingsData());
    return built;
}

// Never destroyed: render threads copy them until the library's stop at process exit. The
// imager record is published and never changed, so every preview shares it.
const Defaults& defaults()
{
    // A static local is initialized by the first caller while others wait, so threads that arrive
    // together still build one set.
    static const NeverDestroyed<Defaults> built(buildDefaults());
    return *built;
}

} // namespace previewSettingsDetail

PreviewSettings::PreviewSettings() : imager(previewSettingsDetail::defaults().imager)
{
    // The default fields go in first: the next call writes the object size into the same fields,
    // and the reverse order would overwrite it.
    kernel.setPayload(previewSettingsDetail::defaults().kernel);
    setSamplesAndObjectSize(defaultMaxSamples, 1.0f);
    resolution.width = resolution.height = defaultSize;
}

void PreviewSettings::prepareDefaults()
{
    previewSettingsDetail::defaults();
}

void PreviewSettings::setSamplesAndObjectSize(std::uint32_t samples, float objectSize)
{
    maxSamples = samples;
    kernel.preview.previewSize = objectSize;
}

void PreviewSettings::setResolution(std::pair<std::uint32_t, std::uint32_t> size)
{
    resolution.width = previewSettingsDetail::clampedDimension(size.first);
    resolution.height = previewSettingsDetail::clampedDimension(size.second);
}
