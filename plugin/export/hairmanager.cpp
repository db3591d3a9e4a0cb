/*
 * Turns hair objects, splines and line objects into hair meshes of the engine, one per record, on
 * the pins of a group node. For each record that changed or has no mesh yet, a HairNode gathers
 * the strands in flat arrays, may add vertex samples for motion blur, and hands everything to a
 * new mesh. The allocated counts are upper bounds set beforehand; hairCount and vertexCount grow
 * as strands are written, and only that part is sent. Preparing, filling the animated buffer and
 * creating the mesh must run in this order, because sending the arrays also frees them.
 */
#include "hairmanager.h"

#include <algorithm>

#include "HostMaterialIds.h"
#include "PluginTagIds.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "export/ExportState.h"
#include "materials/MatManager.h"

HairManager* hairMngr = nullptr;

namespace {

constexpr Int32 kMaxHairSamples = 300;
// The plug-in object tag's line thickness at the root and the tip.

// The place of vertex i along a strand of m vertices: 0 at the root, 1 at the tip; a strand of
// one vertex is all root.
Float32 alongStrand(Int32 i, Int32 m)
{
    return m > 1 ? Float32(i) / Float32(m - 1) : 0.0f;
}

// Scales the point and mirrors it in z: with s = 0.01 the point (1, 2, 3) becomes (0.01, 0.02,
// -0.03).
Zizuza::Vec3<float> engineHairPoint(const Vector64& p, Float32 s)
{
    return Zizuza::Vec3<float>::make(s * Float32(p.x), s * Float32(p.y), -s * Float32(p.z));
}

// True for a strand whose vertices all lie on its first one. That includes a strand of a single
// vertex, for which the loop doesn't run.
bool allAtRoot(const Vector64* p, Int32 m)
{
    for (Int32 k = 1; k < m; ++k)
        if (!(p[k] == p[0]))
            return false;
    return true;
}

} // namespace

// Gives the sample times of the blur range in seconds, one frame apart. At 25 frames per second
// the range 9.5 to 10.5 yields 0.38 and 0.42. Without motion blur there are no explicit times,
// just a count of two and a period of one frame. A frame rate of zero or less is taken as 1, which
// keeps the divisions defined.
MotionSampling hairSampling(Float framesPerSecond, Bool motionBlur, Float32 first, Float32 last)
{
    MotionSampling s;
    const Float fps = framesPerSecond > 0.0 ? framesPerSecond : 1.0;
    if (!motionBlur)
    {
        s.countWithoutTimes = 2;
        s.period = Float32(1.0 / fps);
        return s;
    }
    // The small tolerance keeps the last frame when rounding puts it just below the sum. The size
    // limit bounds the list for very long ranges.
    for (Int32 i = 0; Float(first) + i <= Float(last) + 1e-4 && Int32(s.times.size()) < kMaxHairSamples; ++i)
        s.times.push_back(Float32((Float(first) + i) / fps));
    s.period = 0.0f;
    return s;
}

// ---------------------------------------------------------------------------------------------
// HairNode

void HairNode::freeBuffer()
{
    for (ExportBuffer<Int32>* b : {&verticesPerHair, &materialIndices, &objectIndices})
        b->release();
    vertices.release();
    animatedVertices.release();
    uvs.release();
    thickness.release();
    materialNames.clear();
    objectNames.clear();
    allocatedVertexCount = allocatedHairCount = vertexCount = hairCount = 0;
    animatedCount = 0;
}

Bool HairNode::allocBuffer()
{
    // Buffers that exist are kept as they are, whatever the allocated counts say now; a different
    // size needs freeBuffer first.
    if (vertices)
        return true;
    const bool ok = verticesPerHair.allocate(allocatedHairCount) && materialIndices.allocate(allocatedHairCount) &&
                    objectIndices.allocate(allocatedHairCount) && uvs.allocate(allocatedHairCount) && vertices.allocate(allocatedVertexCount) &&
                    thickness.allocate(allocatedVertexCount);
    if (!ok)
    {
        // The counts are copied for the message because freeBuffer sets them to zero. It also
        // releases those arrays that were allocated before the failure.
        const Int32 hairs = allocatedHairCount, points = allocatedVertexCount;
        freeBuffer();
        info(String("Memory allocation error on hair: ") + String::IntToString(hairs) + String(" strands, ") + String::IntToString(points) +
             String(" vertices"));
        return false;
    }
    // Each strand gets object index 0, so this one name serves them all.
    objectNames.assign(1, "obje0");
    return true;
}

// Appends one strand per segment of the line, with its points moved by the matrix mg. The
// thickness runs linearly from root to tip: root 1 and tip 0 over five vertices give 1, 0.75, 0.5,
// 0.25 and 0.
void HairNode::lineStrands(LineObject* line, const Matrix64& mg, Float32 s, Float32 root, Float32 tip)
{
    const Segment* segments = line->GetSegmentR();
    const Int32 count = line->GetSegmentCount();
    const Vector64* points = line->GetPointR();
    const Int32 available = line->GetPointCount();
    Int32 first = 0;
    for (Int32 j = 0; j < count; ++j)
    {
        // A negative count is taken as an empty strand, as in the sum that sized the buffers.
        const Int32 m = std::max(segments[j].cnt, 0);
        // Stops at the first segment that would read past the line's points or write past the
        // buffers. The strands before it stay complete, so the counts still agree with each other.
        if (first + m > available || vertexCount + m > allocatedVertexCount || hairCount >= allocatedHairCount)
            break;
        for (Int32 i = 0; i < m; ++i)
        {
            vertices[vertexCount + i] = engineHairPoint(mg * points[first + i], s);
            thickness[vertexCount + i] = root - (root - tip) * alongStrand(i, m);
        }
        verticesPerHair[hairCount] = m;
        materialIndices[hairCount] = 0;
        objectIndices[hairCount] = 0;
        // A line has no root UVs here, so u steps by a hundredth per strand and v stays in the
        // middle: strand 37 gets (0.37, 0.5).
        uvs[hairCount] = Zizuza::Vec2<float>::make(Float32(j) * 0.01f, 0.5f);
        ++hairCount;
        vertexCount += m;
        // Segments store only their lengths, so the start of the next one is the sum of those
        // before it.
        first += m;
    }
}

// Appends the guides as strands of equal length m. Unlike the points of a line, guide points are
// used without the object's matrix.
void HairNode::guideStrands(const HairGuides& strands, Float32 s, Float32 root, Float32 tip)
{
    const Int32 m = strands.GetGuidePointCount();
    const Vector64* points = strands.GetPoints();
    if (m == 0 || points == nullptr)
        return;
    BaseTag* texture = getTag(record.object, Ttexture);
    Float ut = 1.0, vt = 1.0, uo = 0.0, vo = 0.0;
    if (texture != nullptr)
    {
        ut = getParameterReal(*texture, TEXTURETAG_TILESX, 1.0);
        vt = getParameterReal(*texture, TEXTURETAG_TILESY, 1.0);
        uo = getParameterReal(*texture, TEXTURETAG_OFFSETX, 0.0);
        vo = getParameterReal(*texture, TEXTURETAG_OFFSETY, 0.0);
        // Shifts v by one whole tile. With one tile and no offset, vo becomes 1 and a root v of
        // 0.25 gives -((0.25 - 1) * 1) = 0.75, where the branch without a texture tag gives -0.25.
        // Zero tiles would divide by zero and get no shift.
        if (vt != 0.0)
            vo += 1.0 / vt;
    }
    for (Int32 i = 0; i < allocatedHairCount; ++i)
    {
        // The product is taken in 64 bits, so the offset can't overflow for many long strands.
        const Vector64* p = points + Int64(i) * m;
        // Collapsed strands are left out, and so is one that no longer fits. From then on
        // hairCount lags behind i: guides are read by i and arrays written by hairCount, which
        // leaves no gaps. If strand 0 is collapsed, strand 1 is stored at index 0 with its own
        // root UV.
        if (allAtRoot(p, m) || vertexCount + m > allocatedVertexCount)
            continue;
        const Vector64 rootUv = strands.GetRootUV(i);
        uvs[hairCount] = texture != nullptr ? Zizuza::Vec2<float>::make(Float32((rootUv.x - uo) * ut), Float32(-((rootUv.y - vo) * vt)))
                                            : Zizuza::Vec2<float>::make(Float32(rootUv.x), -Float32(rootUv.y));
        for (Int32 k = 0; k < m; ++k)
        {
            vertices[vertexCount + k] = engineHairPoint(p[k], s);
            // The material's own thickness is asked for by the guide's index i, not by the place
            // the strand gets in the arrays. Without material data, or with the switch off, the
            // linear taper applies.
            thickness[vertexCount + k] = hairMaterialData != nullptr && useMaterialThickness
                                             ? s * hairMaterialData->GetThickness(i, alongStrand(k, m), -1)
                                             : root - (root - tip) * alongStrand(k, m);
        }
        verticesPerHair[hairCount] = m;
        materialIndices[hairCount] = 0;
        objectIndices[hairCount] = 0;
        ++hairCount;
        vertexCount += m;
    }
}

// Finds the source of the strands, sizes the buffers from it and fills them. Guides win over
// anything the object offers; next come a line in the object's cache, a spline turned into a line,
// and a line object itself. With no source, or an empty one, no buffers are made for a new node
// and its counts stay 0.
void HairNode::prepareHairData(BaseDocument* doc, HierarchyData& rec, Float32 s, Int32)
{
    const Float started = GeGetMilliSeconds();
    BaseObject* op = rec.object;
    LineObject* line = nullptr;
    LineObject* ownLine = nullptr;
    if (guides != nullptr)
    {
        const Int32 per = guides->GetGuidePointCount();
        allocatedVertexCount = guides->GetPointCount();
        // All guides have the same number of points: 1000 points at 8 per guide make 125 strands.
        // The test avoids a division by zero for guides without points.
        allocatedHairCount = per > 0 ? allocatedVertexCount / per : 0;
    }
    else if (op != nullptr)
    {
        if (op->GetCache() != nullptr && op->GetCache()->IsInstanceOf(Oline))
            line = static_cast<LineObject*>(op->GetCache());
        else if (op->IsInstanceOf(Ospline))
            line = ownLine = static_cast<SplineObject*>(op)->GetLineObject(doc, 0.0, nullptr);
        else if (op->IsInstanceOf(Oline))
            line = static_cast<LineObject*>(op);
        if (line != nullptr)
        {
            // Summed in 64 bits and then limited, so the conversion to Int32 can't wrap. If the
            // limit cuts the number, lineStrands stops at the first strand that doesn't fit.
            Int64 points = 0;
            const Segment* segments = line->GetSegmentR();
            for (Int32 j = 0; j < line->GetSegmentCount(); ++j)
                points += Int64(std::max(segments[j].cnt, 0)) + (segments[j].closed ? 1 : 0);
            allocatedHairCount = line->GetSegmentCount();
            allocatedVertexCount = Int32(std::min<Int64>(points, kMaxExportElements));
        }
    }
    materialNames.assign(1, "");
    if (allocatedHairCount > 0 && allocBuffer())
    {
        // The default taper goes from one scaled unit to nothing. A hair material replaces it, and
        // for a line the object tag in turn replaces both values.
        Float32 root = s, tip = 0.0f;
        if (hairMaterial != nullptr)
        {
            root = s * Float32(getParameterReal(*hairMaterial, HAIRMATERIAL_THICKNESS_ROOT, 0.0));
            tip = s * Float32(getParameterReal(*hairMaterial, HAIRMATERIAL_THICKNESS_TIP, 0.0));
        }
        if (line != nullptr)
        {
            if (rec.objectTag() != nullptr)
            {
                root = s * Float32(getParameterReal(*rec.objectTag(), OBJECTTAG_HAIR_ROOT, 0.0));
                tip = s * Float32(getParameterReal(*rec.objectTag(), OBJECTTAG_HAIR_TIP, 0.0));
            }
            lineStrands(line, op->GetMg(), s, root, tip);
        }
        else if (guides != nullptr)
            guideStrands(*guides, s, root, tip);
    }
    // Only now, as lineStrands reads the segments and points straight from this object.
    if (ownLine != nullptr)
        BaseList2D::Free(ownLine);
    userMsg(String("Hair is prepared in ") + String::FloatToString(GeGetMilliSeconds() - started) + String("ms.  Hair count:") +
            String::IntToString(hairCount) + String(" / ") + String::IntToString(allocatedHairCount) + String(" vtx:") +
            String::IntToString(vertexCount));
}

// Makes room for the vertices at all sample times: 3 samples of 200 vertices need 600 entries. It
// must run after the strands are prepared, since it relies on vertexCount. On failure, or when
// there is nothing to store, it returns null and leaves count untouched.
Zizuza::Vec3<float>* HairNode::initAnimatedVertexBuffer(const MotionSampling& times, Int64& count)
{
    animatedVertices.release();
    animatedCount = 0;
    Int64 entries = 0;
    if (!exportCount(Int64(times.count()), vertexCount, entries) || entries == 0 || !animatedVertices.allocate(entries))
        return nullptr;
    animatedCount = entries;
    count = entries;
    return animatedVertices.get();
}

void HairNode::removeAnimatedVertexBuffer()
{
    animatedVertices.release();
    animatedCount = 0;
}

// Returns the node even when transferData sent nothing, so a record without strands still gets an
// empty mesh. Null means that the node itself could not be created.
Zizuza::ApiNode* HairNode::createHairMesh(Float32, Int32, const MotionSampling& times)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    mesh = root != nullptr ? Zizuza::ApiNode::create(NT_GEO_MESH, *root, true) : nullptr;
    if (mesh == nullptr)
        return nullptr;
    if (record.object != nullptr)
        mesh->setName(record.object->GetName().GetStdString().c_str());
    transferData(times);
    return mesh;
}

// The arrays may be longer than the counts, because skipped strands leave unused room at the end.
// The strand lengths must add up exactly, though: strands of 4, 4 and 3 vertices need a
// vertexCount of 11.
bool HairNode::countsMatchArrays() const
{
    if (hairCount < 0 || vertexCount < 0 || hairCount > verticesPerHair.size() || vertexCount > vertices.size() ||
        vertexCount > thickness.size() || hairCount > uvs.size())
        return false;
    Int64 sum = 0;
    for (Int32 i = 0; i < hairCount; ++i)
        sum += verticesPerHair[i];
    return sum == vertexCount;
}

void HairNode::transferData(const MotionSampling& times)
{
    if (!vertices || mesh == nullptr)
        return;
    MatLink* link = matManager != nullptr ? matManager->getLink(material) : nullptr;
    userMsg(String("Transfer hair: ") + name);
    // All strands have material index 0, so a single name is enough. It goes with the one material
    // connected to pin 0 below.
    materialNames.assign(1, link != nullptr && link->materialNode != nullptr && material != nullptr ? material->GetName().GetStdString() : "mat");
    // The engine's mesh takes hair arrays as they come: counts that disagree with them are
    // not sent.
    if (!countsMatchArrays())
    {
        info(String("Hair of ") + name + String(" not sent: ") + String::IntToString(hairCount) + String(" strands, ") +
             String::IntToString(vertexCount) + String(" vertices do not match their arrays"));
        freeBuffer();
        return;
    }
    Int64 expected = 0;
    // The animation is sent only if it has exactly one vertex set per sample time, since the
    // engine gets both counts. Otherwise the vertices of the current frame go out as still hair.
    if (animatedVertices && exportCount(vertexCount, Int64(times.count()), expected) && animatedCount == expected)
    {
        mesh->set(A_CONSTANT_TOPOLOGY, true, true);
        mesh->setAnim(A_HAIR_VERTICES, times.record(), times.count(), animatedVertices.get(), size_t(animatedCount), false);
    }
    else
        mesh->set(A_HAIR_VERTICES, vertices.get(), size_t(vertexCount), false);
    mesh->set(A_HAIR_THICKNESS, thickness.get(), size_t(vertexCount), true);
    mesh->set(A_HAIR_UVS, uvs.get(), size_t(hairCount), true);
    mesh->set(A_VERTICES_PER_HAIR, verticesPerHair.get(), size_t(hairCount), true);
    mesh->set(A_HAIR_MATERIAL_INDICES, materialIndices.get(), size_t(hairCount), true);
    mesh->set(A_HAIR_OBJECT_INDICES, objectIndices.get(), size_t(hairCount), true);
    // These vectors only point into the name strings, so the strings must stay unchanged until
    // both arrays are set. freeBuffer clears them at the end.
    const std::vector<const char*> objects = textPointers(objectNames), materials = textPointers(materialNames);
    mesh->set(A_OBJECT_NAMES, objects.data(), objects.size(), true);
    mesh->set(A_MATERIAL_NAMES, materials.data(), materials.size(), true);
    mesh->evaluate();
    Zizuza::ApiNode* pinMaterial = nullptr;
    // The material's own node comes first, then the link's output node. The default material
    // serves hair without a link.
    if (link != nullptr)
        pinMaterial = link->materialNode != nullptr ? link->materialNode : link->outputNode;
    else if (matManager != nullptr)
        pinMaterial = matManager->defaultMaterial;
    mesh->connectToIx(0, pinMaterial, true, false);
    freeBuffer();
}

// ---------------------------------------------------------------------------------------------
// HairManager

HairNode* HairManager::addHairNode(HierarchyData& rec, HairGuides* given, HairMaterialData* materialData, Int32 materialThickness)
{
    auto node = std::make_unique<HairNode>();
    node->record = rec;
    node->material = rec.material;
    node->hairMaterialData = materialData;
    node->useMaterialThickness = materialThickness;
    if (rec.object != nullptr)
    {
        node->name = rec.object->GetName();
        if (rec.object->IsInstanceOf(Ohair))
            node->guides = given != nullptr ? given : static_cast<HairObject*>(rec.object)->GetDynamicGuides();
    }
    nodes.push_back(std::move(node));
    return nodes.back().get();
}

// Updates the group at the given pin to hold one mesh per record, in record order. A group created
// here is returned without being connected to sceneGroup. Null means there is no document or no
// group could be made.
Zizuza::ApiNode* HairManager::generateHairs(BaseDocument* doc, Zizuza::ApiNode* sceneGroup, Int32 pin, Float scale, Int32, Int32,
                                            GeDynamicArray<HierarchyData>& records, Bool motionBlur)
{
    if (doc == nullptr)
        return nullptr;
    const Float fps = Float(doc->GetFps());
    const Float frame = Float(doc->GetTime().GetFrame(fps));
    // Without motion blur the range is just the current frame; calcFrameRangeForObjects may widen
    // it to the shutter's range.
    Float32 first = Float32(frame), last = Float32(frame);
    MotionProcessor* processor = exportState() != nullptr ? &exportState()->motionProcessor : nullptr;
    if (motionBlur && processor != nullptr)
        processor->calcFrameRangeForObjects(doc, frame, exportState()->shutterOffset, exportState()->shutterAlignment, first, last);
    const MotionSampling sampling = hairSampling(fps, motionBlur, first, last);

    pinIndex = pin;
    Zizuza::ApiNode* group = sceneGroup != nullptr ? sceneGroup->connectedNodeIx(unsigned(pin)) : nullptr;
    if (group == nullptr)
    {
        Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
        group = root != nullptr ? Zizuza::ApiNode::create(NT_GEO_GROUP, *root, true) : nullptr;
        if (group == nullptr)
            return nullptr;
    }
    const Int32 n = Int32(records.GetCount());
    // Surplus meshes go before the pin count shrinks, while their pins can still be reached. From
    // 5 pins to 3 records, pins 4 and 3 are emptied.
    for (Int32 k = group->getInt(A_PIN_COUNT) - 1; k >= n; --k)
        if (Zizuza::ApiNode* old = group->connectedNodeIx(unsigned(k)))
            old->destroy();
    group->set(A_PIN_COUNT, n, true);
    reset();

    for (Int32 k = 0; k < n; ++k)
    {
        HierarchyData& rec = records[k];
        MotionHolder* holder = nullptr;
        // The motion holder is looked up before unchanged records are skipped, so those get one as
        // well.
        if (motionBlur && rec.motionBlurType() == 2 && processor != nullptr)
        {
            holder = processor->findMotionData(&rec);
            if (holder == nullptr)
                holder = processor->addMoHolder(&rec);
        }
        Zizuza::ApiNode* previous = group->connectedNodeIx(unsigned(k));
        // An unchanged record keeps its mesh. One whose pin is empty is built regardless.
        if (!rec.changed && previous != nullptr)
            continue;
        HairNode* node = addHairNode(rec, nullptr, nullptr, 0);
        if (BaseTag* tag = rec.object != nullptr ? rec.object->GetTag(Thairmaterial) : nullptr)
            node->hairMaterial = getParameterLink(tag, HAIRMATERIALTAG_LINK);
        if (rec.object != nullptr && rec.object->IsInstanceOf(Ohair))
        {
            auto* hair = static_cast<HairObject*>(rec.object);
            // The hair is generated and read between Lock and Unlock. If the lock fails, nothing
            // is prepared and the record ends up with an empty mesh.
            if (hair->Lock(doc, nullptr, false, 0))
            {
                HairMaterialData* materialData = nullptr;
                HairGuides* generated = hair->GenerateHair(0, -1, -1, &materialData, nullptr);
                if (generated != nullptr)
                    node->guides = generated;
                else
                    HairMaterialData::Free(materialData);
                node->prepareHairData(doc, rec, Float32(scale), 0);
                hair->Unlock();
                HairMaterialData::Free(materialData);
                HairGuides::Free(generated);
                node->guides = nullptr;
            }
        }
        else
            node->prepareHairData(doc, rec, Float32(scale), 0);
        node->sampling = sampling;
        if (holder != nullptr)
        {
            // The current frame's vertices are stored first, so that the transfer below can draw
            // on them along with the samples saved for other frames.
            holder->saveHairVertices(frame, node->getVertices(), node->getVertCount());
            Int64 count = 0;
            Zizuza::Vec3<float>* buffer = node->initAnimatedVertexBuffer(node->sampling, count);
            if (buffer == nullptr)
                info(String("Memory allocation error on, vertex motion blur!"));
            else if (!holder->transferAnimatedVertices(node->sampling, fps, buffer, count, 1.0f))
            {
                info(String("Getting the vertex anim. buffer is failed!!!"));
                // Dropping the buffer makes transferData send the still vertices instead of a
                // half-filled animation.
                node->removeAnimatedVertexBuffer();
            }
            else
                // The transfer kept the samples where the strands move: the buffer's first
                // vertices x kept samples entries are the animation.
                node->animatedCount = Int64(node->getVertCount()) * Int64(node->sampling.count());
        }
        else
            node->removeAnimatedVertexBuffer();
        Zizuza::ApiNode* mesh = node->createHairMesh(Float32(scale), 0, node->sampling);
        // The old mesh is destroyed only after its strands have been rebuilt, and the new one then
        // takes over the same pin.
        if (previous != nullptr)
            previous->destroy();
        group->connectToIx(unsigned(k), mesh, true, false);
    }
    return group;
}
