#include "nodetypes/LocalAppPreferencesNode.h"

#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/ConstRefArray.h"
#include "nodes/EngineVersion.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/RenderDeviceChoice.h"

namespace localAppPreferencesNodeDetail
{

// Mouse buttons: 1 LMB, 2 MMB, 3 RMB, 4 WHEEL, 5 WHEEL & MMB; modifier keys: 1 NONE, 2 SHIFT, 3 CTRL.
const AttributeInfo attributes[] = {
    AttributeInfo::makeBool(A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY,
                            "If set to TRUE, the interactive loading of geometry from files will ask the user to "
                            "edit/confirm the import options.",
                            false),
    AttributeInfo::makeString(A_SCRIPT_DIRECTORY, "Directory containing Lua scripts.", ""),
    AttributeInfo::makeString(
        A_LOCALDB_DIR,
        "Directory containing the localDB files. If empty, localDB is stored under the user's preferences folder.", ""),
    AttributeInfo::makeBool(A_USE_RELATIVE_PATHS, "TRUE if we'd like to use relative paths", true),
    AttributeInfo::makeInt(A_COLOR_PICKER_SPACE, "Color picker space.", 2),
    AttributeInfo::makeInt(A_COLOR_PICKER_BOX_DISPLAY, "Color picker box display mode.", 2),
    AttributeInfo::makeInt(A_UNDO_STEPS_COUNT, "Undo steps count.", 1000),
    AttributeInfo::makeInt(A_RENDER_VIEWPORT_MODE, "Mode for the render viewport.", 2),
    AttributeInfo::makeInt(A_MAT_PREVIEW_IMG_SIZE, "Image size of material previews (in pixels).", 120),
    AttributeInfo::makeInt(A_MAT_PREVIEW_SHAPE, "Shape used to preview materials.", 2),
    AttributeInfo::makeInt(A_TEX_PREVIEW_SHAPE, "Shape used to preview textures.", 1),
    AttributeInfo::makeFloat(A_MAT_PREVIEW_DPI, "Pixel density used to preview materials.", 3779.528f),
    AttributeInfo::makeInt(A_MAT_PREVIEW_SAMPLES_PER_PIXEL, "Samples per pixel used for material previews.", 64),
    AttributeInfo::makeFloat(A_CAM_MOD_KEY_MULTIPLIER,
                             "Modifier key \"strength\". When holding the modifier key, all camera actions are made x "
                             "times faster or slower.",
                             10.0f),
    AttributeInfo::makeInt(A_CAM_MULTIPLIER_MOD_KEY, "Modifier key that triggers the camera multiplier.", 2),
    AttributeInfo::makeInt(A_CAM_ROT_MOUSE_BUTTON, "Camera rotation mouse button.", 1),
    AttributeInfo::makeBool(A_CAM_ROT_INVERT_FLAG, "Camera Rotation Invert Flag.", false),
    AttributeInfo::makeInt(A_CAM_ROT_MOD_KEY, "Camera Rotation Modifier Key.", 1),
    AttributeInfo::makeInt(A_CAM_PAN_MOUSE_BUTTON, "Camera Panning Mouse Button.", 3),
    AttributeInfo::makeBool(A_CAM_PAN_INVERT_FLAG, "Camera Panning Invert Flag.", false),
    AttributeInfo::makeInt(A_CAM_PAN_MOD_KEY, "Camera Panning Modifier Key.", 1),
    AttributeInfo::makeInt(A_CAM_ZOOM_MOUSE_BUTTON, "Camera Zoom Mouse Button.", 5),
    AttributeInfo::makeBool(A_CAM_ZOOM_INVERT_FLAG, "Camera Zoom Invert Flag.", false),
    AttributeInfo::makeInt(A_CAM_ZOOM_MOD_KEY, "Camera Zoom Modifier Key.", 1),
    AttributeInfo::makeInt(A_IMAGE_PAN_MOUSE_BUTTON, "Image Panning Mouse Button.", 1),
    AttributeInfo::makeBool(A_IMAGE_PAN_INVERT_FLAG, "Image Panning Invert Flag.", false),
    AttributeInfo::makeInt(A_IMAGE_PAN_MOD_KEY, "Image Panning Modifier Key", 3),
    AttributeInfo::makeInt(A_IMAGE_ZOOM_MOUSE_BUTTON, "Image Zoom Mouse Button.", 4),
    AttributeInfo::makeBool(A_IMAGE_ZOOM_INVERT_FLAG, "Image Zoom Invert Flag.", false),
    AttributeInfo::makeInt(A_IMAGE_ZOOM_MOD_KEY, "Image Zoom Modifier Key.", 3),
    AttributeInfo::makeFloat(A_SPACE_MOUSE_SENSITIVITY, "The sensitivity of the space mouse (3D-mouse).", 1.0f),
    AttributeInfo::makeBool(A_SPACE_MOUSE_INVERT, "The space mouse (3D-mouse) invert flag.", false),
    AttributeInfo::makeInt(A_NODE_GRAPH_EDITOR_SCROLL_ACTION, "Scrolling behaviour in the node graph editor.", 1),
    AttributeInfo(A_ACTIVE_RENDER_DEVICES_LIST, AT_INT, true, "List of the active device indexes."),
    AttributeInfo(A_RENDER_PRIORITY_LIST, AT_INT, true, "List of the device indexes that use priority."),
    AttributeInfo::makeString(A_LAST_PROJECT_DIRECTORY, "The last directory from where we loaded a project file.", ""),
    AttributeInfo::makeString(A_LAST_IMAGE_DIRECTORY, "The last directory from where we loaded an image file.", ""),
    AttributeInfo::makeString(A_LAST_GEOMETRY_DIRECTORY, "The last directory from where we loaded a geometry file.",
                              ""),
    AttributeInfo::makeString(A_LAST_RENDER_DIRECTORY, "The last directory where we saved a rendered image.", ""),
    AttributeInfo(A_RECENT_PROJECT_FILES, AT_STRING, true, "List of recently opened or saved project files."),
    AttributeInfo::makeString(A_NODE_GRAPH_EDITOR_TOOLBAR,
                              "String describing the toolbar layout of the node graph editor in this pane.", ""),
    AttributeInfo::makeString(A_OUTLINER_TOOLBAR, "String describing the toolbar layout.", ""),
    AttributeInfo::makeString(A_RENDER_TOOLBAR, "String describing the toolbar layout.", ""),
    AttributeInfo::makeString(A_NODE_STACK_TOOLBAR, "String describing the toolbar layout.", ""),
    AttributeInfo::makeInt(A_SHUTTER_TIME_DISPLAY, "How to display the shutter time interval.", 1),
    AttributeInfo::makeInt(A_TIME_DISPLAY, "How to display the current time.", 1),
    AttributeInfo::makeBool(A_OUT_OF_CORE_ENABLED, "Enable or disable out of core rendering", false),
    AttributeInfo::makeFloat(A_OUT_OF_CORE_RAM_LIMIT, "Maximum amount of RAM memory to use (in bytes).",
                             4294967296.0f),
    AttributeInfo::makeFloat(A_OUT_OF_CORE_GPU_HEADROOM,
                             "Amount of GPU memory to leave free, to allow for the overhead of running the kernels "
                             "(in bytes)",
                             314572800.0f),
    AttributeInfo::makeBool(A_SCRIPT_DEVELOPER_MODE,
                            "If enabled you are able to inspect scripted node graphs, and edit the embedded scripts.",
                            false),
    AttributeInfo::makeBool(A_USE_NATIVE_FILE_DIALOG, "If enabled, the OS' native dialog is used to choose files",
                            true),
    AttributeInfo::makeInt(A_MAX_CONCURRENT_NIM_UPLOADS, "The maximum number of concurrent asset uploads.", 2,
                           2240000),
};

const NodeInfo info(NT_LOCAL_APP_PREFS, PT_UNKNOWN, "", "Local preferences", 0, NodeInfo::INTERNAL,
                    createNodeOfClass<LocalAppPreferencesNode>, nullptr, 0, attributes,
                    uint32_t(std::size(attributes)));

void storeIndices(Node& node, AttributeId id, const std::vector<int32_t>& indices)
{
    AttributeValue& value = node.attributes().valueById(id);
    value.setIntArray(indices.empty() ? nullptr : ConstRefArray<int>::copyOf(indices.data(), indices.size()));
    node.attributes().noteWrite(value);
}

} // namespace localAppPreferencesNodeDetail

void LocalAppPreferencesNode::saveRenderDeviceConfig(Node& localPreferences)
{
    using localAppPreferencesNodeDetail::storeIndices;
    const RenderDeviceChoice choice = currentRenderDeviceChoice();
    storeIndices(localPreferences, A_ACTIVE_RENDER_DEVICES_LIST, choice.active);
    storeIndices(localPreferences, A_RENDER_PRIORITY_LIST, choice.priority);
}
