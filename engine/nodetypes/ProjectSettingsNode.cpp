/*
 * Declares the attributes and the type record of the project settings node, and repairs two of its
 * integer codes on evaluation. The record lists no pins, so the settings are held purely as
 * attributes with the defaults given here. onEvaluate hands the subsampling and the clay mode in
 * turn to keepIntWithin, which changes a value only when it is not one of the allowed codes.
 */
#include "nodetypes/ProjectSettingsNode.h"

#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace projectSettingsNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeInt(A_RENDER_PRIORITY, "Render priority used in the project.", 2),
    AttributeInfo::makeInt(A_CLAY_MODE, "Clay mode setting", 0),
    AttributeInfo::makeInt(A_SUBSAMPLING, "Subsampling setting to use while the user is tweaking settings", 1),
    AttributeInfo::makeBool(A_FIT_RESOLUTION,
                            "If TRUE, the render image size will be fitted to the same size as the Zizuza viewport.",
                            false),
    AttributeInfo::makeFilename(A_BACKGROUND_IMAGE_PATH, "Path to the background image to use in the render viewport.",
                                AttributeId(0)),
    AttributeInfo::makeBool(A_USE_BACKGROUND_IMAGE, "TRUE if we use a background image in the render viewport.",
                            false),
    AttributeInfo::makeBool(A_RENDER_RENDERTARGET_NODES, "If TRUE, render target nodes are rendered when selected.",
                            true),
    AttributeInfo::makeBool(A_RENDER_MESH_NODES, "If TRUE, mesh nodes are rendered when selected.", true),
    AttributeInfo::makeBool(A_RENDER_MATERIAL_NODES, "If TRUE, material nodes are rendered when selected.", true),
    AttributeInfo::makeBool(A_RENDER_TEXTURE_NODES, "If TRUE, texture nodes are rendered when selected.", false),
    AttributeInfo::makeFloat(A_TIME, "The time stamp of the project.", 0.0f),
    AttributeInfo::makeInt(A_SHUTTER_ALIGNMENT, "Specify how the shutter interval is aligned to the current time.", 3),
    AttributeInfo::makeFloat(A_SHUTTER_TIME, "The shutter time stamp of the project.", 1.0f / 24.0f),
    AttributeInfo::makeFloat(A_FRAMES_PER_SECOND, "The number of frames per second.", 24.0f),
};

const NodeInfo info(NT_PROJECT_SETTINGS, PT_UNKNOWN, "Project settings", "Project settings", 0, 0,
                    createNodeOfClass<ProjectSettingsNode>, nullptr, 0, attributes, uint32_t(std::size(attributes)));

// Compares the current value with each allowed code and returns at the first match, so a valid
// value is neither rewritten nor reported. The fallback must itself be one of the allowed codes,
// or every evaluation would write again.
void keepIntWithin(AttributeContainer& attributes, AttributeId id, std::initializer_list<int32_t> allowed,
                   int32_t fallback)
{
    AttributeValue& value = attributes.valueById(id);
    const int32_t current = value.getInt();
    for (int32_t v : allowed)
        if (v == current)
            return;
    value.setInt(fallback);
    // Reached only after a real replacement, so an unchanged setting causes no report to the
    // container.
    attributes.noteWrite(value);
}

} // namespace projectSettingsNodeDetail

bool ProjectSettingsNode::onEvaluate()
{
    using projectSettingsNodeDetail::keepIntWithin;
    // The codes have a gap, so a clamp to a range would not do: 3 lies between 1 and 4 but still
    // has to become 1.
    keepIntWithin(attributes(), A_SUBSAMPLING, {1, 2, 4}, 1);
    keepIntWithin(attributes(), A_CLAY_MODE, {0, 1, 2}, 0);
    // The result is the same whether or not a value was replaced.
    return true;
}
