/*
 * Describes the attributes that mesh and image data carry as two constant tables, in which a row
 * pairs an attribute with its type and a description, and rows for single values also name a
 * default. Each function wraps its own table in an AttributeInfoSet and returns a reference to
 * that one set, so repeated calls hand out the same object. Within a function the table has to be
 * declared before the set, which is constructed from it. The two functions share no state, so
 * either may be called first.
 */
#include "DataAttributeInfos.h"

// The node types copy these sets from their own static initialisers, so each table is built on
// first use inside the function that hands it out, never by this file's initialiser.
const AttributeInfoSet& meshAttributeInfos()
{
    // The arrays are flat, so their sizes depend on one another. With A_VERTICES_PER_POLY {4, 3}
    // there are two polygons and 4 + 3 = 7 polygon vertices: A_POLY_VERTEX_INDICES needs 7
    // entries, A_POLY_NORMAL_INDICES 7 or none, A_SMOOTH_GROUPS 2 or none. Without normal indices,
    // a filled A_NORMALS holds 7 normals itself. A_POLY_MATERIAL_INDICES {0, 2} needs at least 3
    // material names. With A_SUBD_CREASE_LENGTH {3, 2} there are 5 crease indices, and either 5
    // sharpness values or one per edge, 2 + 1 = 3.
    static const AttributeInfo meshAttributeTable[] = {
        AttributeInfo(A_VERTICES_PER_POLY, AT_INT, true,
                      "An array of the number of vertices for each polygon in the polygon sequence. Must not be empty."),
        AttributeInfo(A_VERTICES, AT_FLOAT3, true,
                      "An array of vertex positions. Must not be empty."),
        AttributeInfo(A_POLY_VERTEX_SPEED, AT_FLOAT3, true,
                      "An array of vertex speeds. If given these speeds are used for rendering motion blur. Otherwise the animation of the A_VERTICES array may be used."),
        AttributeInfo(A_POLY_VERTEX_INDICES, AT_INT, true,
                      "An array that stores the indices into A_VERTICES for each vertex of each polygon. Its size must be equal to the sum of all vertex counts in A_VERTICES_PER_POLY."),
        AttributeInfo(A_NORMALS, AT_FLOAT3, true,
                      "An array of vertex normals. If not empty, but A_POLY_NORMAL_INDICES is empty this array must directly store the normals for each vertex of each polygon. If left empty, the vertex normals will be calculated on-the-fly. To calculate the vertex normals the geometry import preferences as well as the smooth groups (if specified) will be used."),
        AttributeInfo(A_POLY_NORMAL_INDICES, AT_INT, true,
                      "An array that stores the indices into A_NORMALS for each vertex of each polygon. Must be either empty or its size must be equal to the sum of all vertex counts in A_VERTICES_PER_POLY."),
        AttributeInfo(A_SMOOTH_GROUPS, AT_INT, true,
                      "If A_NORMALS is empty and the vertex normals will be calculated on-the-fly, you can specify a smooth group for each polygon. The edges between different smooth groups will not be smoothed. Also all polygons with a negative smooth group will not be smoothed at all. If not empty, the size of this array must be equal to the size of A_VERTICES_PER_POLY. "),
        AttributeInfo(A_UVWS, AT_FLOAT3, true,
                      "An array of UVW coordinates. If empty, every vertex will have a UVW coordinate of (0,0,0). If not empty, but A_POLY_UVW_INDICES is empty this array mst directly store the UVW coordinates for each vertex of each polygon, i.e. its size must be the sum of all elements of A_VERTICES_PER_POLY."),
        AttributeInfo(A_POLY_UVW_INDICES, AT_INT, true,
                      "An array that stores the indices into A_UVWS for each vertex of each polygon.Must be either empty or its size must be equal to the sum of all vertex counts in A_VERTICES_PER_POLY."),
        AttributeInfo(A_UVWS_2, AT_FLOAT3, true,
                      "Defines the second set of UV coordinates.\n\nIf a mesh has an additional UV set for only some of its vertices, then the other vertices this set should have (0,0,0) as UV coordinates."),
        AttributeInfo(A_POLY_UVW_INDICES_2, AT_INT, true,
                      "Defines the second set of UV coordinates"),
        AttributeInfo(A_UVWS_3, AT_FLOAT3, true,
                      "Defines the third set of UV coordinates"),
        AttributeInfo(A_POLY_UVW_INDICES_3, AT_INT, true,
                      "Defines the third set of UV coordinates"),
        AttributeInfo(A_MATERIAL_NAMES, AT_STRING, true,
                      "An array of material names. The given array must not contain duplicates. The size must be larger than the largest index in A_POLY_MATERIAL_INDICES unless A_POLY_MATERIAL_INDICES is empty in which case this array must be empty, too."),
        AttributeInfo(A_POLY_MATERIAL_INDICES, AT_INT, true,
                      "An array that stores the indices into A_MATERIAL_NAMES for each polygon, i.e. the size must be equal to the size of A_VERTICES_PER_POLY. If empty we use material index 0 for each polygon."),
        AttributeInfo(A_OBJECT_NAMES, AT_STRING, true,
                      "An array of object names. If empty, the whole geometry will be assigned to one default object name. The given array must not contain duplicates. The size must be larger than the largest index in A_POLY_OBJECT_INDICES unless A_POLY_OBJECT_INDICES is empty in which case this array must be empty, too."),
        AttributeInfo(A_POLY_OBJECT_INDICES, AT_INT, true,
                      "An array that stores the indices into A_OBJECT_NAMES for each polygon, i.e. the size must be equal to the size of A_VERTICES_PER_POLY. If A_OBJECT_NAMES is left empty, this array is ignored."),
        AttributeInfo(A_VERTICES_PER_HAIR, AT_INT, true,
                      "An array of the number of vertices for each hair in the hair sequence. Can be empty if there is no hair in this geometry."),
        AttributeInfo(A_HAIR_VERTICES, AT_FLOAT3, true,
                      "An array of vertex positions. Can be empty if there is no hair in this geometry."),
        AttributeInfo(A_HAIR_VERTEX_SPEED, AT_FLOAT3, true,
                      "An array of vertex speeds. If given these speeds are used for rendering motion blur. Otherwise the animation of the A_HAIR_VERTICES array may be used."),
        AttributeInfo(A_HAIR_THICKNESS, AT_FLOAT, true,
                      "An array of thickness (diameter) for every hair vertex. Must either have size 1, or the same size as the A_HAIR_VERTICES array. If the size is 1 all the hairs have the same width."),
        AttributeInfo(A_HAIR_UVS, AT_FLOAT2, true,
                      "An array of 1 UV coordinate per hair. Must be either empty or have the same size like A_VERTICES_PER_HAIR. If empty, (0, 0) will be used for all hair primitives."),
        AttributeInfo(A_HAIR_MATERIAL_INDICES, AT_INT, true,
                      "An array that stores the indices into A_MATERIAL_NAMES for each hair, i.e. the size must be equal to the size of A_VERTICES_PER_HAIR."),
        AttributeInfo(A_HAIR_OBJECT_INDICES, AT_INT, true,
                      "An array that stores the indices into A_OBJECT_NAMES for each hair, i.e. the size must be equal to the size of A_VERTICES_PER_HAIR. If A_OBJECT_NAMES is left empty, this array is ignored."),
        AttributeInfo::makeBool(A_CONSTANT_TOPOLOGY,
                                "Can be set to TRUE if the geometry has a constant topology. This means the connectivity between faces, edges and vertices stays the same during the animation of this geometry. If TRUE Zizuza may try to calculate motion blur from the motion of vertices between frames.",
                                false),
        AttributeInfo(A_SUBD_CORNER_INDICES, AT_INT, true,
                      "The indices of the corners for which the sharpness is given by A_SUBD_CORNER_SHARPNESS"),
        AttributeInfo(A_SUBD_CORNER_SHARPNESS, AT_FLOAT, true,
                      "Corner sharpness. The length must be equal to the length of A_SUBD_CORNER_INDICES"),
        AttributeInfo(A_SUBD_CREASE_INDICES, AT_INT, true,
                      "The indices of the mesh edges. The length must be equal to the sum of the elements of the A_SUBD_CREASE_LENGTH array."),
        AttributeInfo(A_SUBD_CREASE_LENGTH, AT_INT, true,
                      "The amount of mesh vertices in each crease. Every element should be >= 2."),
        AttributeInfo(A_SUBD_CREASE_SHARPNESS, AT_FLOAT, true,
                      "Crease sharpness. Either the length is equal to the length of the A_SUBD_CREASE_INDICES array. Or it is equal to the total amount of vertex edges, which for every crease is one less than the amount of vertices."),
    };
    // The row count comes from the array itself, 30 here, so adding or removing a row needs no
    // second edit in this function; the number quoted in the header's comment does not follow and
    // must be changed by hand. The table is static like the set, so its rows stay in place whether
    // the set copies them or keeps pointing at them.
    static const AttributeInfoSet set(meshAttributeTable, uint32_t(std::size(meshAttributeTable)));
    // The reference stays valid until static objects are destroyed at program exit. Statics are
    // destroyed in the reverse order of their construction, so the set goes before the table it
    // was built from.
    return set;
}

// Has its own pair of statics, so asking for the image attributes does not build the mesh table.
// If several threads make the first call together, one builds the table and the set while the
// others wait; later calls only test that this is done.
const AttributeInfoSet& imageAttributeInfos()
{
    // Only the buffer is an array; the other rows are single values whose last argument is the
    // default, such as a size of 0 by 0 and no wrapping. The size counts pixels while the buffer
    // counts bytes, so the two agree only through the format in A_TYPE: 640 by 480 pixels at 4
    // bytes each, without row padding, take 1,228,800 bytes.
    static const AttributeInfo imageAttributeTable[] = {
        AttributeInfo(A_BUFFER, AT_BYTE, true, "Raw byte uncompressed data for the image."),
        AttributeInfo::makeInt2(A_SIZE, "Size of the image in pixels.", Zizuza::Vec2<int>{0, 0}),
        AttributeInfo::makeInt(A_TYPE, "The image type, i.e. the data format used in A_BUFFER. Must be of type ImageType.", 0),
        AttributeInfo::makeBool(A_CAN_WRAP_X, "TRUE if the image can wrap around in the horizontal direction.", false),
        AttributeInfo::makeBool(A_CAN_WRAP_Y, "TRUE if the image can wrap around in the vertical direction.", false),
        AttributeInfo::makeString(A_SOURCE_INFO, "Information about the image source, which is used only in the UI.", ""),
    };
    // std::size counts rows, 6 here, where sizeof would give bytes. It works because the table is
    // still an array at this point and has not decayed to a pointer.
    static const AttributeInfoSet set(imageAttributeTable, uint32_t(std::size(imageAttributeTable)));
    // Nothing is copied on return: a caller that binds a const reference shares this set, and one
    // that stores an AttributeInfoSet by value gets an object of its own.
    return set;
}
