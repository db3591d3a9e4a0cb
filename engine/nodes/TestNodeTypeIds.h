#pragma once
// Node type ids that tests register, all in one place: test files of one binary share a
// process when it runs whole, and two files registering one id would replace each other's
// type. The range lies far from the catalogue's ids, so test types never replace real ones.
#include "nodes/NodeTypes.h"

namespace testNodeTypeIds
{
enum : int
{
    // The live-graph value and mixer types shared by the node system's tests.
    TEST_FLOAT = 19001,
    TEST_RGB,
    TEST_GREY,
    TEST_ENUM,
    TEST_BOOL,
    TEST_INT,
    TEST_STRING,
    TEST_MIXER = 19010,
    TEST_PASSIVE,
    // One id each for the types a single test file defines.
    CONVERSION_CONSUMER = 19020,
    CONVERSION_STUBBORN,
    TRANSFORM_CONSUMER = 19025,
    LAYOUT_SINGLE_PIN = 19030,
    RGB_TEXTURE_CONSUMER = 19101,
    TRANSFORM_3D_CONSUMER,
    FILE_DATA_USER,
    CONVERSION_ATTRIBUTE_PROBE,
    CONVERSION_PIN_PROBE,
    CONVERSION_STABLE_PROBE,
    // The exported interface's tests: every value type, mesh-like arrays, a node with inputs.
    API_VALUES = 19110,
    API_MESH,
    API_CONSUMER,
    FILE_DATA_IMAGE_NODE,
    // Material, image texture and settings tests.
    IMAGE_TEXTURE_EMITTER = 19130,
    IMAGE_TEXTURE_OTHER_READER,
    // An item with the OBJ file mesh's attributes, the settings item of mesh loads.
    OBJ_MESH_SETTINGS = 19160,
    // Camera navigator tests: a render target node stand-in with a resolution pin.
    NAVIGATOR_RENDER_TARGET = 19140,
    // The geometry node types' tests: a geometry source that counts its instances.
    GEOMETRY_PROBE = 19170,
    MATERIAL_PROBE,
    // A node with one material pin, which OBJ materials are built into.
    OBJ_MATERIAL_HOLDER,
    // Scene file tests: a node with values of every type, arrays and a packaged file name.
    SCENE_FILE_VALUES = 19190,
    SCENE_FILE_CONSUMER,
    SCENE_FILE_SMALL,
    // Package round trips: a node with a packaged list of file names.
    ROUND_TRIP_FILE_LIST,
    // The scene file benchmark's node.
    SCENE_IO_BENCH = 19199,
    // Shader system tests: a mesh stand-in with one material and one object layer pin.
    SHADER_MESH_INPUTS = 19260,
    // The node interface's pin value tests: one input pin of every value type.
    API_PIN_VALUES = 19200,
    // Texture compiler tests: a falloff map stand-in whose pins take any value.
    SHADER_WIDE_FALLOFF = 19330,
    // The node inspector's tests: a node with grouped value pins, one whose pins are added in
    // tests, and a value probe without creator.
    INSPECTOR_CONSUMER = 19350,
    INSPECTOR_PIN_HOLDER,
    INSPECTOR_PROBE,
    // The inspector editors' tests: a node with one pin of every value kind.
    INSPECTOR_VALUE_KINDS,
    // New test types take the next free id here.
};
}

// Graph type ids that tests register, for the same reason, far from the catalogue's.
namespace testGraphTypeIds
{
enum : int
{
    // A graph whose contents the layout leaves alone, as geometry archives are.
    LAYOUT_CLOSED = 9030,
    // A graph type that is not inspectable, for the scene file tests.
    SCENE_FILE_CLOSED = 9190,
};
}
