#pragma once
// Test helpers of the OBJ import: a mesh attribute container read from OBJ text, and readers of
// its arrays as plain vectors.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "import/ObjData.h"
#include "import/ObjFileMesh.h"
#include "import/ObjReader.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"

namespace objImportTest
{
using Vec3f = Zizuza::Vec3<float>;

// The attribute, or the null value when the container has none.
inline const AttributeValue& valueOf(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value != nullptr ? *value : nullAttributeValue();
}

inline std::vector<int> ints(const AttributeContainer& attributes, AttributeId id)
{
    const auto array = valueOf(attributes, id).getIntArray();
    return std::vector<int>(array->begin(), array->end());
}

inline std::vector<Vec3f> vectors(const AttributeContainer& attributes, AttributeId id)
{
    const auto array = valueOf(attributes, id).getFloat3Array();
    return std::vector<Vec3f>(array->begin(), array->end());
}

inline std::vector<std::string> names(const AttributeContainer& attributes, AttributeId id)
{
    std::vector<std::string> texts;
    for (const char* name : *valueOf(attributes, id).getStringArray())
        texts.push_back(name != nullptr ? name : "");
    return texts;
}

inline bool sameVector(const Vec3f& a, const Vec3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// One read of OBJ text into the attributes of an OBJ file mesh.
struct ObjRead
{
    AttributeContainer attributes{ObjFileMesh::attributeInfos().layoutForVersion(currentEngineVersion)};
    ObjData data;
    int result = -1;

    int read(const std::string& text, const FileName& directory = FileName())
    {
        std::istringstream in(text);
        return result = readObjFile(data, in, directory, nullptr, nullptr, attributes);
    }
    void set(AttributeId id, bool value) { attributes.valueById(id).setBool(value); }
    void setInt(AttributeId id, int value) { attributes.valueById(id).setInt(value); }
    std::vector<int> ints(AttributeId id) const { return objImportTest::ints(attributes, id); }
    std::vector<Vec3f> vectors(AttributeId id) const { return objImportTest::vectors(attributes, id); }
    std::vector<std::string> names(AttributeId id) const { return objImportTest::names(attributes, id); }
};
} // namespace objImportTest
