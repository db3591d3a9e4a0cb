/*
 * Turns host polygon objects into engine meshes, one per object or one collected from many. Either
 * way the polygons, points and corners are counted first, the arrays are sized from those totals,
 * a face buffer receives material indices and UVWs per polygon, and each object is appended behind
 * the one before. The filled arrays then wait in the collector until a send call copies them to
 * the node, connects the materials and frees them, so one mesh must be sent before the next is
 * built. Polygon material indices are pin numbers: 0 is the default material and n + 1 is entry n
 * of the material list, so indexing, material names and pins must change together.
 */
#include "meshcollector.h"

#include <cmath>
#include <cstring>

#include "core/HostParameters.h"
#include "core/Logging.h"
#include "export/ExportState.h"
#include "materials/MatManager.h"
#include "meshdata.h"
#include "mghelper.h"
#include "SharedArrays.h"

MeshCollector* meshCollector = nullptr;

namespace {

// Bounding radii at or beyond this single-precision limit (or NaN) are broken geometry.
constexpr Float32 kLargestRadius = 3.4e37f;

bool radiusUnusable(const Vector64& r)
{
    // The comparison is negated on purpose: NaN < limit is false, so NaN counts as unusable just
    // as infinity does. Testing for >= would let NaN through.
    for (Float c : {r.x, r.y, r.z})
        if (!(std::fabs(c) < Float(kLargestRadius)))
            return true;
    return false;
}

Zizuza::ApiNodeGraph* rootGraph()
{
    return Zizuza::ApiProjectManager::rootNodeGraph();
}

Zizuza::ApiNode* defaultMaterialNode()
{
    return matManager != nullptr ? matManager->defaultMaterial : nullptr;
}

} // namespace

// A generator is represented by its cache, an object without a cache by itself. Only the top
// object counts: a cache whose top is not a polygon object gives null, even if polygons lie below
// it. The result still belongs to op.
PolygonObject* polygonSourceOf(BaseObject* op)
{
    if (op == nullptr)
        return nullptr;
    BaseObject* source = op->GetCache() != nullptr ? op->GetCache() : op;
    return source->IsInstanceOf(Opolygon) ? static_cast<PolygonObject*>(source) : nullptr;
}

// Gives each clone the centre of its own pixel in an image 1000 pixels wide. With total 2500 there
// are 3 rows, and index 1500 lands in column 500 of row 1: u = 0.5 + 0.0005 = 0.5005, v = 1/3 +
// 1/6 = 0.5. The added row keeps the division valid for a total of 0.
Zizuza::Vec3<float> clonePixel(Int32 total, Int32 index)
{
    const Int32 rows = total / 1000 + 1;
    const Float32 u = std::fmod(Float32(index), 1000.0f) / 1000.0f + 0.0005f;
    const Float32 v = (1.0f / Float32(rows)) * Float32(index / 1000) + 0.5f / Float32(rows);
    return Zizuza::Vec3<float>::make(u, v, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Polygon material assignment

Int32 applyTextureTag(HierarchyData* rec, PolygonObject* source, mFace* faces, TextureTag* tag, Int32 materialIndex)
{
    // Returns 1 when the tag took hold and 0 when it wrote nothing. Callers apply several tags to
    // the same faces, so a later tag overwrites an earlier one where both cover a polygon.
    if (source == nullptr || faces == nullptr || tag == nullptr)
        return 0;
    const Vector64 tiles(getParameterReal(*tag, TEXTURETAG_TILESX, 1.0), getParameterReal(*tag, TEXTURETAG_TILESY, 1.0), 1.0);
    Vector64 offset(getParameterReal(*tag, TEXTURETAG_OFFSETX, 0.0), getParameterReal(*tag, TEXTURETAG_OFFSETY, 0.0), 0.0);
    // Moves v by exactly one whole tile, since 1 / tiles.y is multiplied by tiles.y again below.
    // With 2 tiles and no offset, v = 0.25 becomes (0.25 - 0.5) x 2 = -0.5 instead of 0.5. A tile
    // count of 0 would divide by zero and skips the shift.
    if (tiles.y != 0.0)
        offset.y += 1.0 / tiles.y;
    myUVWTexMap map(tag, rec->textureMatrix());
    map.init(source, rec->matrix, nullptr);
    UVWTag* uvw = map.uvwTag();
    ConstUVWHandle data = uvw != nullptr ? uvw->GetDataAddressR() : nullptr;
    const Int32 uvwCount = uvw != nullptr ? uvw->GetDataCount() : 0;
    const Int32 polygons = source->GetPolygonCount();
    const auto write = [&](Int32 p) {
        mFace& face = faces[p];
        // Set before the UVW check, so a polygon the UVW data does not reach still gets its
        // material and keeps the UVWs it had.
        face.materialIndex = materialIndex;
        if (data == nullptr || p >= uvwCount)
            return;
        UVWStruct corners;
        UVWTag::Get(data, p, corners);
        const Vector64* c[4] = {&corners.a, &corners.b, &corners.c, &corners.d};
        for (Int32 k = 0; k < 4; ++k)
            face.uvw[k] = Vector64((c[k]->x - offset.x) * tiles.x, (c[k]->y - offset.y) * tiles.y, (c[k]->z - offset.z) * tiles.z);
    };

    const String selection = getParameterString(*tag, TEXTURETAG_RESTRICTION);
    if (!selection.Content())
    {
        for (Int32 p = 0; p < polygons; ++p)
            write(p);
        return 1;
    }
    // A tag restricted to a missing or empty selection covers nothing. It must not fall back to
    // the whole object, or it would overwrite the tags applied before it.
    BaseSelect* select = getPolygonSelection(source, selection);
    if (select == nullptr || select->GetSegments() == 0)
        return 0;
    Int32 written = 0;
    Int32 first = 0, last = 0;
    // Ranges include their last polygon. They are clamped because a selection can name polygons
    // the source does not have, and faces holds one entry per source polygon. A selection wholly
    // out of range leaves written at 0 and reports that nothing was applied.
    for (Int32 seg = 0; select->GetRange(seg, std::numeric_limits<Int32>::max(), &first, &last); ++seg)
        for (Int32 p = std::max(first, 0); p <= last && p < polygons; ++p)
        {
            write(p);
            ++written;
        }
    return written > 0 ? 1 : 0;
}

// The result counts from 1, because 0 stands for the default material and is also the answer for a
// material not in the list. The search does not stop at a hit, so a duplicate gives its last
// place: in {A, B, A}, A is 3.
Int32 MeshCollector::singleMaterialIndex(BaseMaterial* material, const GeDynamicArray<BaseMaterial*>& list) const
{
    Int32 index = 0;
    for (Int i = 0; i < list.GetCount(); ++i)
        if (list[i] == material)
            index = Int32(i) + 1;
    return index;
}

// Fills material index and UVWs of the faces from the record's own texture tag and then, if the
// record asks for it, from the object's tags in order, so the last tag covering a polygon wins.
// The result says whether a material was assigned; UVWs may be filled even when it is false.
Bool MeshCollector::setupPolySubMaterials(HierarchyData* rec, PolygonObject* source, mFace* faces, Bool collected)
{
    if (source == nullptr)
        source = polygonSourceOf(rec->object);
    if (source == nullptr || faces == nullptr)
        return false;
    const auto indexOf = [&](BaseMaterial* material, const GeDynamicArray<BaseMaterial*>& list) {
        if (collected)
        {
            if (matManager == nullptr)
                return 0;
            // A collected mesh has a pin per link of the material manager, so the position among
            // the links counts here and not the place in the object's own list. The prepared
            // lookup exists while createCollectedMesh appends its objects; otherwise the manager
            // is asked directly.
            return (collectedLinkIndex != nullptr ? collectedLinkIndex->indexOf(material) : matManager->getIndex(material)) + 1;
        }
        return singleMaterialIndex(material, list);
    };
    Bool result = false;
    bool applied = false;
    Int32 current = 0;
    if (rec->textureTag != nullptr)
        if (BaseMaterial* material = rec->textureTag->GetMaterial())
        {
            current = indexOf(material, singleMaterials);
            applyTextureTag(rec, source, faces, rec->textureTag, current);
            applied = true;
            result = true;
        }
    if (rec->noTagMaterial)
    {
        GeDynamicArray<TextureTag*> tags;
        ownTagMaterials.FreeArray();
        getObjectTextureTags(rec->object, true, ownTagMaterials, tags);
        for (TextureTag* tag : tags)
        {
            BaseMaterial* material = tag->GetMaterial();
            if (material == nullptr)
                continue;
            current = indexOf(material, ownTagMaterials);
            // The return value counts towards the result, while applied is set regardless: a tag
            // whose selection matched nothing still prevents the fallback below, because the
            // object does have a material.
            if (applyTextureTag(rec, source, faces, tag, current))
                result = true;
            applied = true;
        }
    }
    // Without any material the faces still need UVWs, so a temporary tag with UVW projection runs
    // through the same code. current is still 0 here, which gives the polygons the default
    // material. The tag is never inserted into the object and must be freed here.
    if (!applied)
    {
        TextureTag* uvwOnly = TextureTag::Alloc();
        if (uvwOnly != nullptr)
        {
            uvwOnly->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
            applyTextureTag(rec, source, faces, uvwOnly, current);
            BaseList2D::Free(uvwOnly);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Building

void MeshCollector::setAnimParams(const MotionSampling* sampling, Float, Float framesPerSecond)
{
    // The sampling is copied, so the caller's need not outlive the call. Null switches vertex
    // motion off for createSingleObjectMesh even if it is asked for there.
    hasSampling_ = sampling != nullptr;
    sampling_ = sampling != nullptr ? *sampling : MotionSampling();
    framesPerSecond_ = framesPerSecond;
}

// The cap keeps the 64-bit corner count within Int32. An object above it gets too small a buffer,
// and makeZizuzaMesh, which counts the corners uncapped, then refuses it.
Int32 MeshCollector::getObjectIndexCount(BaseObject* op)
{
    return Int32(std::min<Int64>(cornerCountOf(polygonSourceOf(op)), kMaxExportElements));
}

// Despite the name, true means the object can be used. It compares the mean of the finite points
// with the first of them: three points at (1, 0, 0) have that same mean and give false, as do no
// points or no finite ones.
Bool MeshCollector::checkError(PolygonObject* source)
{
    const Int32 n = source != nullptr ? source->GetPointCount() : 0;
    if (n == 0)
        return false;
    const Vector64* p = source->GetPointR();
    Vector64 sum, first;
    Int32 finite = 0;
    for (Int32 i = 0; i < n; ++i)
        if (std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z))
        {
            first = finite == 0 ? p[i] : first;
            sum += p[i];
            ++finite;
        }
    if (finite == 0)
        return false;
    const Vector64 mean = sum / Float(finite);
    return !(mean.x == first.x && mean.y == first.y && mean.z == first.z);
}

// The totals, objectCount and extraUvSet_ must be set before this call. The extra UVW set takes
// one entry per object and one index per corner; without it both sizes are 0, and later code tests
// these two buffers to see whether the set is wanted. If one allocation fails, all buffers are
// released, the face buffer included.
Bool MeshCollector::allocBuffer()
{
    const Int64 extraCorners = extraUvSet_ ? cornerTotal : 0;
    const Int64 extraObjects = extraUvSet_ ? objectCount : 0;
    const bool ok = arrays.allocate(polygonTotal, vertexTotal, cornerTotal) && polyUvwIndices3.allocate(extraCorners) && uvws3.allocate(extraObjects);
    if (!ok)
        freeBuffer();
    return ok;
}

void MeshCollector::freeBuffer()
{
    arrays.release();
    uvws3.release();
    polyUvwIndices3.release();
    animatedVertices.release();
    faces_.release();
}

Zizuza::Vec3<float>* MeshCollector::initAnimatedVertexBuffer(const MotionSampling& times, Int64& size)
{
    Int64 count = 0;
    // Sized from the vertices appended, not from the counted total, so the arrays must be filled
    // first: 3 samples of 8 vertices need 24 entries. size is written on success only.
    if (!exportCount(Int64(times.count()), arrays.vertexOffset, count) || count == 0 || !animatedVertices.allocate(count))
    {
        animatedVertices.release();
        return nullptr;
    }
    size = count;
    return animatedVertices.get();
}

void MeshCollector::removeAnimatedVertexBuffer()
{
    animatedVertices.release();
}

// Counts, assigns materials and appends one object. On success the arrays stay filled for the
// send; a failure after the first allocation releases what was allocated. The material list must
// be complete before setupPolySubMaterials runs, since the polygon indices are looked up in it.
Bool MeshCollector::generateObjectMeshData(HierarchyData* rec, Float32 scale)
{
    PolygonObject* source = rec != nullptr ? polygonSourceOf(rec->object) : nullptr;
    if (source == nullptr || source->GetPolygonCount() == 0)
        return false;
    // Points that are not finite are left out by the arrays; the size is that of the rest.
    const Vector64 radius = finiteRadius(source);
    if (radiusUnusable(radius))
    {
        info(rec->object->GetName() + String(" floating point error. Export ignored!"));
        return false;
    }
    if (radius.IsZero())
    {
        info(rec->object->GetName() + String(" ZERO SIZE !!!!!!!!"));
        return false;
    }
    scale_ = scale;
    polygonTotal = source->GetPolygonCount();
    vertexTotal = source->GetPointCount();
    cornerTotal = getObjectIndexCount(rec->object);
    singleMaterials.FreeArray();
    getObjectMaterials(rec->object, true, singleMaterials);
    // An object without materials of its own can still have a tag on the record. Its material is
    // listed so that the tag's polygons find it as index 1 instead of falling back to 0.
    if (!singleMaterials.Content() && rec->textureTag != nullptr)
        if (BaseMaterial* material = rec->textureTag->GetMaterial())
            singleMaterials.Push(material);
    if (!faces_.allocate(polygonTotal, true))
        return false;
    setupPolySubMaterials(rec, source, faces_.get(), false);
    if (!allocBuffer())
    {
        faces_.release();
        return false;
    }
    if (!makeZizuzaMesh(rec, 0, rec->matrix, faces_.get()))
    {
        freeBuffer();
        return false;
    }
    faces_.release();
    return true;
}

// Uses the node already in mesh, or creates one, and fills the arrays; sendSingleMeshData has to
// follow before the node holds the geometry. If the geometry cannot be built, the node is
// destroyed, also one that was set beforehand. Vertex motion is optional: whatever goes wrong with
// it, the mesh is returned and will be sent with static vertices.
Zizuza::ApiNode* MeshCollector::createSingleObjectMesh(HierarchyData* rec, Float32 scale, Bool worldSpace, Int32 vertexMotion)
{
    if (targetGraph == nullptr)
        targetGraph = rootGraph();
    worldSpace_ = worldSpace;
    vertexMotion_ = vertexMotion;
    extraUvSet_ = false;
    objectCount = 1;
    objectNames.assign(1, "obje0");
    if (mesh == nullptr && targetGraph != nullptr)
    {
        mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *targetGraph, true);
        if (mesh != nullptr)
            mesh->setName("mesh");
    }
    scale_ = scale;
    if (mesh == nullptr || rec == nullptr || !generateObjectMeshData(rec, scale))
    {
        freeObjeNames();
        if (mesh != nullptr)
            mesh->destroy();
        mesh = nullptr;
        return nullptr;
    }
    if (vertexMotion == 0 || !hasSampling_)
        return mesh;
    MotionHolder* holder = exportState() != nullptr ? exportState()->motionProcessor.getMotionData(rec) : nullptr;
    if (holder == nullptr)
        return mesh;
    Int64 size = 0;
    Zizuza::Vec3<float>* buffer = initAnimatedVertexBuffer(sampling_, size);
    if (buffer == nullptr)
    {
        info(String("Memory allocation error on, vertex motion blur!"));
        return mesh;
    }
    // Sending decides between animated and static vertices by whether this buffer exists, so a
    // failed transfer must drop it or half-filled samples would be sent.
    if (!holder->transferAnimatedVertices(sampling_, framesPerSecond_, buffer, size, scale_))
    {
        removeAnimatedVertexBuffer();
        return mesh;
    }
    // The poses were taken from the host's points as they came: none that is not finite is sent.
    for (Int64 i = 0; i < size; ++i)
        if (!(std::isfinite(buffer[i].x) && std::isfinite(buffer[i].y) && std::isfinite(buffer[i].z)))
            buffer[i] = Zizuza::Vec3<float>::make(0.0f, 0.0f, 0.0f);
    return mesh;
}

// Fills the arrays without touching a node, so that filledArraysDigest and filledArraysMatch can
// look for an equal mesh first. World space, motion and the extra UVW set are switched off, since
// they would tie the arrays to one particular object. If a new mesh is needed,
// createNodeForFilledArrays and sendSingleMeshData follow; otherwise the caller has to free the
// buffers.
Bool MeshCollector::fillSingleObjectArrays(HierarchyData* rec, Float32 scale)
{
    worldSpace_ = false;
    vertexMotion_ = 0;
    hasSampling_ = false;
    extraUvSet_ = false;
    objectCount = 1;
    objectNames.assign(1, "obje0");
    scale_ = scale;
    if (rec == nullptr || !generateObjectMeshData(rec, scale))
    {
        freeObjeNames();
        return false;
    }
    return true;
}

namespace {

// Mixes a digest of count elements into seed.
template <typename T>
void mixArray(size_t& seed, const T* data, Int64 count)
{
    const size_t bytes = data != nullptr && count > 0 ? size_t(count) * sizeof(T) : 0;
    const size_t h = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), bytes));
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    // The length goes in as well as the content, so an empty array also changes the seed. Both
    // steps depend on the seed so far, which makes the order of the arrays count.
    seed ^= bytes + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Whether the engine's array of the attribute holds exactly count elements equal to data.
template <typename T>
bool sameArray(const Zizuza::ApiArray<T>& sent, const T* data, Int64 count)
{
    // Compares bytes, not values: 0.0 and -0.0 count as different, which at worst costs a mesh
    // that could have been shared. Empty arrays return before memcmp, as their pointers may be
    // null.
    if (sent.size != size_t(std::max<Int64>(count, 0)))
        return false;
    return sent.size == 0 || std::memcmp(sent.data, data, sent.size * sizeof(T)) == 0;
}

} // namespace

// Equal filled arrays give equal digests, but the reverse is not certain, so a hit still needs
// filledArraysMatch. The material nodes are mixed in as addresses: the same shape with other
// materials gives another digest, and a digest means nothing beyond the running session.
size_t MeshCollector::filledArraysDigest()
{
    size_t seed = 0;
    mixArray(seed, arrays.vertices.get(), arrays.vertexOffset);
    mixArray(seed, arrays.verticesPerPoly.get(), arrays.polygonOffset);
    mixArray(seed, arrays.polyVertexIndices.get(), arrays.cornerOffset);
    mixArray(seed, arrays.normals.get(), arrays.cornerOffset);
    mixArray(seed, arrays.polyNormalIndices.get(), arrays.cornerOffset);
    mixArray(seed, arrays.uvws.get(), arrays.cornerOffset);
    mixArray(seed, arrays.polyUvwIndices.get(), arrays.cornerOffset);
    mixArray(seed, arrays.polyMaterialIndices.get(), arrays.polygonOffset);
    std::vector<const Zizuza::ApiNode*> pins;
    for (Int i = 0; i < singleMaterials.GetCount(); ++i)
        pins.push_back(materialNodeOf(Int32(i), singleMaterials, false));
    mixArray(seed, pins.data(), Int64(pins.size()));
    return seed;
}

// Confirms that an existing mesh holds what the filled arrays would send. A mesh with constant
// topology is refused at once, because sendDataToZizuza sets that flag for animated vertices.
bool MeshCollector::filledArraysMatch(Zizuza::ApiNode* other)
{
    if (other == nullptr || other->getBool(A_CONSTANT_TOPOLOGY))
        return false;
    if (!sameArray(other->getFloat3Array(A_VERTICES), arrays.vertices.get(), arrays.vertexOffset) ||
        !sameArray(other->getIntArray(A_VERTICES_PER_POLY), arrays.verticesPerPoly.get(), arrays.polygonOffset) ||
        !sameArray(other->getIntArray(A_POLY_VERTEX_INDICES), arrays.polyVertexIndices.get(), arrays.cornerOffset) ||
        !sameArray(other->getFloat3Array(A_NORMALS), arrays.normals.get(), arrays.cornerOffset) ||
        !sameArray(other->getIntArray(A_POLY_NORMAL_INDICES), arrays.polyNormalIndices.get(), arrays.cornerOffset) ||
        !sameArray(other->getFloat3Array(A_UVWS), arrays.uvws.get(), arrays.cornerOffset) ||
        !sameArray(other->getIntArray(A_POLY_UVW_INDICES), arrays.polyUvwIndices.get(), arrays.cornerOffset) ||
        !sameArray(other->getIntArray(A_POLY_MATERIAL_INDICES), arrays.polyMaterialIndices.get(), arrays.polygonOffset))
        return false;
    // A per-object UVW set (a clone's colour) makes a mesh its object's own.
    if (other->getFloat3Array(A_UVWS_3).size != 0)
        return false;
    // The pins as connectMaterials sets them: 0 the default material, n + 1 a linked material.
    if (other->getStringArray(A_MATERIAL_NAMES).size != size_t(singleMaterials.Content() ? singleMaterials.GetCount() + 1 : 1) ||
        other->connectedNodeIx(0) != defaultMaterialNode())
        return false;
    for (Int i = 0; i < singleMaterials.GetCount(); ++i)
    {
        // connectMaterials leaves the pin of an unlinked material alone, so an empty pin is
        // expected there. Expecting a node would keep such meshes from ever matching.
        const bool linked = matManager != nullptr && matManager->getLink(singleMaterials[i]) != nullptr;
        Zizuza::ApiNode* expected = linked ? materialNodeOf(Int32(i), singleMaterials, false) : nullptr;
        if (other->connectedNodeIx(unsigned(i + 1)) != expected)
            return false;
    }
    return true;
}

Zizuza::ApiNode* MeshCollector::createNodeForFilledArrays()
{
    if (targetGraph == nullptr)
        targetGraph = rootGraph();
    if (mesh == nullptr && targetGraph != nullptr)
    {
        mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *targetGraph, true);
        if (mesh != nullptr)
            mesh->setName("mesh");
    }
    return mesh;
}

// Works in two passes: the first picks the usable records and adds up their sizes, the second
// appends them to buffers sized once. A node left in mesh from before is let go without being
// destroyed. The result still needs finishAndSendCollectedMesh.
Zizuza::ApiNode* MeshCollector::createCollectedMesh(HierarchyData* list, Int count, Float32 scale, Int32 worldSpace)
{
    if (targetGraph == nullptr)
        targetGraph = rootGraph();
    worldSpace_ = worldSpace != 0;
    vertexMotion_ = 0;
    hasSampling_ = false;
    scale_ = scale;
    polygonTotal = vertexTotal = cornerTotal = 0;
    extraUvSet_ = mgManager != nullptr && mgManager->needExtraUVW() != 0;
    objectCount = Int32(count);
    mesh = nullptr;

    std::vector<Int32> used;
    for (Int i = 0; i < count; ++i)
    {
        HierarchyData& rec = list[i];
        PolygonObject* source = rec.object != nullptr && rec.renderVisible ? polygonSourceOf(rec.object) : nullptr;
        if (source == nullptr || source->GetPolygonCount() < 1 || finiteRadius(source).IsZero() || !checkError(source))
            continue;
        // Keeps the place in the list, which becomes the object index. Names are made for all
        // records, so with records 0 and 2 used out of three, index 2 still means "obje2" although
        // nothing refers to "obje1".
        used.push_back(Int32(i));
        polygonTotal += source->GetPolygonCount();
        vertexTotal += source->GetPointCount();
        cornerTotal += getObjectIndexCount(rec.object);
    }
    userMsg(String("SINGLE MESH COLLECTING cnt:") + String::IntToString(objectCount) + String(" tricnt:") + String::IntToString(polygonTotal) +
            String(" vtxCnt:") + String::IntToString(vertexTotal));
    if (polygonTotal == 0 || vertexTotal == 0)
    {
        info(String("no vertex"));
        return nullptr;
    }
    // The corner count is capped per object, but the sum over many objects is not, so the totals
    // are checked before anything is allocated.
    if (polygonTotal > kMaxExportElements || vertexTotal > kMaxExportElements || cornerTotal > kMaxExportElements)
    {
        info(String("Mesh too large to export: ") + String::IntToString(cornerTotal) + String(" corners"));
        return nullptr;
    }
    objectNames.clear();
    for (Int32 i = 0; i < objectCount; ++i)
        objectNames.push_back("obje" + std::to_string(i));
    if (targetGraph == nullptr || (mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *targetGraph, true)) == nullptr)
        return nullptr;
    mesh->setName("Static Mesh");
    if (!allocBuffer())
    {
        info(String("Memory allocation error on the collected mesh"));
        return mesh;
    }
    // One pin per link, so that a polygon's link position + 1 is its pin also where a link's
    // material is gone.
    collectedMaterials.FreeArray();
    const Int32 links = matManager != nullptr ? matManager->getLinkCount() : 0;
    for (Int32 i = 0; i < links; ++i)
        collectedMaterials.Push(matManager->getMatLink(i)->getC4Dmat());
    // Built once for the loop, so that finding a material does not mean searching all links for
    // each tag. It is dropped after the loop, because it describes the links as they are now.
    if (matManager != nullptr)
        collectedLinkIndex = std::make_unique<MatManager::IndexLookup>(*matManager);
    for (Int32 index : used)
    {
        HierarchyData& rec = list[index];
        PolygonObject* source = polygonSourceOf(rec.object);
        // An object that gets no face buffer is skipped and the others are still collected. The
        // same holds for one makeZizuzaMesh refuses, since it returns before anything is appended.
        if (!faces_.allocate(source->GetPolygonCount(), true))
            continue;
        setupPolySubMaterials(&rec, source, faces_.get(), true);
        makeZizuzaMesh(&rec, index, rec.matrix, faces_.get());
        faces_.release();
    }
    collectedLinkIndex.reset();
    return mesh;
}

// Appends one object at the arrays' current offsets, with the matrix applied for world space only.
// All reasons to refuse are checked before the first write, so false leaves the arrays as they
// were.
Bool MeshCollector::makeZizuzaMesh(HierarchyData* rec, Int32 objectIndex, Matrix64& matrix, mFace* faces)
{
    PolygonObject* source = rec != nullptr ? polygonSourceOf(rec->object) : nullptr;
    if (source == nullptr || !arrays.allocated())
        return false;
    // The counting pass sized the buffers: an object that grew since is not written past them.
    const Int64 corners = cornerCountOf(source);
    if (!arrays.fits(source->GetPolygonCount(), source->GetPointCount(), corners))
        return false;
    const CornerNormals phong(rec->object, source);
    if (phong.get() == nullptr)
        return false;
    const GeometryCheck check = checkGeometry(source);
    if (check.left() > 0 || check.nonFinitePoints > 0)
        info(rec->object->GetName() + String(": ") + String::IntToString(check.left()) + String(" of ") +
             String::IntToString(source->GetPolygonCount()) + String(" polygons left out (") + String::IntToString(check.outsideIndices) +
             String(" with corners outside the ") + String::IntToString(source->GetPointCount()) + String(" points, ") +
             String::IntToString(check.onNonFinitePoints) + String(" on points that are not finite), ") +
             String::IntToString(check.nonFinitePoints) + String(" points not sent"));
    // Must be read before appending, which moves the offset. If 100 corners were there and object
    // 2 adds 24, entries 100 to 123 of the extra set's indices become 2, pointing at that object's
    // single UVW entry.
    const Int64 firstCorner = arrays.cornerOffset;
    arrays.appendObject(source, objectIndex, worldSpace_ ? &matrix : nullptr, scale_, phong.get(), faces, 0.0f, check);
    if (uvws3)
        uvws3[objectIndex] = clonePixel(mgManager != nullptr ? mgManager->cloneTotal : 0, rec->cloneIndex);
    if (polyUvwIndices3)
        for (Int64 k = firstCorner; k < arrays.cornerOffset; ++k)
            polyUvwIndices3[k] = objectIndex;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sending

void MeshCollector::sendDataToZizuza(const GeDynamicArray<BaseMaterial*>& materials)
{
    if (mesh == nullptr)
        return;
    // Topology is declared constant exactly when samples are sent, because they all share one set
    // of polygons. The animated array holds the samples one after another, hence vertexCount times
    // the sample count as its size. The counts come from the offsets, so points left out while
    // appending are not sent.
    const bool animated = animatedVertices && sampling_.count() > 0;
    mesh->set(A_CONSTANT_TOPOLOGY, animated, true);
    const size_t vertexCount = size_t(arrays.vertexOffset);
    if (animated)
        mesh->setAnim(A_VERTICES, sampling_.record(), sampling_.count(), animatedVertices.get(), vertexCount * sampling_.count(), false);
    else
        mesh->set(A_VERTICES, arrays.vertices.get(), vertexCount, false);
    arrays.sendPolygons(mesh, sharedArrays_);
    if (uvws3)
    {
        mesh->set(A_UVWS_3, uvws3.get(), size_t(objectCount), true);
        mesh->set(A_POLY_UVW_INDICES_3, polyUvwIndices3.get(), size_t(arrays.cornerOffset), true);
    }
    sendArray(sharedArrays_, mesh, A_POLY_MATERIAL_INDICES, arrays.polyMaterialIndices.get(), size_t(arrays.polygonOffset), true);
    // A one-object mesh's object indices and names ({0}, {"obje0"}) are alike in every such mesh.
    sendArray(sharedArrays_, mesh, A_POLY_OBJECT_INDICES, arrays.polyObjectIndices.get(), size_t(arrays.polygonOffset), true);
    // These pointers refer to the strings in objectNames, so the names may be freed only after
    // sending. The same goes for names and materialNames below.
    const std::vector<const char*> objects = textPointers(objectNames);
    sendArray(sharedArrays_, mesh, A_OBJECT_NAMES, objects.data(), objects.size(), true);
    std::vector<std::string> names;
    if (!materials.Content())
        names.push_back("defaultMat");
    else
    {
        // The names run parallel to the pins: two materials give "default", "mat0", "mat1" for
        // pins 0, 1 and 2. filledArraysMatch relies on this count of list size + 1.
        names.push_back("default");
        for (Int i = 0; i < materials.GetCount(); ++i)
            names.push_back("mat" + std::to_string(i));
    }
    const std::vector<const char*> materialNames = textPointers(names);
    sendArray(sharedArrays_, mesh, A_MATERIAL_NAMES, materialNames.data(), materialNames.size(), true);
    freeObjeNames();
}

// Finds the node for a list entry, preferring the link's output node over its material node. In a
// collected mesh listIndex is the link's position; otherwise the material itself is looked up.
// Null means there is no link, or a link that has no node yet.
Zizuza::ApiNode* MeshCollector::materialNodeOf(Int32 listIndex, const GeDynamicArray<BaseMaterial*>& list, bool collected)
{
    if (collected)
    {
        MatLink* link = matManager != nullptr ? matManager->getMatLink(listIndex) : nullptr;
        if (link == nullptr)
            return nullptr;
        // A link whose material is gone keeps its pin: the default material fills it.
        if (list[listIndex] == nullptr)
            return defaultMaterialNode();
        return link->outputNode != nullptr ? link->outputNode : link->materialNode;
    }
    MatLink* link = matManager != nullptr ? matManager->getLink(list[listIndex]) : nullptr;
    if (link == nullptr)
        return nullptr;
    return link->outputNode != nullptr ? link->outputNode : link->materialNode;
}

void MeshCollector::connectMaterials(const GeDynamicArray<BaseMaterial*>& list, bool collected)
{
    materialNodes.FreeArray();
    Zizuza::ApiNode* fallback = defaultMaterialNode();
    mesh->connectToIx(0, fallback, true, false);
    // materialNodes lists what was handled and is not indexed by pin: if the second of three
    // materials has no link, pins 1 and 3 are connected but the list holds just the default and
    // two nodes.
    materialNodes.Push(fallback);
    const bool inRoot = targetGraph == nullptr || targetGraph == rootGraph();
    for (Int i = 0; i < list.GetCount(); ++i)
    {
        const unsigned pin = unsigned(i + 1);
        bool linked = collected ? matManager != nullptr && matManager->getMatLink(Int32(i)) != nullptr
                                : matManager != nullptr && matManager->getLink(list[i]) != nullptr;
        if (!linked)
            continue;
        Zizuza::ApiNode* material = materialNodeOf(Int32(i), list, collected);
        materialNodes.Push(material);
        if (inRoot)
        {
            mesh->connectToIx(pin, material, true, false);
            continue;
        }
        // A mesh in a graph other than the root reaches its material through a linker node in its
        // own graph. A linker already at the pin is used again, so repeated exports do not pile up
        // nodes.
        Zizuza::ApiNode* linker = mesh->connectedNodeIx(pin);
        if (linker == nullptr || linker->type() != NT_IN_MATERIAL)
            linker = Zizuza::ApiNode::create(NT_IN_MATERIAL, *targetGraph, true);
        if (linker == nullptr)
            continue;
        linker->connectTo(P_INPUT, material, true, false);
        mesh->connectToIx(pin, linker, true, false);
    }
}

Bool MeshCollector::sendSingleMeshData()
{
    if (mesh == nullptr)
    {
        freeBuffer();
        return false;
    }
    // Sends data and material names, then evaluates, then connects; finishAndSendCollectedMesh
    // keeps the same order. connectMaterials must get the same list as the data, or the polygon
    // indices would point at other materials. The buffers are freed with or without a node, but
    // the node stays in mesh.
    sendDataToZizuza(singleMaterials);
    mesh->evaluate();
    mesh->set(A_FILENAME, static_cast<const char*>(nullptr), false);
    mesh->set(A_RELOAD, false, false);
    connectMaterials(singleMaterials, false);
    freeBuffer();
    return true;
}

void MeshCollector::finishAndSendCollectedMesh()
{
    if (mesh != nullptr)
    {
        sendDataToZizuza(collectedMaterials);
        mesh->evaluate();
        connectMaterials(collectedMaterials, true);
    }
    freeBuffer();
}

// Colours a whole mesh as one clone: all corners index entry 0 of the third UVW set, which holds
// that clone's pixel. The polygons must already have been sent, because the number of indices is
// read back from the mesh. Afterwards filledArraysMatch rejects this mesh, so it is not shared
// with another object.
void MeshCollector::assignUVWSet(Int32 cloneTotal, Int32 cloneIndex)
{
    if (mesh == nullptr)
        return;
    const Zizuza::Vec3<float> pixel = clonePixel(cloneTotal, cloneIndex);
    const Zizuza::Vec3<float> four[4] = {pixel, pixel, pixel, pixel};
    mesh->set(A_UVWS_3, four, 4, true);
    const Zizuza::ApiArray<int> corners = mesh->getIntArray(A_POLY_VERTEX_INDICES);
    std::vector<Int32> zeros(corners.size, 0);
    mesh->set(A_POLY_UVW_INDICES_3, zeros.data(), zeros.size(), true);
}

// ---------------------------------------------------------------------------------------------
// Checksum

Vector64 MeshCollector::calcCheckSum(HierarchyData* rec)
{
    // The two fixed negative results tell a missing object from one without polygons.
    if (rec == nullptr || rec->object == nullptr)
        return Vector64(-3.0, -3.0, -3.0);
    PolygonObject* source = polygonSourceOf(rec->object);
    if (source == nullptr)
        return Vector64(-2.0, -2.0, -2.0);
    Vector64 sum;
    // Starts at the record's tag and follows the tags behind it, skipping other types. Tiling,
    // offset, projection and the tag's matrix all go in, so a change to the mapping alone also
    // shows up in the sum.
    for (BaseTag* tag = rec->textureTag; tag != nullptr; tag = tag->GetNext())
    {
        if (!tag->IsInstanceOf(Ttexture))
            continue;
        sum += Vector64(getParameterReal(*tag, TEXTURETAG_TILESX, 1.0), getParameterReal(*tag, TEXTURETAG_TILESY, 1.0), 1.0);
        sum += Vector64(getParameterReal(*tag, TEXTURETAG_OFFSETX, 0.0), getParameterReal(*tag, TEXTURETAG_OFFSETY, 0.0), 0.0);
        sum += Vector64(getParameterLong(*tag, TEXTURETAG_PROJECTION, 0), 0.0, 0.0);
        const Matrix64 m = static_cast<TextureTag*>(tag)->GetMl();
        sum += m.v1;
        sum += m.v2;
        sum += m.v3;
        sum += m.off;
    }
    const Int32 n = source->GetPointCount();
    if (n > 1)
    {
        const Vector64* p = source->GetPointR();
        for (Int32 i = 1; i < n; ++i)
            // A point that is not finite is not sent: it would only keep the sum from comparing.
            if (std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z))
                sum += p[i];
        // The radius also leaves out points that are not finite. A single NaN in the sum would
        // make it unequal even to itself, and the object would look changed each time.
        sum += finiteRadius(source) * 2.0;
    }
    return sum;
}
