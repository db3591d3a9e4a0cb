/*
 * Reads OBJ statements one by one into an ObjData record, then moves the finished arrays into the
 * attributes of a container. readObjFile clears the record, takes the options and hands each
 * statement to an ObjParser, which picks a handler by keyword and appends to the record. Faces
 * take the material, object and smoothing group current at their line, so the order of the
 * statements matters. The parser's name tables refer to the record's lists by index and are
 * rebuilt when names change in place. storeResult runs after the last statement has succeeded, so
 * a failed or stopped read stores nothing.
 */
#include "import/ObjReader.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "import/GeometryImportPreferences.h"
#include "import/MtlReader.h"
#include "import/ObjData.h"
#include "import/ObjLineReader.h"
#include "import/ObjText.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"

namespace objReaderDetail
{

using ObjText::isBlank;
using Vec3f = Zizuza::Vec3<float>;

// Statements between two progress calls. The count starts at 1 and is tested before it grows, so
// the first call comes after statement 8192, and a file of 20000 statements makes two calls.
constexpr uint32_t progressInterval = 8192;

// One OBJ index against the count of elements defined so far: positive from the first,
// negative from the last; what lies before the first element is -1.
int resolveIndex(int32_t n, size_t defined)
{
    // 64 bits keep the sum from overflowing. With 4 elements defined, 1 gives 0, -1 gives 3, and
    // both 0 and -5 give -1.
    const int64_t index = n < 0 ? int64_t(n) + int64_t(defined) : int64_t(n) - 1;
    return index < 0 || index > INT32_MAX ? -1 : int(index);
}

// Comparing the lengths first keeps memcmp inside the token and stops "vt" from matching a longer
// word that begins with it.
bool wordIs(const char* begin, const char* end, const char* word)
{
    const size_t length = std::strlen(word);
    return size_t(end - begin) == length && std::memcmp(begin, word, length) == 0;
}

// Each name's first index in a list of names: the answer of a search in order, without the
// search, so that files naming many materials or groups read in time linear in their size. The
// table holds only hashes and indices in one flat array (the names stay in the list), so a name
// costs one hash and, however many names came before, about one slot read.
template <typename Item>
class FirstIndexByName
{
public:
    using NameOf = const std::string& (*)(const Item&);

    // Enters no names: those already in the list are not found until rebuild() runs. The list is
    // held by reference and must outlive the table.
    FirstIndexByName(const std::vector<Item>& list, NameOf nameOf) : items(list), nameOfItem(nameOf) {}

    // Cutting the hash to 32 bits is harmless, since equal hashes are settled by comparing the
    // names. Callers hash a name once and pass the result to both find and add.
    static uint32_t hashOf(std::string_view name) { return uint32_t(std::hash<std::string_view>()(name)); }

    // -1 when the list holds no such name.
    int find(std::string_view name, uint32_t hash) const
    {
        // The search ends at the name's slot or at an empty one, whose index is -1, so a missing
        // name needs no case of its own.
        const Slot& slot = slots[positionOf(name, hash)];
        return slot.index;
    }

    // The list's item at the index has the name; an index for a name already held is no first
    // index: it is ignored.
    void add(std::string_view name, uint32_t hash, int index)
    {
        // Growing comes before the search because it moves the slots. With 16 slots the eighth
        // name still fits (8 * 2 = 16) and the ninth doubles the table (9 * 2 = 18).
        if ((used + 1) * 2 > slots.size())
            grow();
        Slot& slot = slots[positionOf(name, hash)];
        if (slot.index >= 0)
            return;
        slot = Slot{hash, index};
        ++used;
    }

    // After the list's names changed.
    void rebuild()
    {
        // The stored hashes belong to the old names, so the slots are emptied; the table keeps its
        // size. Adding in list order keeps the first of equal names: for m1, m2, m1 the name m1
        // gives 0.
        slots.assign(slots.size(), Slot{});
        used = 0;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const std::string& name = nameOfItem(items[i]);
            add(name, hashOf(name), int(i));
        }
    }

private:
    // An index of -1 marks an empty slot. The hash cannot do so, because 0 is a possible hash.
    struct Slot
    {
        uint32_t hash = 0;
        int32_t index = -1;
    };

    // Slots refer to items by index, so they stay right when the vector reallocates on push_back.
    const std::vector<Item>& items;
    NameOf nameOfItem;
    // The size must stay a power of two, as the search masks the hash with size - 1; grow() keeps
    // this by doubling.
    std::vector<Slot> slots = std::vector<Slot>(16);
    // Counts distinct names, which can be fewer than the items in the list.
    size_t used = 0;

    // The slot holding the name, or the empty one where it goes: at most half are taken.
    size_t positionOf(std::string_view name, uint32_t hash) const
    {
        // Linear probing: with 16 slots, hash 35 starts at slot 3, goes on to 4 if another name
        // sits there, and wraps from 15 to 0. The loop ends because add() leaves at least half of
        // the slots empty. Comparing hashes first spares most string compares, and a name must not
        // have changed since it was entered.
        const size_t mask = slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask)
        {
            const Slot& slot = slots[at];
            if (slot.index < 0 || (slot.hash == hash && nameOfItem(items[size_t(slot.index)]) == name))
                return at;
        }
    }

    void grow()
    {
        // After the swap, old holds the filled slots and the member the empty ones, twice as many.
        // The entries are distinct and carry their hashes, so they move without a look at the
        // names: hash 19 goes from slot 3 of 16 to slot 19 of 32.
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        const size_t mask = slots.size() - 1;
        for (const Slot& slot : old)
        {
            if (slot.index < 0)
                continue;
            size_t at = slot.hash & mask;
            while (slots[at].index >= 0)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
    }
};

// Returns a reference into the list, so comparing names during a search copies no string.
const std::string& materialName(const ObjMaterial& material)
{
    return material.name;
}

const std::string& objectName(const std::string& name)
{
    return name;
}

// Infinite or NaN coordinates are no numbers a mesh can hold: its bounds would be infinite.
bool allFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Holds what one statement leaves behind for later ones: the current material, object and
// smoothing group and the object prefix. A parser serves one read, and its record and directory
// must outlive it.
class ObjParser
{
public:
    // The name tables are built from the data member, which is declared before them and therefore
    // already bound.
    ObjParser(ObjData& record, const FileName& directory)
        : data(record), mtlDirectory(directory), materialByName(data.materials, &materialName),
          objectByName(data.objectNames, &objectName)
    {
    }

    // OBJ_READ_OK or the error of the line.
    int parseLine(const char* pos, const char* end);

private:
    // Up to count finite numbers; false when fewer tokens follow or one is not finite.
    bool readFloats(const char* pos, const char* end, float* values, int count) const;
    // The hash is the name's in the lookup.
    void addMaterial(ObjMaterial material, uint32_t hash);
    void addObjectName(std::string name, uint32_t hash);
    int parseFace(const char* pos, const char* end);
    void useMaterial(const char* pos, const char* end);
    void setObjectPrefix(const char* pos, const char* end);
    void useGroup(const char* pos, const char* end);
    void setSmoothingGroup(const char* pos, const char* end);
    void readMaterialLibrary(const char* pos, const char* end);
    // Lets a handler set the text and return its code in one statement. The line number is already
    // in the record, put there by readStatement.
    int fail(int result, const char* text)
    {
        data.errorText = text;
        return result;
    }

    ObjData& data;
    const FileName& mtlDirectory;
    // Index 0 before the first "usemtl" fits the default material that useMaterial or storeResult
    // puts first for such faces.
    int currentMaterial = 0;
    int currentObject = 0;
    // Faces before the first "s" line carry 0, while "s off" and "s 0" give -1.
    int currentSmoothingGroup = 0;
    // Empty until the first "o" line; from then on it ends in "-", so emptiness tells whether one
    // was seen.
    std::string objectPrefix;
    FirstIndexByName<ObjMaterial> materialByName;
    FirstIndexByName<std::string> objectByName;
};

// Bounding each number by its token keeps it from running on into the next. Tokens after the last
// wanted one are not looked at, so "v 1 2 3 inf" passes. On false, values may be partly filled.
bool ObjParser::readFloats(const char* pos, const char* end, float* values, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        pos = ObjText::skipBlanks(pos, end);
        if (pos == end)
            return false;
        const char* tokenEnd = ObjText::skipWord(pos, end);
        values[i] = ObjText::leadingFloat(pos, tokenEnd);
        pos = tokenEnd;
    }
    return allFinite(values, count);
}

// The item goes into the list first: the table is given its final index and the name as the list
// holds it, since the parameter has been moved from.
void ObjParser::addMaterial(ObjMaterial material, uint32_t hash)
{
    data.materials.push_back(std::move(material));
    materialByName.add(data.materials.back().name, hash, int(data.materials.size() - 1));
}

void ObjParser::addObjectName(std::string name, uint32_t hash)
{
    data.objectNames.push_back(std::move(name));
    objectByName.add(data.objectNames.back(), hash, int(data.objectNames.size() - 1));
}

// The statement must not be empty, as its first character is read before the length is checked.
int ObjParser::parseLine(const char* pos, const char* end)
{
    const char* keyword = pos;
    const char* keywordEnd = ObjText::skipWord(pos, end);
    const size_t length = size_t(keywordEnd - keyword);
    pos = keywordEnd;
    float v[3];
    if (keyword[0] == 'v' && length == 1)
    {
        if (!readFloats(pos, end, v, 3))
            return fail(OBJ_READ_FORMAT_ERROR, "Badly formatted vertex");
        data.vertices.append({v[0], v[1], v[2]});
    }
    else if (keyword[0] == 'f' && length == 1)
        return parseFace(pos, end);
    else if (wordIs(keyword, keywordEnd, "vt"))
    {
        // A third coordinate in the file is not read: "vt 0.5 0.25 9" is stored as (0.5, 0.25, 0).
        if (!readFloats(pos, end, v, 2))
            return fail(OBJ_READ_FORMAT_ERROR, "Badly formatted texture coordinate");
        data.uvws.append({v[0], v[1], 0.0f});
    }
    else if (wordIs(keyword, keywordEnd, "vn"))
    {
        // Returning before the numbers are read means that a malformed normal cannot fail a read
        // that ignores normals.
        if (!data.useVertexNormals)
            return OBJ_READ_OK;
        if (!readFloats(pos, end, v, 3))
            return fail(OBJ_READ_FORMAT_ERROR, "Badly formatted face normal");
        data.normals.append({v[0], v[1], v[2]});
    }
    else if (wordIs(keyword, keywordEnd, "usemtl"))
        useMaterial(pos, end);
    else if (wordIs(keyword, keywordEnd, "o"))
        setObjectPrefix(pos, end);
    else if (wordIs(keyword, keywordEnd, "g"))
        useGroup(pos, end);
    else if (wordIs(keyword, keywordEnd, "s"))
        setSmoothingGroup(pos, end);
    else if (wordIs(keyword, keywordEnd, "mtllib"))
        readMaterialLibrary(pos, end);
    // Statements with other keywords, such as "l 1 1" or a "#" note, end here and are skipped.
    return OBJ_READ_OK;
}

int ObjParser::parseFace(const char* pos, const char* end)
{
    // The index arrays grow in step, so one count serves to cut them all back if the face is
    // dropped.
    const size_t firstCorner = data.vertexIndices.count;
    const int vertexCount = int(std::min<size_t>(data.vertices.count, INT32_MAX));
    const int uvwCount = int(std::min<size_t>(data.uvws.count, INT32_MAX));
    const int normalCount = int(std::min<size_t>(data.normals.count, INT32_MAX));
    int corners = 0;
    for (;;)
    {
        pos = ObjText::skipBlanks(pos, end);
        if (pos == end)
            break;
        const char* tokenEnd = ObjText::skipWord(pos, end);
        const ObjCorner corner = parseFaceVertex(data, pos, tokenEnd);
        pos = tokenEnd;
        // A corner must name a vertex, so -1 fails there, while -1 for uvw or normal means the
        // field is absent. With no "vt" read yet, "1/1" gives uvw 0 against a count of 0 and
        // fails.
        if (corner.vertex < 0 || corner.vertex >= vertexCount || corner.uvw >= uvwCount ||
            corner.normal >= normalCount)
            return fail(OBJ_READ_INDEX_ERROR, "Index out of range");
        data.vertexIndices.append(corner.vertex);
        // Absent fields are appended as -1 to keep this array as long as vertexIndices.
        data.uvwIndices.append(corner.uvw);
        if (data.useVertexNormals)
            data.normalIndices.append(corner.normal);
        ++corners;
    }
    // The corners have been checked by now, so a bad index fails the read even in a face too short
    // to keep.
    if (corners < 3)
    {
        // Points and lines are no polygons.
        data.vertexIndices.count = firstCorner;
        data.uvwIndices.count = firstCorner;
        if (data.useVertexNormals)
            data.normalIndices.count = firstCorner;
        return OBJ_READ_OK;
    }
    // From here the face counts: the per-polygon arrays each gain one entry.
    data.verticesPerPoly.append(corners);
    data.materialIndices.append(currentMaterial);
    data.objectIndices.append(currentObject);
    if (data.smoothGroupsAsBoundaries)
        data.smoothGroups.append(currentSmoothingGroup);
    return OBJ_READ_OK;
}

void ObjParser::useMaterial(const char* pos, const char* end)
{
    ObjText::trim(pos, end);
    // Converting before hashing makes the Latin-1 and UTF-8 spellings of a name find the same
    // material.
    const std::string name = toValidUtf8(std::string(pos, end));
    const uint32_t hash = materialByName.hashOf(name);
    const int found = materialByName.find(name, hash);
    if (found >= 0)
    {
        currentMaterial = found;
        return;
    }
    // Faces read so far use material 0: they keep a material of their own.
    if (data.materials.empty() && data.verticesPerPoly.count != 0)
        addMaterial(ObjMaterial::objDefault(), materialByName.hashOf(""));
    // For a face followed by "usemtl A" the list becomes "", A, and later faces use index 1.
    addMaterial(ObjMaterial::objDefault(name), hash);
    currentMaterial = int(data.materials.size() - 1);
}

// Changes names but not currentObject: faces after an "o" line stay with their object until the
// next "g".
void ObjParser::setObjectPrefix(const char* pos, const char* end)
{
    if (objectPrefix.empty())
    {
        for (std::string& name : data.objectNames)
            name.insert(0, "default-");
        // The names were changed in place, so the hashes in the table no longer fit them.
        objectByName.rebuild();
    }
    // Untrimmed: the blank after the keyword is part of the prefix.
    objectPrefix = toValidUtf8(std::string(pos, end)) + "-";
}

void ObjParser::useGroup(const char* pos, const char* end)
{
    ObjText::trim(pos, end);
    // The prefix is part of the looked-up name, so "g a" under two different "o" lines makes two
    // objects.
    std::string name = objectPrefix + toValidUtf8(std::string(pos, end));
    const uint32_t hash = objectByName.hashOf(name);
    const int found = objectByName.find(name, hash);
    if (found >= 0)
    {
        currentObject = found;
        return;
    }
    // Faces before the first group get an object of their own, without a prefix: a face, "o obj"
    // and "g b" give "default" and " obj-b".
    if (data.objectNames.empty() && data.verticesPerPoly.count != 0)
        addObjectName("default", objectByName.hashOf("default"));
    addObjectName(std::move(name), hash);
    currentObject = int(data.objectNames.size() - 1);
}

void ObjParser::setSmoothingGroup(const char* pos, const char* end)
{
    if (!data.smoothGroupsAsBoundaries)
        return;
    pos = ObjText::skipBlanks(pos, end);
    const char* tokenEnd = ObjText::skipWord(pos, end);
    // A bare "s" reads as 0 and so, like "off", becomes -1; a number too large for an int is
    // clamped to INT32_MAX.
    const int32_t group = wordIs(pos, tokenEnd, "off") ? 0 : ObjText::leadingInt(pos, tokenEnd);
    currentSmoothingGroup = group == 0 ? -1 : group;
}

void ObjParser::readMaterialLibrary(const char* pos, const char* end)
{
    if (mtlDirectory.isEmpty())
        return;
    ObjText::trim(pos, end);
    // The rest of the line is one file name, blanks inside it included.
    const std::string name(pos, end);
    FileName relative;
    relative.assign(name.c_str());
    // The directory is tried first, then the name as written. If neither can be read, the
    // materials so far stay and the read goes on.
    if (readMtlFile(data, FileName(mtlDirectory, relative)) || readMtlFile(data, relative))
    {
        // The library replaced every record.
        materialByName.rebuild();
        return;
    }
    // Said where the user sees it (not through the silent warning level): the render would be grey
    // for no reason shown.
    reportWarning("Can't load material file '%s'. It is not at %s.", name.c_str(),
                  FileName(mtlDirectory, relative).toString().c_str());
}

// Has a body only in its specialisations, so another element type compiles here but fails to link.
// The array's contents are given away: callers must be done with it first.
template <typename T>
void storeArray(AttributeContainer& attributes, AttributeId id, DynArray<T>& array);

template <>
void storeArray(AttributeContainer& attributes, AttributeId id, DynArray<int>& array)
{
    AttributeValue& value = attributes.valueById(id);
    value.setIntArray(array.release());
    value.dirty = true;
    attributes.noteWrite(value);
}

template <>
void storeArray(AttributeContainer& attributes, AttributeId id, DynArray<Vec3f>& array)
{
    AttributeValue& value = attributes.valueById(id);
    value.setFloat3Array(array.release());
    value.dirty = true;
    attributes.noteWrite(value);
}

// A container used before may still hold an array from an earlier read; resetting it and noting
// the write replaces that with nothing.
void resetArray(AttributeContainer& attributes, AttributeId id)
{
    AttributeValue& value = attributes.valueById(id);
    value.reset();
    value.dirty = true;
    attributes.noteWrite(value);
}

void storeNames(AttributeContainer& attributes, AttributeId id, const std::vector<std::string>& names)
{
    AttributeValue& value = attributes.valueById(id);
    value.setStringArray(copyStringArray(names.data(), names.size()));
    value.dirty = true;
    attributes.noteWrite(value);
}

// Values and their corner indices go together: without either, both are left empty.
void storeIndexedValues(AttributeContainer& attributes, AttributeId valuesId, DynArray<Vec3f>& values,
                        AttributeId indicesId, DynArray<int>& indices)
{
    // Faces without any "vt" leave a list of -1 indices and no values; "vt" lines without faces
    // leave values and no indices.
    if (values.count == 0 || indices.count == 0)
    {
        resetArray(attributes, valuesId);
        resetArray(attributes, indicesId);
        return;
    }
    storeArray(attributes, valuesId, values);
    storeArray(attributes, indicesId, indices);
}

void storeResult(ObjData& data, AttributeContainer& attributes)
{
    storeArray(attributes, A_VERTICES_PER_POLY, data.verticesPerPoly);
    storeArray(attributes, A_VERTICES, data.vertices);
    storeArray(attributes, A_POLY_VERTEX_INDICES, data.vertexIndices);
    storeIndexedValues(attributes, A_NORMALS, data.normals, A_POLY_NORMAL_INDICES, data.normalIndices);
    storeArray(attributes, A_SMOOTH_GROUPS, data.smoothGroups);
    storeIndexedValues(attributes, A_UVWS, data.uvws, A_POLY_UVW_INDICES, data.uvwIndices);
    // Keeps at least one material, so that index 0 is valid for files without "usemtl".
    if (data.materials.empty())
        data.materials.push_back(ObjMaterial::objDefault());
    // A library read after faces chose their materials replaces the records those faces named:
    // an index past the new records falls back to the first one rather than pointing nowhere.
    const int materialCount = int(data.materials.size());
    // Must come before materialIndices is stored. With two records left, index 2 becomes 0 and
    // index 1 stays.
    for (size_t i = 0; i < data.materialIndices.count; ++i)
        if (data.materialIndices.items[i] >= materialCount)
            data.materialIndices.items[i] = 0;
    std::vector<std::string> names;
    names.reserve(data.materials.size());
    for (const ObjMaterial& material : data.materials)
        names.push_back(material.name);
    storeNames(attributes, A_MATERIAL_NAMES, names);
    storeArray(attributes, A_POLY_MATERIAL_INDICES, data.materialIndices);
    // Without groups, or when objects load as one layer, names and indices are reset together so
    // that neither is left without the other.
    if (data.objectNames.empty() || loadsAsOneObjectLayer(attributes))
    {
        resetArray(attributes, A_OBJECT_NAMES);
        resetArray(attributes, A_POLY_OBJECT_INDICES);
    }
    else
    {
        storeNames(attributes, A_OBJECT_NAMES, data.objectNames);
        storeArray(attributes, A_POLY_OBJECT_INDICES, data.objectIndices);
    }
}

} // namespace objReaderDetail

// With 4 vertices and 2 normals defined, "-1//2" gives vertex 3, no uvw and normal 1. Range checks
// against the counts are left to parseFace.
ObjCorner parseFaceVertex(const ObjData& data, const char* begin, const char* end)
{
    using objReaderDetail::resolveIndex;
    ObjCorner corner;
    if (begin == end)
        return corner;
    corner.vertex = resolveIndex(ObjText::leadingInt(begin, end), data.vertices.count);
    const char* slash = static_cast<const char*>(std::memchr(begin, '/', size_t(end - begin)));
    if (slash == nullptr || slash + 1 == end)
        return corner;
    // In "2//1" the text after the first slash starts with another one and reads as 0, which
    // resolves to -1, an absent field.
    corner.uvw = resolveIndex(ObjText::leadingInt(slash + 1, end), data.uvws.count);
    // With normals off the third field is not looked at, so it cannot put the face out of range.
    if (!data.useVertexNormals)
        return corner;
    const char* second = static_cast<const char*>(std::memchr(slash + 1, '/', size_t(end - slash - 1)));
    if (second == nullptr || second + 1 == end)
        return corner;
    corner.normal = resolveIndex(ObjText::leadingInt(second + 1, end), data.normals.count);
    return corner;
}

int readObjFile(ObjData& data, std::istream& stream, const FileName& mtlDirectory, FileData::ProgressCallback callback,
                void* userData, AttributeContainer& attributes)
{
    using namespace objReaderDetail;
    // The record may come from an earlier read. It is cleared before the parser is built, whose
    // tables start without names.
    data.clear();
    data.useVertexNormals = attributes.valueById(A_GEOIMP_LOAD_VERTEX_NORMALS).getBool();
    data.smoothGroupsAsBoundaries = attributes.valueById(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES).getBool();
    // The block buffer is large: keep it off the stack.
    auto reader = std::make_unique<ObjLineReader>();
    reader->open(stream);
    ObjParser parser(data, mtlDirectory);
    std::vector<char> line;
    line.reserve(256);
    uint32_t processed = 1;
    const char* pos = nullptr;
    const char* end = nullptr;
    while (reader->readStatement(line, data.lineNumber, pos, end))
    {
        const int result = parser.parseLine(pos, end);
        if (result != OBJ_READ_OK)
            return result;
        if (callback != nullptr && processed % progressInterval == 0)
        {
            // A size that is not positive reports 0 percent instead of dividing by it. Multiplying
            // first keeps the fraction: 65536 of 160000 bytes give 40.
            const int64_t size = reader->size();
            const int64_t percent = size > 0 ? reader->consumed() * 100 / size : 0;
            if (!callback(userData, int32_t(percent)))
                return OBJ_READ_STOPPED;
        }
        ++processed;
    }
    storeResult(data, attributes);
    return OBJ_READ_OK;
}
