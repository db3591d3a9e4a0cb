/*
 * Turns host geometry into arrays the engine can take. MeshData::make builds a primitive in a
 * private document and hands it to genAndCachePolygons, which reads UVWs through a myUVWTexMap and
 * corner normals through CornerNormals, then fills the shared member arrays. Both public senders
 * go through send, which reads those arrays, so a mesh has to be cached before it is written. The
 * document is freed once the arrays are filled; nothing is rebuilt for later sends.
 */
#include "meshdata.h"

#include <vector>

#include "core/HostParameters.h"
#include "core/Logging.h"

namespace {

// The first UVW tag of the object after the texture tag, going round to its first tag, and
// stopping at the texture tag.
UVWTag* uvwTagAfter(PolygonObject* op, BaseTag* textureTag)
{
    for (BaseTag* t = textureTag->GetNext(); t != nullptr; t = t->GetNext())
        if (t->IsInstanceOf(Tuvw))
            return static_cast<UVWTag*>(t);
    // Reached only when no UVW tag follows the texture tag. With the tags A, B, texture, where A
    // and B are UVW tags, the result is A, not the nearer B.
    for (BaseTag* t = op->GetFirstTag(); t != nullptr && t != textureTag; t = t->GetNext())
        if (t->IsInstanceOf(Tuvw))
            return static_cast<UVWTag*>(t);
    return nullptr;
}

UVWTag* firstUvwTag(PolygonObject* op)
{
    for (BaseTag* t = op->GetFirstTag(); t != nullptr; t = t->GetNext())
        if (t->IsInstanceOf(Tuvw))
            return static_cast<UVWTag*>(t);
    return nullptr;
}

} // namespace

void myUVWTexMap::init(PolygonObject* op, const Matrix64& opMatrix, BaseView* view)
{
    // Runs before anything is looked up, so calling init twice does not leak the tag generated by
    // the first call.
    finish();
    // finish leaves a found tag's pointer in place, so it is cleared here; otherwise the early
    // return below would keep the previous object's tag as the result.
    uvw_ = nullptr;
    if (op == nullptr || textureTag_ == nullptr)
        return;
    if (textureTag_->GetDataInstance()->GetInt32(TEXTURETAG_PROJECTION) == TEXTURETAG_PROJECTION_UVW)
    {
        // The search after the texture tag walks the tag's own list, which is op's list only when
        // the tag sits on op. A tag inherited from a parent has no position among op's tags, hence
        // the plain first match.
        uvw_ = textureTag_->GetObject() != op ? firstUvwTag(op) : uvwTagAfter(op, textureTag_);
        return;
    }
    // The generated tag is not inserted on op, so no object will free it and owned_ has to record
    // that finish must.
    uvw_ = GenerateUVW(op, opMatrix, textureTag_, textureMatrix_, view);
    owned_ = uvw_ != nullptr;
}

void myUVWTexMap::finish()
{
    // Free also nulls uvw_, so a generated tag is no longer returned by uvwTag after this.
    if (owned_)
        UVWTag::Free(uvw_);
    owned_ = false;
}

// ---------------------------------------------------------------------------------------------
// MeshData

namespace {

// The primitives' light-shape sizes.
struct PrimitiveSetting
{
    Int32 type;
    Int32 id;
    // GeData lets integer, float and vector parameters share one column; the constructor argument
    // in the table picks the stored type, so Int32(1) and 1.0 are not interchangeable.
    GeData value;
};

const std::vector<PrimitiveSetting>& primitiveSettings()
{
    // Built on the first call and then kept. A type without rows, such as a null object, keeps the
    // host's default parameters.
    static const std::vector<PrimitiveSetting> table = {
        {Oplane, PRIM_AXIS, GeData(Int32(4))},           {Oplane, PRIM_PLANE_WIDTH, GeData(1.0)},   {Oplane, PRIM_PLANE_HEIGHT, GeData(1.0)},
        {Oplane, PRIM_PLANE_SUBW, GeData(Int32(1))},     {Oplane, PRIM_PLANE_SUBH, GeData(Int32(1))}, {Ocube, PRIM_CUBE_LEN, GeData(Vector64(100.0))},
        {Ocylinder, PRIM_AXIS, GeData(Int32(4))},        {Ocylinder, PRIM_CYLINDER_RADIUS, GeData(0.5)}, {Ocylinder, PRIM_CYLINDER_HEIGHT, GeData(1.0)},
        {Osphere, PRIM_AXIS, GeData(Int32(4))},          {Osphere, PRIM_SPHERE_RAD, GeData(0.5)},   {Osphere, PRIM_SPHERE_SUB, GeData(Int32(48))},
        {Odisc, PRIM_AXIS, GeData(Int32(4))},            {Odisc, PRIM_DISC_IRAD, GeData(0.0)},      {Odisc, PRIM_DISC_ORAD, GeData(0.5)},
    };
    return table;
}

// The size object's axis factors.
enum : Int32 { SIZE_X = 100010, SIZE_Y = 100011, SIZE_Z = 100012 };

} // namespace

Bool MeshData::make(Int32 type, Float scale)
{
    BaseDocument* doc = BaseDocument::Alloc();
    if (doc == nullptr)
        return false;
    BaseObject* op = BaseObject::Alloc(type);
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    if (op != nullptr && material != nullptr)
    {
        // The document owns op from here on, so this branch does not free it; the else branch
        // does, because there it was never inserted.
        doc->InsertObject(op, nullptr, nullptr);
        for (const PrimitiveSetting& s : primitiveSettings())
            if (s.type == type)
                op->GetDataInstance()->SetData(s.id, s.value);
        doc->InsertMaterial(material);
        // The document owns the material now; nulling the pointer keeps the Free at the end from
        // freeing it a second time.
        material = nullptr;
        auto* texture = static_cast<TextureTag*>(op->MakeTag(Ttexture));
        if (texture != nullptr)
        {
            texture->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
            texture->SetMaterial(doc->GetFirstMaterial());
        }
        if (BaseTag* phong = op->MakeTag(Tphong))
        {
            phong->GetDataInstance()->SetFloat(PHONGTAG_PHONG_ANGLE, 80.0);
            phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, true);
        }
        // Only the caches pass is switched on; it builds the polygon object that
        // genAndCachePolygons reads from the primitive's cache. The parameters and tags must be
        // set before it.
        doc->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_EXTERNALRENDERER);
        // A failed MakeTag leaves texture null, which is accepted: the mesh is then cached without
        // UVWs being copied.
        genAndCachePolygons(doc->GetFirstObject(), texture, Float32(scale));
    }
    else
        BaseList2D::Free(op);
    BaseList2D::Free(material);
    BaseDocument::Free(doc);
    return !empty();
}

Bool MeshData::genAndCachePolygons(BaseObject* op, BaseTag* textureTag, Float32 scale)
{
    if (op == nullptr)
        return false;
    // A generator keeps its polygons in its cache, while an editable polygon object has none and
    // is read directly. A cache whose top object is not a polygon object is refused; its children
    // are not searched.
    BaseObject* candidate = op->GetCache() != nullptr ? op->GetCache() : op;
    if (!candidate->IsInstanceOf(Opolygon))
        return false;
    auto* source = static_cast<PolygonObject*>(candidate);
    const Int32 polygons = source->GetPolygonCount();
    if (polygons == 0)
        return false;
    if (source->GetRad().IsZero())
    {
        userMsg(String("ZERO SIZE !!!!!!!!"));
        return false;
    }
    ExportBuffer<mFace> faces;
    if (!faces.allocate(polygons, true) || !arrays.allocate(polygons, source->GetPointCount(), cornerCountOf(source)))
        return false;
    // The tag's UVWs as they are (no tiles, offset or selection); every polygon on pin 0.
    auto* tag = textureTag != nullptr && textureTag->IsInstanceOf(Ttexture) ? static_cast<TextureTag*>(textureTag) : nullptr;
    myUVWTexMap map(tag, Matrix64());
    map.init(source, Matrix64(), nullptr);
    if (UVWTag* uvw = map.uvwTag())
        if (ConstUVWHandle data = uvw->GetDataAddressR())
            for (Int32 p = 0; p < polygons && p < uvw->GetDataCount(); ++p)
            {
                UVWStruct c;
                UVWTag::Get(data, p, c);
                faces[p].uvw[0] = c.a;
                faces[p].uvw[1] = c.b;
                faces[p].uvw[2] = c.c;
                faces[p].uvw[3] = c.d;
            }
    const CornerNormals phong(op, source);
    if (phong.get() == nullptr)
    {
        // The arrays were already allocated above, so they are released to leave the record empty.
        arrays.release();
        return false;
    }
    arrays.appendObject(source, 0, nullptr, scale, phong.get(), faces.get(), 1.0f);
    return true;
}

// vertices must hold arrays.vertexOffset elements; polygons and material indices come from the
// cache whichever vertices are passed.
void MeshData::send(Zizuza::ApiNode* mesh, const Zizuza::Vec3<float>* vertices, Zizuza::ApiNode* material, bool connectAlways)
{
    if (mesh == nullptr)
        return;
    mesh->set(A_VERTICES, vertices, size_t(arrays.vertexOffset), true);
    arrays.sendPolygons(mesh);
    mesh->set(A_POLY_MATERIAL_INDICES, arrays.polyMaterialIndices.get(), size_t(arrays.polygonOffset), true);
    const char* names[] = {"lightmat"};
    mesh->set(A_MATERIAL_NAMES, names, 1, true);
    mesh->evaluate();
    // With connectAlways a null material is passed on as well; without it, a null material leaves
    // pin 0 as it was.
    if (connectAlways || material != nullptr)
        mesh->connectToIx(0, material, true, false);
}

void MeshData::sendDataToZizuza(BaseObject* sizeObject, Zizuza::ApiNode* mesh, Zizuza::ApiNode* material, Float scale)
{
    // A missing size object counts as 1 on each axis. With scale 2 and a y parameter of 0.5 the y
    // factor is 1.
    const auto factor = [&](Int32 id) {
        return Float32(scale * (sizeObject != nullptr ? getParameterReal(*sizeObject, id, 1.0) : 1.0));
    };
    const Float32 fx = factor(SIZE_X), fy = factor(SIZE_Y), fz = factor(SIZE_Z);
    ExportBuffer<Zizuza::Vec3<float>> scaled;
    if (!scaled.allocate(arrays.vertexOffset))
        return;
    // Scales into a separate buffer, so the cached vertices stay as built and repeated calls do
    // not multiply up.
    for (Int64 i = 0; i < arrays.vertexOffset; ++i)
    {
        const Zizuza::Vec3<float>& v = arrays.vertices[i];
        scaled[i] = Zizuza::Vec3<float>::make(v.x * fx, v.y * fy, v.z * fz);
    }
    send(mesh, scaled.get(), material, true);
}

void MeshData::setDataToZizuza(Zizuza::ApiNode* mesh, Zizuza::ApiNode* material)
{
    send(mesh, arrays.vertices.get(), material, false);
}
