/*
 * Loads an OBJ file from disk or from a package into the mesh attributes, and writes them out as
 * OBJ text. Loading runs readFile() into a temporary record and passes its materials to the
 * material list; a failed read puts the mesh arrays back to their defaults. Saving first completes
 * the attributes that the writer depends on, then checks them, writes the text with writeObj() and
 * rebuilds the materials from their names. The order matters, as writeObj() indexes the arrays
 * without checks of its own. Both directions work on the mesh's own attributes, so saving can
 * change them too.
 */
#include "import/ObjFileMesh.h"

#include <fstream>
#include <new>
#include <ostream>
#include <utility>

#include "base/Log.h"
#include "import/GeometryImportPreferences.h"
#include "import/ObjData.h"
#include "import/ObjReader.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"
#include "nodes/NumberText.h"
#include "project/Package.h"

namespace objFileMeshDetail
{

using Vec3f = Zizuza::Vec3<float>;

void writeVector(std::ostream& out, const char* keyword, const Vec3f& v)
{
    out << keyword;
    out.put(' ');
    NumberText::writeFloat(out, v.x);
    out.put(' ');
    NumberText::writeFloat(out, v.y);
    out.put(' ');
    NumberText::writeFloat(out, v.z);
    out.put('\n');
}

void writeVectors(std::ostream& out, const char* keyword, const ConstRefArray<Vec3f>& values)
{
    // An empty array writes nothing, not even the blank line that closes a block.
    if (values.empty())
        return;
    for (const Vec3f& v : values)
        writeVector(out, keyword, v);
    out.put('\n');
}

RefPtr<ConstRefArray<int>> identityIndices(size_t count)
{
    DynArray<int> indices;
    indices.grow(count);
    for (size_t i = 0; i < count; ++i)
        indices.items[i] = int(i);
    indices.count = count;
    return indices.release();
}

void setBool(AttributeContainer& attributes, AttributeId id, bool value)
{
    // A missing attribute is passed over silently. A found one is changed in place, hence the
    // dirty mark and the note to the container.
    if (AttributeValue* target = attributes.find(id))
    {
        target->setBool(value);
        target->dirty = true;
        attributes.noteWrite(*target);
    }
}

// Per-corner values stored without indices get the indices 0, 1, ..., n - 1.
void indexPerCornerValues(AttributeContainer& attributes, AttributeId valuesId, AttributeId indicesId)
{
    // Seven normals without indices get 0 to 6. Indices already present are never replaced, and
    // without values there is nothing to index.
    const size_t count = attributes.valueById(valuesId).getFloat3Array()->size();
    AttributeValue& indices = attributes.valueById(indicesId);
    if (count == 0 || !indices.getIntArray()->empty())
        return;
    indices.setIntArray(identityIndices(count));
    indices.dirty = true;
    attributes.noteWrite(indices);
}

} // namespace objFileMeshDetail

const AttributeInfoSet& ObjFileMesh::attributeInfos()
{
    // Both objects are static and declared in this order: the set is built on the storage of
    // joined, which is thus made before it and outlives it.
    static const std::vector<AttributeInfo> joined =
        joinAttributeInfos({&geometryImportAttributeInfos(), &objImportAttributeInfos(), &meshAttributeInfos()});
    static const AttributeInfoSet set(joined.data(), uint32_t(joined.size()));
    return set;
}

// The material list exists from construction on, so loading and saving use it without a null test.
ObjFileMesh::ObjFileMesh(const FileReference& reference, const std::string& variant)
    : FileMesh(attributeInfos(), reference, variant), materials(std::make_unique<ObjMaterialList>())
{
}

ObjFileMesh::~ObjFileMesh() = default;

int ObjFileMesh::readFile(ObjData& data, ProgressCallback callback, void* userData)
{
    const FileReference& file = reference();
    if (!file.hasPackage())
    {
        std::ifstream stream(file.file.toString(), std::ios::in | std::ios::binary);
        return readObjFile(data, stream, file.file.parentDirectory(), callback, userData, attributes());
    }
    RefPtr<Package> package = Package::open(file.package, Package::READ, true);
    if (!package)
    {
        Log::error("Failed to find package \"%s\"", file.package.toString().c_str());
        // The cause is logged here, and loadContent() prints no second message for this code.
        return OBJ_READ_STOPPED;
    }
    std::unique_ptr<std::istream> stream = package->openInputStream(file.file);
    if (!stream)
    {
        Log::error("Failed to find \"%s\" in package \"%s\"", file.file.toString().c_str(),
                   file.package.toString().c_str());
        return OBJ_READ_STOPPED;
    }
    // Material libraries are read only beside files on disk.
    return readObjFile(data, *stream, FileName(), callback, userData, attributes());
}

void ObjFileMesh::resetMeshArrays()
{
    // The defaults are built from the mesh attributes alone, without the import options that
    // attributeInfos() joins to them.
    const AttributeContainer defaults(meshAttributeInfos().layoutForVersion(currentEngineVersion));
    attributes().assignMatching(defaults);
}

void ObjFileMesh::loadContent(ProgressCallback callback, void* userData)
{
    ObjData data;
    // Stays at this value when readFile() throws, so running out of memory ends in the failure
    // branch below like any other stopped read.
    int result = OBJ_READ_STOPPED;
    try
    {
        result = readFile(data, callback, userData);
    }
    catch (const std::bad_alloc&)
    {
        Log::error("not enough memory to read \"%s\"", reference().toString(false).c_str());
    }
    if (result != OBJ_READ_OK)
    {
        // A stopped read has no line or text to show; for the other failures both come from the
        // record.
        if (result != OBJ_READ_STOPPED)
            Log::error("error reading %s: line %u: %s", reference().toString(false).c_str(), data.lineNumber,
                       data.errorText.c_str());
        resetMeshArrays();
        return;
    }
    // Left empty for a package, which makes the lookup of textures skip the step below the texture
    // directory.
    const FileName textureDirectory = reference().hasPackage() ? FileName() : reference().file.parentDirectory();
    materials->setMaterials(&attributes(), textureDirectory, std::move(data.materials));
}

bool ObjFileMesh::saveContent(std::ostream& out, ProgressCallback callback, void* userData)
{
    using namespace objFileMeshDetail;
    if (callback != nullptr)
        callback(userData, -1);
    AttributeContainer& mesh = attributes();
    // writeObj() refers to a normal only through its index. Without this step the "vn" lines would
    // be written but no face would use them; the same holds for the uvws further down.
    indexPerCornerValues(mesh, A_NORMALS, A_POLY_NORMAL_INDICES);
    if (mesh.valueById(A_NORMALS).getFloat3Array()->empty())
        setBool(mesh, A_GEOIMP_LOAD_VERTEX_NORMALS, false);
    // The written file names no material library.
    setBool(mesh, A_OBJIMP_IMPORT_MATERIALS, false);
    indexPerCornerValues(mesh, A_UVWS, A_POLY_UVW_INDICES);
    // Comes after the index arrays are filled in, so they are checked as well, and before the
    // first byte is written, so an invalid mesh leaves the stream untouched.
    if (!isValid())
    {
        Log::error("geometry attributes are invalid and can't be exported");
        return false;
    }
    writeObj(out);
    // A stream keeps its error state, so one test at the end covers all the writes.
    if (!out.good())
    {
        Log::error("failed to stream mesh file \"%s\"", reference().toString(false).c_str());
        return false;
    }
    resetMaterials();
    return true;
}

void ObjFileMesh::writeObj(std::ostream& out) const
{
    using namespace objFileMeshDetail;
    const AttributeContainer& mesh = attributes();
    // A missing attribute reads as the null value, so the getters below need no test for each
    // attribute.
    const auto value = [&mesh](AttributeId id) -> const AttributeValue& {
        const AttributeValue* found = mesh.find(id);
        return found != nullptr ? *found : nullAttributeValue();
    };
    writeVectors(out, "v", *value(A_VERTICES).getFloat3Array());
    writeVectors(out, "vn", *value(A_NORMALS).getFloat3Array());
    writeVectors(out, "vt", *value(A_UVWS).getFloat3Array());

    const auto sizes = value(A_VERTICES_PER_POLY).getIntArray();
    const auto vertexIndices = value(A_POLY_VERTEX_INDICES).getIntArray();
    const auto normalIndices = value(A_POLY_NORMAL_INDICES).getIntArray();
    const auto uvwIndices = value(A_POLY_UVW_INDICES).getIntArray();
    const auto materialNames = value(A_MATERIAL_NAMES).getStringArray();
    const auto materialIndices = value(A_POLY_MATERIAL_INDICES).getIntArray();
    const auto objectNames = value(A_OBJECT_NAMES).getStringArray();
    const auto objectIndices = value(A_POLY_OBJECT_INDICES).getIntArray();
    const auto smoothGroups = value(A_SMOOTH_GROUPS).getIntArray();
    const bool withMaterials = !materialNames->empty() && !materialIndices->empty();
    const bool withObjects = !objectNames->empty() && !objectIndices->empty();

    // -1 is no valid material or object index, so the first polygon always writes its "usemtl" and
    // "g" line. After that a line appears only on a change: material indices 0, 0, 1, 0 give three
    // "usemtl" lines.
    int lastMaterial = -1;
    int lastObject = -1;
    int lastGroup = -1;
    // Runs on across polygons: with sizes 3 and 4, the first takes corners 0 to 2 and the second 3
    // to 6. The same position serves the vertex, uvw and normal indices.
    size_t corner = 0;
    for (size_t polygon = 0; polygon < sizes->size(); ++polygon)
    {
        if (withMaterials && (*materialIndices)[polygon] != lastMaterial)
        {
            lastMaterial = (*materialIndices)[polygon];
            const char* name = (*materialNames)[size_t(lastMaterial)];
            out << "usemtl " << (name != nullptr ? name : "") << '\n';
        }
        if (withObjects && (*objectIndices)[polygon] != lastObject)
        {
            lastObject = (*objectIndices)[polygon];
            const char* name = (*objectNames)[size_t(lastObject)];
            out << "g " << (name != nullptr ? name : "") << '\n';
        }
        if (!smoothGroups->empty() && (*smoothGroups)[polygon] != lastGroup)
        {
            lastGroup = (*smoothGroups)[polygon];
            out << "s ";
            NumberText::writeInt(out, lastGroup);
            out.put('\n');
        }
        out.put('f');
        for (int i = 0; i < (*sizes)[polygon]; ++i, ++corner)
        {
            out.put(' ');
            // OBJ counts from 1, the arrays from 0. Widening before the + 1 keeps the largest int
            // from overflowing.
            NumberText::writeInt(out, int64_t((*vertexIndices)[corner]) + 1);
            // The empty test has to come first, as an absent array has no entry to read; -1 marks
            // a corner without a value.
            const bool uvw = !uvwIndices->empty() && (*uvwIndices)[corner] != -1;
            const bool normal = !normalIndices->empty() && (*normalIndices)[corner] != -1;
            if (uvw)
            {
                out.put('/');
                NumberText::writeInt(out, int64_t((*uvwIndices)[corner]) + 1);
            }
            if (normal)
            {
                // Vertex 0, uvw 2 and normal 4 give "1/3/5". Without the uvw the double slash
                // keeps the place free, "1//5"; without the normal it is "1/3", and with neither
                // just "1".
                out.write(uvw ? "/" : "//", uvw ? 1 : 2);
                NumberText::writeInt(out, int64_t((*normalIndices)[corner]) + 1);
            }
        }
        out.put('\n');
    }
}

void ObjFileMesh::resetMaterials()
{
    const auto names = attributes().valueById(A_MATERIAL_NAMES).getStringArray();
    std::vector<ObjMaterial> records;
    records.reserve(names->size());
    // One record per name in the same order, so the material index of a polygon still picks the
    // right record. The records hold default values, matching a written file that names no
    // library.
    for (const char* name : *names)
        records.push_back(ObjMaterial::objDefault(name != nullptr ? name : ""));
    materials->setMaterials(&attributes(), FileName(), std::move(records));
}
