/*
 * Holds a constant table with one row per node type of the catalogue and hands it out as a pointer
 * range or through a search by type. Each row repeats by hand what the type's own unit passes to
 * its NodeInfo, so a changed pin table, attribute table, menu path, default name, icon or flag
 * there needs the same change here. Nothing in this code asks the registry: rows and registered
 * records meet in the tests, which compare them field by field. The two range functions give
 * access to the table, and the search is built on them.
 */
#include "nodetypes/NodeTypeIndex.h"

#include <iterator>

namespace nodeTypeIndexDetail
{

// type, class, output type, category path, default name, icon id, flags word, static pins, attributes
const NodeTypeIndexEntry entries[] = {
    // Noise and fractal textures
    {NT_TEX_TURBULENCE, "TurbulenceTextureNode", PT_TEXTURE, "|Textures|Generators|Turbulence", "Turbulence texture", 3, 0, 9, 0},
    {NT_TEX_MARBLE, "MarbleTextureNode", PT_TEXTURE, "|Textures|Generators|Marble", "Marble texture", 3, 0, 7, 0},
    {NT_TEX_RGFRACTAL, "RidgedFractalTextureNode", PT_TEXTURE, "|Textures|Generators|Ridged fractal", "Ridged fractal texture", 3, 0, 6, 0},
    {NT_TEX_NOISE, "NoiseTextureNode", PT_TEXTURE, "|Textures|Generators|Noise", "Noise texture", 3, 0, 8, 0},
    // Pattern textures
    {NT_TEX_SAWWAVE, "SawWaveTextureNode", PT_TEXTURE, "|Textures|Generators|Saw wave", "Saw wave texture", 3, 0, 4, 0},
    {NT_TEX_TRIANGLEWAVE, "TriangleWaveTextureNode", PT_TEXTURE, "|Textures|Generators|Triangle wave", "Triangle wave texture", 3, 0, 4, 0},
    {NT_TEX_SINEWAVE, "SineWaveTextureNode", PT_TEXTURE, "|Textures|Generators|Sine wave texture", "Sine wave texture", 3, 0, 4, 0},
    {NT_TEX_CHECKS, "ChecksTextureNode", PT_TEXTURE, "|Textures|Generators|Checks", "Checks texture", 3, 0, 2, 0},
    {NT_TEX_FALLOFF, "FallofTextureNode", PT_TEXTURE, "|Textures|Generators|Falloff map", "Falloff map", 6, 8, 3, 0},
    {NT_TEX_DIRT, "DirtTextureNode", PT_TEXTURE, "|Textures|Generators|Dirt texture", "Dirt texture", 3, 0, 5, 0},
    {NT_TEX_RANDOMCOLOR, "RandomColorTextureNode", PT_TEXTURE, "|Textures|Generators|Random color texture", "Random color texture", 3, 0, 1, 0},
    {NT_TEX_SIDE, "SideTextureNode", PT_TEXTURE, "|Textures|Generators|Polygon side", "Polygon side", 9, 0, 1, 0},
    // Gradient texture
    {NT_TEX_GRADIENT, "GradientTextureNode", PT_TEXTURE, "|Textures|Mappings|Gradient", "Gradient", 13, 8, 4, 1},
    // Texture operators
    {NT_TEX_MIX, "MixTextureNode", PT_TEXTURE, "|Textures|Mappings|Mix texture", "Mix texture", 14, 0, 3, 0},
    {NT_TEX_MULTIPLY, "MultiplyTextureNode", PT_TEXTURE, "|Textures|Mappings|Multiply texture", "Multiply texture", 3, 0, 2, 0},
    {NT_TEX_COSINEMIX, "CosineMixTextureNode", PT_TEXTURE, "|Textures|Mappings|Cosine mix texture", "Cosine mix texture", 3, 0, 3, 0},
    {NT_TEX_CLAMP, "ClampTextureNode", PT_TEXTURE, "|Textures|Mappings|Clamp texture", "Clamp texture", 3, 0, 3, 0},
    {NT_TEX_INVERT, "InvertTextureNode", PT_TEXTURE, "|Textures|Mappings|Invert", "Invert texture", 3, 0, 1, 0},
    {NT_TEX_COLORCORRECTION, "ColorCorrectTextureNode", PT_TEXTURE, "|Textures|Mappings|Color correction", "Color correction", 8, 8, 9, 0},
    // Value textures
    {NT_TEX_FLOAT, "FloatTextureNode", PT_TEXTURE, "|Textures|Greysale color", "Grayscale color", 11, 4, 0, 1},
    {NT_TEX_GAUSSIANSPECTRUM, "GaussianSpectrumTextureNode", PT_TEXTURE, "|Textures|Gaussian spectrum", "Gaussian spectrum", 3, 0, 3, 0},
    {NT_TEX_RGB, "RgbTextureNode", PT_TEXTURE, "|Textures|RGB color", "RGB color", 3, 4, 0, 1},
    // Image textures
    {NT_TEX_IMAGE, "ImageTextureNode", PT_TEXTURE, "|Textures|RGB image", "RGB image", 4, 0, 7, attributesBuiltAtLoad},
    {NT_TEX_ALPHAIMAGE, "ImageTextureNode", PT_TEXTURE, "|Textures|Alpha image", "Alpha image", 12, 0, 7, attributesBuiltAtLoad},
    {NT_TEX_FLOATIMAGE, "ImageTextureNode", PT_TEXTURE, "|Textures|Greyscale image", "Greyscale image", 5, 0, 7, attributesBuiltAtLoad},
    // Materials
    {NT_MAT_GLOSSY, "GlossyMaterialNode", PT_MATERIAL, "|Materials|Glossy", "Glossy material", 16, 0, 12, 0},
    {NT_MAT_DIFFUSE, "DiffuseMaterialNode", PT_MATERIAL, "|Materials|Diffuse", "Diffuse material", 15, 0, 12, 0},
    {NT_MAT_SPECULAR, "SpecularMaterialNode", PT_MATERIAL, "|Materials|Specular", "Specular material", 17, 0, 16, 0},
    {NT_MAT_MIX, "MixMaterialNode", PT_MATERIAL, "|Materials|Mix", "Mix material", 18, 0, 4, 0},
    {NT_MAT_PORTAL, "PortalMaterialNode", PT_MATERIAL, "|Materials|Portal", "Portal", 19, 0, 1, 0},
    // Emission, medium, phase function and displacement
    {NT_EMIS_BLACKBODY, "BlackBodyEmissionNode", PT_EMISSION, "|Emission|Black body", "Black body emission", 46, 0, 10, 0},
    {NT_EMIS_TEXTURE, "TextureEmissionNode", PT_EMISSION, "|Emission|Texture emission", "Texture emission", 47, 0, 8, 0},
    {NT_MED_ABSORPTION, "AbsorptionMediumNode", PT_MEDIUM, "|Medium|Absorption", "Absorption", 20, 8, 2, 0},
    {NT_MED_SCATTERING, "ScatteringMediumNode", PT_MEDIUM, "|Medium|Scattering", "Scattering", 22, 0, 5, 0},
    {NT_PHASE_SCHLICK, "SchlickPhaseFunctionNode", PT_PHASEFUNCTION, "|Phase function|Schlick", "Schlick", 24, 0, 1, 0},
    {NT_DISPLACEMENT, "DisplacementNode", PT_DISPLACEMENT, "|Displacement|Displacement", "Displacement", 21, 0, 4, 0},
    // Thin lens camera
    {NT_CAM_THINLENS, "ThinLensCameraNode", PT_CAMERA, "|Cameras|Thin lens camera", "Thin lens camera", 38, 8, 25, 2},
    // Panoramic camera
    {NT_CAM_PANORAMIC, "PanoramicCameraNode", PT_CAMERA, "|Cameras|Panoramic camera", "Panoramic camera", 38, 8, 14, 2},
    // Environments and sun direction
    {NT_ENV_DAYLIGHT, "DayLightEnvironmentNode", PT_ENVIRONMENT, "|Environments|Daylight", "Daylight environment", 41, 0, 10, 0},
    {NT_SUN_DIRECTION, "SunDirectionNode", PT_FLOAT, "|Values|Sun direction", "Sun direction", 26, 8, 6, 1},
    {NT_ENV_TEXTURE, "TextureEnvironmentNode", PT_ENVIRONMENT, "|Environments|Texture environment", "Texture environment", 41, 0, 4, 0},
    // Render target
    {NT_RENDERTARGET, "RenderTargetNode", PT_RENDERTARGET, "|Render target", "Render target", 37, 0, 9, 0},
    // Render kernels
    {NT_KERN_PMC, "PMCKernelNode", PT_KERNEL, "|Kernels|PMC", "PMC kernel", 42, 0, 17, 0},
    {NT_KERN_DIRECTLIGHTING, "DirectLightingKernelNode", PT_KERNEL, "|Kernels|Direct lighting", "Direct lighting kernel", 42, 0, 16, 0},
    {NT_KERN_PATHTRACING, "PathTracingKernelNode", PT_KERNEL, "|Kernels|Path tracing", "Path tracing kernel", 42, 0, 16, 0},
    {NT_KERN_INFO, "InfoChannelKernelNode", PT_KERNEL, "|Kernels|Infochannels kernel", "Infochannels kernel", 42, 0, 14, 0},
    {NT_KERN_MATPREVIEW, "MatPreviewKernelNode", PT_KERNEL, "Material preview kernel", "Material preview kernel", 42, 0, 7, 0},
    // Imager and post processing
    {NT_IMAGER_CAMERA, "CameraImagerNode", PT_IMAGER, "|Imager|Camera", "Camera imager", 39, 0, 14, 0},
    {NT_POSTPROCESSING, "PostprocNode", PT_POSTPROCESSING, "|Post processing|Post processing", "Post processing", 40, 0, 8, 0},
    // Render passes, layers and image resolution
    {NT_IMAGE_RESOLUTION, "ImageResolutionNode", PT_INT, "|Values|Image resolution", "Image resolution", 28, 0, 0, 3},
    {NT_OBJECTLAYER, "ObjectlayerNode", PT_OBJECTLAYER, "|Object layer|Object layer", "Object layer", 23, 0, 5, 0},
    {NT_RENDER_PASSES, "RenderPassesNode", PT_RENDER_PASSES, "|Compositing|Render passes", "Render passes", 36, 0, 54, 0},
    {NT_RENDER_LAYER, "RenderLayerNode", PT_RENDER_LAYER, "|Compositing|Render layer", "Render layer", 35, 0, 4, 0},
    // Settings and preferences
    {NT_LOCAL_APP_PREFS, "LocalAppPreferencesNode", PT_UNKNOWN, "", "Local preferences", 0, 16, 0, 52},
    {NT_PROJECT_SETTINGS, "ProjectSettingsNode", PT_UNKNOWN, "Project settings", "Project settings", 0, 0, 0, 14},
    {NT_REMOTE_APP_PREFS, "RemoteAppPreferencesNode", PT_UNKNOWN, "", "Remote preferences", 0, 16, 0, 6},
    {NT_NIM_VERSION, "NIMVersionNode", PT_UNKNOWN, "NIM Version", "NIM Version", 0, 0, 0, 3},
    // Panes and annotation
    {NT_ANNOTATION, "AnnotationNode", PT_UNKNOWN, "|Other|Note", "Note", 1, 0, 0, 4},
    {NT_SPLIT_PANE, "SplitPaneNode", PT_WORK_PANE, "Split pane", "Split pane", 0, 8, 2, 2},
    {NT_WORK_PANE, "WorkPaneNode", PT_WORK_PANE, "Work pane", "Work pane", 0, 0, 0, 3},
    // Value nodes
    {NT_FLOAT, "FloatNode", PT_FLOAT, "|Values|Float value", "Float value", 26, 4, 0, 1},
    {_NT_FLOAT2, "FloatNode", PT_FLOAT, "Float2 value", "Float value", 26, 4, 0, 1},
    {_NT_FLOAT3, "FloatNode", PT_FLOAT, "Float3 value", "Float value", 26, 4, 0, 1},
    {NT_INT, "IntNode", PT_INT, "|Values|Int value", "Int value", 27, 4, 0, 1},
    {_NT_INT2, "IntNode", PT_INT, "Int2 value", "Int value", 26, 4, 0, 1},
    {NT_BOOL, "BoolNode", PT_BOOL, "|Values|Bool value", "Bool value", 25, 4, 0, 1},
    {NT_ENUM, "EnumNode", PT_ENUM, "|Values|Enum value", "Enum value", 27, 4, 0, 1},
    {NT_STRING, "StringNode", PT_STRING, "|Values|String value", "String value", 29, 4, 0, 1},
    {NT_FILE, "FileNode", PT_STRING, "|Values|File name", "File name", 29, 4, 0, 1},
    // Transforms
    {NT_TRANSFORM_3D, "Transform3dNode", PT_TRANSFORM, "|Transforms|3D transformation", "3D transformation", 44, 8, 4, 0},
    {NT_TRANSFORM_SCALE, "ScaleNode", PT_TRANSFORM, "|Transforms|3D scale", "Scale", 44, 8, 1, 0},
    {NT_TRANSFORM_ROTATION, "RotationNode", PT_TRANSFORM, "|Transforms|3D rotation", "Rotation", 44, 8, 2, 0},
    {NT_TRANSFORM_2D, "Transform2dNode", PT_TRANSFORM, "|Transforms|2D transformation", "2D transformation", 44, 8, 3, 0},
    {NT_TRANSFORM_VALUE, "TransformValueNode", PT_TRANSFORM, "|Transforms|Transform value", "Transform value", 44, 0, 0, 5},
    // Projections
    {NT_PROJ_CYLINDRICAL, "ProjectionNode", PT_PROJECTION, "|Projection|Cylindrical", "Cylindrical", 0, 0, 2, 0},
    {NT_PROJ_LINEAR, "ProjectionNode", PT_PROJECTION, "|Projection|XYZ to UVW", "XYZ to UVW", 0, 0, 2, 0},
    {NT_PROJ_PERSPECTIVE, "ProjectionNode", PT_PROJECTION, "|Projection|Perspective", "Perspective", 0, 0, 2, 0},
    {NT_PROJ_SPHERICAL, "ProjectionNode", PT_PROJECTION, "|Projection|Spherical", "Spherical", 0, 0, 2, 0},
    {NT_PROJ_UVW, "UvwProjectionNode", PT_PROJECTION, "|Projection|Mesh UV", "Mesh UV projection", 0, 0, 1, 0},
    {NT_PROJ_BOX, "ProjectionNode", PT_PROJECTION, "|Projection|Box", "Box", 0, 0, 2, 0},
    // Mesh
    {NT_GEO_MESH, "MeshNode", PT_GEOMETRY, "|Geometry|Mesh", "Mesh", 32, 0, 0, attributesBuiltAtLoad},
    // Geometry scatter, placement and group
    {NT_GEO_GROUP, "GeometryGroupNode", PT_GEOMETRY, "Group", "Geometry group", 33, 0, 0, 1},
    {NT_GEO_PLACEMENT, "GeometryPlacementNode", PT_GEOMETRY, "|Geometry|Placement", "Placement", 32, 0, 2, 0},
    {NT_GEO_SCATTER, "GeometryScatterNode", PT_GEOMETRY, "|Geometry|Scatter", "Scatter", 33, 0, 1, 6},
    // Mesh property maps
    {NT_MAT_MAP, "MeshPropertyMapMapNode", PT_GEOMETRY, "|Geometry|Material map", "Material map", 32, 8, 1, 0},
    {NT_OBJECTLAYER_MAP, "MeshPropertyMapMapNode", PT_GEOMETRY, "|Geometry|Object layer map", "Object layer map", 32, 8, 1, 0},
    // Geometry import preferences
    {NT_IMPORT_ALEMBIC_PREFS, "ImportAlembicPreferencesNode", PT_UNKNOWN, "", "Alembic import preferences", 0, 16, 0, attributesBuiltAtLoad},
    {NT_IMPORT_OBJ_PREFS, "ImportObjPreferencesNode", PT_UNKNOWN, "", "OBJ import preferences", 0, 16, 0, attributesBuiltAtLoad},
};

} // namespace nodeTypeIndexDetail

// Start of the table, in the grouped order in which its rows are written. Rows are filled by
// position and end in four plain integers, so two swapped numbers can still compile. The panoramic
// camera's row ends in 38, 8, 14, 2: icon 38, flags 8 for evaluating pins, 14 static pins and 2
// attributes, which matches the arrays in that camera's own unit. The type identifies a row, the
// class name does not: ImageTextureNode serves three image types, and FloatNode stands behind
// three value types.
const NodeTypeIndexEntry* nodeTypeIndexBegin()
{
    // The pointer refers to static storage, so it stays valid for the whole run and callers must
    // not free it. Callers share these rows and get them as const, to be read and not changed.
    return std::begin(nodeTypeIndexDetail::entries);
}

// One past the last row, which closes a half-open range with nodeTypeIndexBegin: loops stop on
// reaching this pointer and must not read through it. The difference between the two pointers is
// the number of rows. The order in between follows the kinds of node, not a sorted key, so code
// that needs a particular row should search by type and not count an offset; one inserted row
// shifts all those behind it.
const NodeTypeIndexEntry* nodeTypeIndexEnd()
{
    // std::end takes the length from the array type, so the end moves with each row added or
    // removed and there is no count to update. This holds only while entries is a real array; with
    // a plain pointer the call would not compile.
    return std::end(nodeTypeIndexDetail::entries);
}

// Compares the type of one row after another and returns the first match. NT_TEX_MARBLE, for
// example, fails against the turbulence row and matches the second one, which gives 7 static pins
// and 0 attributes. Callers have to test the result for null, and attributeCount before using it
// as a size: the mesh, image texture and import preference rows hold attributesBuiltAtLoad, which
// is -1 and would become 4294967295 if converted to uint32_t.
const NodeTypeIndexEntry* findNodeTypeIndexEntry(NodeType type)
{
    // A plain scan relies on no ordering of the type values, so rows can stay grouped by kind and
    // be moved freely. The table has fewer than a hundred rows, and each call starts again from
    // the first. If a type were listed twice, the earlier row would hide the later one; the test
    // for repeated types guards against that.
    for (const NodeTypeIndexEntry* entry = nodeTypeIndexBegin(); entry != nodeTypeIndexEnd(); ++entry)
        if (entry->type == type)
            return entry;
    // Reached after the last row has been compared, so an unlisted type costs a full scan. A value
    // outside the table, such as the NodeType(20002) used in the test, ends here, which lets
    // callers tell a type the table covers from one it does not.
    return nullptr;
}
