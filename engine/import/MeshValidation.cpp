/*
 * Checks the arrays of a mesh against each other and stops at the first fault, whose text goes
 * into error. Missing attributes count as empty arrays, so the checks need no null tests of their
 * own. The counts come first, then the sum of the polygon sizes, then the indices, because the
 * later checks lean on the earlier ones. Nothing in the mesh is changed.
 */
#include "import/MeshValidation.h"

#include <cstdint>
#include <cstdio>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"

namespace meshValidationDetail
{

// Only the int and Vec3 forms below are defined; another element type has no definition to link
// to.
template <typename T>
RefPtr<ConstRefArray<T>> arrayOf(const AttributeContainer& mesh, AttributeId id);

template <>
RefPtr<ConstRefArray<int>> arrayOf(const AttributeContainer& mesh, AttributeId id)
{
    // An attribute the container lacks gives the shared empty array, so callers can dereference
    // the result without asking whether the attribute exists.
    const AttributeValue* value = mesh.find(id);
    return value != nullptr ? value->getIntArray() : ConstRefArray<int>::sharedEmpty();
}

template <>
RefPtr<ConstRefArray<Zizuza::Vec3<float>>> arrayOf(const AttributeContainer& mesh, AttributeId id)
{
    const AttributeValue* value = mesh.find(id);
    return value != nullptr ? value->getFloat3Array() : ConstRefArray<Zizuza::Vec3<float>>::sharedEmpty();
}

size_t namesCount(const AttributeContainer& mesh, AttributeId id)
{
    const AttributeValue* value = mesh.find(id);
    return value != nullptr ? value->getStringArray()->size() : 0;
}

std::string outOfRange(const char* what, size_t position, int index)
{
    char text[160];
    // snprintf cuts a longer text to the buffer and still ends it with a zero. A typical result is
    // "polygon vertex index 9 at position 4 is out of range".
    std::snprintf(text, sizeof(text), "%s %d at position %zu is out of range", what, index, position);
    return text;
}

// Every index lies in [lowest, count).
bool indicesInRange(const ConstRefArray<int>& indices, size_t count, int lowest, const char* what,
                    std::string& error)
{
    for (size_t i = 0; i < indices.size(); ++i)
    {
        const int index = indices[i];
        // The index >= 0 test keeps an allowed -1 away from the cast, where it would become a huge
        // size_t and fail. With lowest -1 and count 4, the values -1 to 3 pass; with lowest 0, -1
        // fails at the first test. A count of 0 refuses every index from 0 up.
        if (index < lowest || (index >= 0 && size_t(index) >= count))
        {
            error = outOfRange(what, i, index);
            return false;
        }
    }
    return true;
}

// A value array with optional corner indices: without indices it holds one value per corner;
// with them each corner names a value or none (-1).
bool cornerValuesConsistent(const AttributeContainer& mesh, AttributeId valuesId, AttributeId indicesId,
                            size_t corners, const char* what, std::string& error)
{
    const auto values = arrayOf<Zizuza::Vec3<float>>(mesh, valuesId);
    const auto indices = arrayOf<int>(mesh, indicesId);
    // For a triangle and a quad, 7 corners, these pass: no values and no indices, 7 values without
    // indices, or 2 values with 7 indices that are each -1, 0 or 1.
    if (values->empty())
    {
        if (!indices->empty())
        {
            error = std::string(what) + " indices are specified but we don't have " + what + "s";
            return false;
        }
        return true;
    }
    if (indices->empty())
    {
        if (values->size() != corners)
        {
            error = std::string(what) + "s without indices need one entry per polygon vertex";
            return false;
        }
        return true;
    }
    if (indices->size() != corners)
    {
        error = std::string(what) + " indices need one entry per polygon vertex";
        return false;
    }
    return indicesInRange(*indices, values->size(), -1, (std::string(what) + " index").c_str(), error);
}

} // namespace meshValidationDetail

bool validateMeshArrays(const AttributeContainer& mesh, std::string& error)
{
    using namespace meshValidationDetail;
    const auto sizes = arrayOf<int>(mesh, A_VERTICES_PER_POLY);
    const auto vertices = arrayOf<Zizuza::Vec3<float>>(mesh, A_VERTICES);
    const auto corners = arrayOf<int>(mesh, A_POLY_VERTEX_INDICES);
    const size_t polygons = sizes->size();
    // The comma operator sets the text first and then returns false; the same form is used for the
    // other failures.
    if (polygons == 0)
        return error = "a valid mesh contains at least 1 polygon", false;
    if (vertices->empty())
        return error = "a valid mesh needs vertices", false;
    // Dividing the corners instead of multiplying the polygons can't overflow. Two polygons with 5
    // corners fail, as 5 / 3 is 1. It is only a quick test of the total: sizes 2 and 4 pass here
    // with 6 corners and are caught by the loop below.
    if (corners->size() / 3 < polygons)
        return error = "each polygon needs at least 3 vertices (triangle)", false;

    const size_t materialNames = namesCount(mesh, A_MATERIAL_NAMES);
    const auto materialIndices = arrayOf<int>(mesh, A_POLY_MATERIAL_INDICES);
    // Names and indices come together or not at all. With names, the count must match exactly,
    // since readers look up the index by polygon number.
    if (materialNames != 0 && materialIndices->size() != polygons)
        return error = "if materials names are given, each polygon needs to have a material index", false;
    if (materialNames == 0 && !materialIndices->empty())
        return error = "poly material indices are specified but we don't have materials names", false;

    const size_t objectNames = namesCount(mesh, A_OBJECT_NAMES);
    const auto objectIndices = arrayOf<int>(mesh, A_POLY_OBJECT_INDICES);
    if (objectNames != 0 && objectIndices->size() != polygons)
        return error = "if object names are given, each polygon needs to have an object index", false;
    if (objectNames == 0 && !objectIndices->empty())
        return error = "poly object indices are specified but we don't have object names", false;

    // Beyond the counts: what readers of the arrays rely on.
    uint64_t cornerSum = 0;
    for (int size : *sizes)
    {
        // Also stops zero and negative sizes before the cast below, where a negative one would add
        // a huge amount to the sum.
        if (size < 3)
            return error = "each polygon needs at least 3 vertices (triangle)", false;
        cornerSum += uint64_t(size);
    }
    // Readers step through the corners with one running position, polygon after polygon. Sizes 3
    // and 4 therefore need exactly 7 indices; a larger sum would lead them past the end.
    if (cornerSum != corners->size())
        return error = "the number of polygon vertex indices must equal the sum of all polygon sizes", false;
    if (!indicesInRange(*corners, vertices->size(), 0, "polygon vertex index", error))
        return false;
    if (!cornerValuesConsistent(mesh, A_NORMALS, A_POLY_NORMAL_INDICES, corners->size(), "normal", error) ||
        !cornerValuesConsistent(mesh, A_UVWS, A_POLY_UVW_INDICES, corners->size(), "uvw", error) ||
        !cornerValuesConsistent(mesh, A_UVWS_2, A_POLY_UVW_INDICES_2, corners->size(), "second uvw", error) ||
        !cornerValuesConsistent(mesh, A_UVWS_3, A_POLY_UVW_INDICES_3, corners->size(), "third uvw", error))
        return false;
    const auto smoothGroups = arrayOf<int>(mesh, A_SMOOTH_GROUPS);
    if (!smoothGroups->empty() && smoothGroups->size() != polygons)
        return error = "smooth groups need one entry per polygon", false;
    // Unlike normals and uvws, a polygon can't name "none" here: -1 is refused. Without names the
    // array is empty, as checked above, and passes.
    if (!indicesInRange(*materialIndices, materialNames, 0, "polygon material index", error))
        return false;
    return indicesInRange(*objectIndices, objectNames, 0, "polygon object index", error);
}
