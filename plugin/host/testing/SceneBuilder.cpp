/*
 * Builds host documents through chained calls and offers a table of ready-made scenes by name.
 * Each object call allocates a node and passes it to place(), which inserts it and makes it the
 * last object; position, tag, animation and begin() calls then act on that object, so their order
 * matters. Materials and shaders keep a cursor of their own beside it. Names tie the parts
 * together, so a material or object has to be made before a call refers to it. The scene functions
 * build with a SceneBuilder and release the document to the caller.
 */
#include "testing/SceneBuilder.h"

#include <cmath>

#include "HostMaterialIds.h"
#include "LayerShader.h"

TagSpec texture(const std::string& material, Int32 projection)
{
    TagSpec t;
    t.type = Ttexture;
    t.material = material;
    t.projection = projection;
    return t;
}

TagSpec tagOf(Int32 type, const BaseContainer& data)
{
    TagSpec t;
    t.type = type;
    t.data = data;
    return t;
}

// The builder owns the document only if it allocated it; one passed in is left alone by the
// destructor.
SceneBuilder::SceneBuilder(BaseDocument* doc) : doc_(doc ? doc : BaseDocument::Alloc()), own_(doc == nullptr) {}

SceneBuilder::~SceneBuilder()
{
    if (own_)
        BaseDocument::Free(doc_);
}

// Only ownership changes hands: doc_ stays set, so document() still returns the same document
// afterwards.
BaseDocument* SceneBuilder::release()
{
    own_ = false;
    return doc_;
}

// The common end of every object call. A null op, from a failed allocation, changes nothing and
// the chain goes on.
SceneBuilder& SceneBuilder::place(BaseObject* op, const std::string& name)
{
    if (op == nullptr)
        return *this;
    op->SetName(String(name));
    BaseObject* parent = parents_.empty() ? nullptr : parents_.back();
    BaseObject* pred = nullptr;
    // The quick case: the last object is still on the current level of this document, so the new
    // one follows it. Right after begin() the last object is the parent itself, so the test fails
    // and the new object goes behind the parent's last child, or becomes its first. The document
    // check covers an object that has been taken out meanwhile.
    if (last() && last()->GetUp() == parent && last()->GetDocument() == doc_)
        pred = last();
    else if (parent)
        pred = parent->GetDownLast();
    else
        for (BaseObject* o = doc_->GetFirstObject(); o; o = o->GetNext())
            pred = o;
    doc_->InsertObject(op, parent, pred);
    // A link rather than a pointer, so last() turns null if the object is freed.
    last_.SetLink(op);
    // A name used twice refers to the newer object from here on.
    objects_[name] = op;
    return *this;
}

SceneBuilder& SceneBuilder::null(const std::string& name)
{
    return place(BaseObject::Alloc(Onull), name);
}

// The object is allocated with exactly as many points and polygons as the vectors hold, so both
// copies fit. Polygon indices are not checked against the points.
SceneBuilder& SceneBuilder::polygon(const std::string& name, const std::vector<Vector64>& points, const std::vector<CPolygon>& polygons)
{
    PolygonObject* op = PolygonObject::Alloc(Int32(points.size()), Int32(polygons.size()));
    if (op == nullptr)
        return *this;
    std::copy(points.begin(), points.end(), op->GetPointW());
    std::copy(polygons.begin(), polygons.end(), op->GetPolygonW());
    return place(op, name);
}

SceneBuilder& SceneBuilder::box(const std::string& name, const Vector64& size, bool facingIn)
{
    // Half the size, so the box is centred on its origin: height 100 runs from -50 to 50, and
    // at(0, 50, 0) stands it on the floor.
    const Vector64 h = size * 0.5;
    // Corners come in pairs, bottom then top, going round the box: even indices are low, odd ones
    // high. The first four quads are the sides, then top and bottom.
    const std::vector<Vector64> p = {{-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z},
                                     {h.x, -h.y, h.z},   {h.x, h.y, h.z},   {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}};
    std::vector<CPolygon> q = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6}, {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
    // Reversing the corner order turns a face round: {0, 1, 3, 2} becomes {2, 3, 1, 0}.
    if (facingIn)
        for (CPolygon& c : q)
            c = CPolygon(c.d, c.c, c.b, c.a);
    return polygon(name, p, q);
}

SceneBuilder& SceneBuilder::camera(const std::string& name)
{
    return place(BaseObject::Alloc(Ocamera), name);
}

SceneBuilder& SceneBuilder::light(const std::string& name, Int32 lightType)
{
    BaseObject* op = BaseObject::Alloc(Olight);
    if (op)
    {
        // A new host light shines white at full brightness.
        op->GetDataInstance()->SetInt32(LIGHT_TYPE, lightType);
        op->GetDataInstance()->SetVector(LIGHT_COLOR, Vector64(1.0, 1.0, 1.0));
        op->GetDataInstance()->SetFloat(LIGHT_BRIGHTNESS, 1.0);
    }
    return place(op, name);
}

// The data is merged over the defaults of the new object, so ids that it does not hold keep their
// values.
SceneBuilder& SceneBuilder::object(Int32 type, const std::string& name, const BaseContainer& data)
{
    BaseObject* op = BaseObject::Alloc(type);
    if (op)
        op->GetDataInstance()->MergeContainer(data);
    return place(op, name);
}

// Without a last object no level is opened.
SceneBuilder& SceneBuilder::begin()
{
    if (last())
        parents_.push_back(last());
    return *this;
}

// The closed parent becomes the last object again, so a following at() or tag() applies to it and
// the next object is placed after it. With no open level the call does nothing.
SceneBuilder& SceneBuilder::end()
{
    if (!parents_.empty())
    {
        last_.SetLink(parents_.back());
        parents_.pop_back();
    }
    return *this;
}

SceneBuilder& SceneBuilder::at(const Vector64& position)
{
    if (last())
        last()->SetRelPos(position);
    return *this;
}

SceneBuilder& SceneBuilder::rotated(const Vector64& hpb)
{
    if (last())
        last()->SetRelRot(hpb);
    return *this;
}

SceneBuilder& SceneBuilder::tag(const TagSpec& spec)
{
    if (last() == nullptr)
        return *this;
    // The new tag goes behind the existing ones, so tags stand in the order of the calls.
    BaseTag* pred = nullptr;
    for (BaseTag* t = last()->GetFirstTag(); t; t = t->GetNext())
        pred = t;
    BaseTag* tag = last()->MakeTag(spec.type, pred);
    if (tag == nullptr)
        return *this;
    tag->GetDataInstance()->MergeContainer(spec.data);
    // Set after the merge, so spec.projection wins over a projection in spec.data. If no material
    // has the name yet, the tag stays without one; make the material first.
    if (spec.type == Ttexture)
    {
        tag->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, spec.projection);
        if (BaseMaterial* m = materialNamed(spec.material))
            static_cast<TextureTag*>(tag)->SetMaterial(m);
    }
    return *this;
}

SceneBuilder& SceneBuilder::material(const std::string& name, Int32 type, const BaseContainer& data)
{
    BaseMaterial* m = BaseMaterial::Alloc(type);
    if (m == nullptr)
        return *this;
    m->SetName(String(name));
    m->GetDataInstance()->MergeContainer(data);
    // Appended at the end, which keeps materials in call order; shaderTreeScene finds its material
    // by that order.
    BaseMaterial* pred = nullptr;
    for (BaseMaterial* x = doc_->GetFirstMaterial(); x; x = x->GetNext())
        pred = x;
    doc_->InsertMaterial(m, pred);
    materials_[name] = m;
    lastMaterial_ = m;
    // A new material starts a new shader tree: open shader levels are dropped, so the next
    // shader() call attaches to this material. The last object is untouched.
    lastShader_ = nullptr;
    shaderHolders_.clear();
    return *this;
}

SceneBuilder& SceneBuilder::shader(Int32 linkId, Int32 type, const BaseContainer& data)
{
    // The innermost open shader, else the last material. Without either, no shader is allocated,
    // so nothing is left without an owner.
    BaseList2D* holder = shaderHolders_.empty() ? static_cast<BaseList2D*>(lastMaterial_) : shaderHolders_.back();
    BaseShader* sh = holder ? BaseShader::Alloc(type) : nullptr;
    if (sh == nullptr)
        return *this;
    sh->GetDataInstance()->MergeContainer(data);
    BaseShader* pred = holder->GetFirstShader();
    while (pred && pred->GetNext())
        pred = pred->GetNext();
    // Inserted first, behind its siblings, and then linked: the insertion gives the shader its
    // place in the holder's tree, the link makes the parameter linkId refer to it.
    holder->InsertShader(sh, pred);
    holder->SetParameter(DescID(linkId), GeData(static_cast<BaseList2D*>(sh)), DESCFLAGS_SET_0);
    lastShader_ = sh;
    return *this;
}

// The last shader becomes the holder of those that follow, until endShader().
SceneBuilder& SceneBuilder::beginShader()
{
    if (lastShader_)
        shaderHolders_.push_back(lastShader_);
    return *this;
}

SceneBuilder& SceneBuilder::endShader()
{
    if (!shaderHolders_.empty())
    {
        // The closed shader is the last one again, as end() does for objects, so beginShader()
        // could reopen it.
        lastShader_ = shaderHolders_.back();
        shaderHolders_.pop_back();
    }
    return *this;
}

SceneBuilder& SceneBuilder::spline(const std::string& name, const std::vector<Vector64>& points, bool closed)
{
    SplineObject* op = SplineObject::Alloc(Int32(points.size()), 0);
    if (op == nullptr)
        return *this;
    std::copy(points.begin(), points.end(), op->GetPointW());
    op->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, closed);
    return place(op, name);
}

SceneBuilder& SceneBuilder::sky(const std::string& name)
{
    return place(BaseObject::Alloc(Osky), name);
}

// Keys must be in ascending frame order, since the search walks them from front to back. An empty
// path leaves the object unanimated.
SceneBuilder& SceneBuilder::animate(const std::vector<std::pair<Float, Vector64>>& path)
{
    if (last() == nullptr || path.empty())
        return *this;
    const Float fps = Float(doc_->GetFps());
    // Taken once, at this call: rotation and scale set before it are kept in every frame, while
    // the offset is replaced by the path. The frame rate is fixed at this point as well.
    const Matrix64 base = last()->GetMl();
    HostAnimateMatrix(last(), [path, fps, base](Float seconds) {
        const Float frame = seconds * fps;
        // Start from the first key, which holds for frames before it. Each key already reached
        // then replaces the position, so the last one holds after the end.
        Vector64 at = path.front().second;
        for (size_t i = 0; i < path.size(); ++i)
        {
            if (frame >= path[i].first)
                at = path[i].second;
            if (i + 1 < path.size() && frame > path[i].first && frame < path[i + 1].first)
            {
                // Share of the way between two keys. With keys at frame 0 (x = 0) and 20 (x =
                // 200), frame 5 gives f = 0.25 and x = 50. The strict comparisons above leave
                // exact key frames to the key's own value and keep the divisor above zero.
                const Float f = (frame - path[i].first) / (path[i + 1].first - path[i].first);
                at = path[i].second + (path[i + 1].second - path[i].second) * f;
                break;
            }
        }
        Matrix64 m = base;
        m.off = at;
        return m;
    });
    return *this;
}

SceneBuilder& SceneBuilder::animateParameter(Int32 id, std::function<GeData(Float)> value)
{
    if (last())
        HostAnimateParameter(last(), id, std::move(value));
    return *this;
}

SceneBuilder& SceneBuilder::deform(std::function<Vector64(const Vector64&, Float)> point)
{
    if (last())
        HostDeform(last(), std::move(point));
    return *this;
}

// The cloner is the last object afterwards, so begin() can follow directly to add what it clones.
SceneBuilder& SceneBuilder::cloner(const std::string& name, Int32 count, const Vector64& step, Int32 type)
{
    BaseContainer data;
    data.SetInt32(MG_CLONER_COUNT, count);
    data.SetVector(MG_CLONER_STEP, step);
    object(type, name, data);
    return tag(tagOf(Tmgmograph));
}

SceneBuilder& SceneBuilder::effector(const std::string& name, const Vector64& position, const Vector64& scale, std::optional<Vector64> color)
{
    BaseContainer data;
    data.SetVector(MG_EFFECTOR_POSITION, position);
    data.SetVector(MG_EFFECTOR_SCALE, scale);
    // Colour mode is 1 only when a colour is given; without one it is set to 0 and no colour is
    // stored.
    data.SetInt32(ID_MG_EFFECTOR_COLORMODE, color ? 1 : 0);
    if (color)
        data.SetVector(MG_EFFECTOR_COLOR, *color);
    return object(Omgplain, name, data);
}

// Names are looked up at once, so target and members must exist already; unknown names are left
// out and the rest keep their order. The last object does not change.
SceneBuilder& SceneBuilder::linkList(const std::string& target, Int32 id, const std::vector<std::string>& names)
{
    BaseObject* op = objectNamed(target);
    if (op == nullptr)
        return *this;
    InExcludeData list;
    for (const std::string& n : names)
        if (BaseObject* o = objectNamed(n))
            list.InsertObject(o, 1);
    op->SetParameter(DescID(id), GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, list), DESCFLAGS_SET_0);
    return *this;
}

SceneBuilder& SceneBuilder::hair(const std::string& name, Int32 count, Int32 segments, Float length)
{
    HairGuides* guides = HairGuides::Alloc(count, segments);
    auto* op = static_cast<HairObject*>(BaseObject::Alloc(Ohair));
    // Either allocation may have succeeded alone, so both are released before giving up.
    if (guides == nullptr || op == nullptr)
    {
        HairGuides::Free(guides);
        BaseList2D::Free(op);
        return *this;
    }
    const Int32 per = guides->GetGuidePointCount();
    for (Int32 i = 0; i < count; ++i)
    {
        // Points of all guides lie in one array, guide after guide, so guide i starts at i * per.
        // With 4 segments and length 20, point 1 is at y = 5 and point 4 at the tip, y = 20.
        for (Int32 k = 0; k < per; ++k)
            guides->GetPoints()[i * per + k] = Vector64(Float(i), length * k / segments, 0.0);
        // Float(i) avoids integer division: 10 guides get u = 0, 0.1 up to 0.9, never 1.
        guides->SetRootUV(i, Vector64(Float(i) / count, 0.5, 0.0));
    }
    op->HostSetGuides(guides);
    return place(op, name);
}

// Call it right after hair(): the tag goes on the last object. material() has already stored the
// new material under its name, so the link below finds that one even if an older material shares
// the name.
SceneBuilder& SceneBuilder::hairMaterial(const std::string& name, Float root, Float tip)
{
    BaseObject* target = last();
    BaseContainer data;
    data.SetFloat(HAIRMATERIAL_THICKNESS_ROOT, root);
    data.SetFloat(HAIRMATERIAL_THICKNESS_TIP, tip);
    material(name, Mhair, data);
    last_.SetLink(target);
    BaseContainer link;
    link.SetLink(HAIRMATERIALTAG_LINK, materialNamed(name));
    return tag(tagOf(Thairmaterial, link));
}

SceneBuilder& SceneBuilder::emitter(const std::string& name, Int32 count, const Vector64& spacing, const Vector64& velocity)
{
    BaseContainer data;
    data.SetInt32(PARTICLEOBJECT_COUNT, count);
    data.SetVector(PARTICLEOBJECT_SPACING, spacing);
    data.SetVector(PARTICLEOBJECT_VELOCITY, velocity);
    object(Oparticle, name, data);
    return tag(tagOf(Tparticle));
}

SceneBuilder& SceneBuilder::xpEmitter(const std::string& name, const std::vector<XPEmitterObject::HostParticle>& particles)
{
    auto* op = static_cast<XPEmitterObject*>(BaseObject::Alloc(Oxpemitter));
    if (op)
        op->HostSetParticles(particles);
    return place(op, name);
}

SceneBuilder& SceneBuilder::fluid(const std::string& name, Int32 nx, Int32 ny, Int32 nz, Float cell,
                                  const std::map<std::string, std::vector<Float32>>& channels)
{
    auto* op = static_cast<tfd::TFDFluidContainer*>(BaseObject::Alloc(Otfdcontainer));
    // The grid comes first, and channels are filled only if it was accepted. The container is
    // placed in the scene either way.
    if (op && op->HostSetGrid(nx, ny, nz, cell))
        for (const auto& [channel, values] : channels)
            op->HostSetChannel(String(channel), values);
    return place(op, name);
}

SceneBuilder& SceneBuilder::sceneCamera(const std::string& name)
{
    if (BaseObject* cam = objectNamed(name))
        doc_->GetRenderBaseDraw()->SetSceneCamera(cam);
    return *this;
}

SceneBuilder& SceneBuilder::renderSize(Int32 width, Int32 height)
{
    if (RenderData* rd = doc_->GetActiveRenderData())
    {
        rd->GetDataInstance()->SetInt32(RDATA_XRES, width);
        rd->GetDataInstance()->SetInt32(RDATA_YRES, height);
    }
    return *this;
}

namespace {

// Depth first: an object, then everything below it, then its next sibling, so the first match in
// scene order wins. Recursion goes down levels only; siblings are walked by the loop.
BaseObject* findNamed(BaseObject* first, const String& name)
{
    for (BaseObject* op = first; op; op = op->GetNext())
    {
        if (op->GetName() == name)
            return op;
        if (BaseObject* below = findNamed(op->GetDown(), name))
            return below;
    }
    return nullptr;
}

} // namespace

// Objects made here are found by the name given at creation, even if renamed since. The map holds
// plain pointers, so ask for such a name only while its object lives.
BaseObject* SceneBuilder::objectNamed(const std::string& name) const
{
    const auto it = objects_.find(name);
    return it != objects_.end() ? it->second : findNamed(doc_->GetFirstObject(), String(name));
}

// Same order as objectNamed: the builder's own material first, then the document's list, which has
// no levels to descend.
BaseMaterial* SceneBuilder::materialNamed(const std::string& name) const
{
    const auto it = materials_.find(name);
    if (it != materials_.end())
        return it->second;
    for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext())
        if (m->GetName() == String(name))
            return m;
    return nullptr;
}

namespace {

// A standard material's colour channel, switched on with the colour.
BaseContainer colourChannel(const Vector64& colour)
{
    BaseContainer data;
    // The on/off states lie in one id range, offset by the channel number.
    data.SetInt32(MATERIAL_CHANNEL_STATE_FIRST + CHANNEL_COLOR, 1);
    data.SetVector(MATERIAL_COLOR_COLOR, colour);
    return data;
}

// The scene seen through a camera at the place given, with its generators and animation
// evaluated once, as the host does before anyone reads it.
BaseDocument* seenFrom(SceneBuilder& b, const Vector64& camera)
{
    // The camera goes on the current level and its position is relative to the parent, so the
    // caller must have closed its groups with end().
    b.camera("Camera").at(camera).sceneCamera("Camera");
    b.document()->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    // Ownership leaves b here, so the caller's builder can go out of scope without freeing the
    // scene.
    return b.release();
}

BaseDocument* emptyScene()
{
    // The temporary builder lives until the end of the statement; release() comes before its
    // destructor, so the document survives.
    return SceneBuilder().renderSize(320, 240).release();
}

BaseDocument* boxRoomScene()
{
    // A room of 600 x 300 x 600 seen from inside, a box on its floor, a camera in front of
    // the box and an area light under the ceiling between them.
    SceneBuilder b;
    // "Walls" comes before "Box", and shaderTreeScene relies on the box material being second. The
    // room is 300 high and raised by 150, so its floor is at y = 0 and its ceiling at 300, just
    // above the light at 290. The camera at z = -250 is inside, as the wall stands at -300.
    b.renderSize(320, 240)
        .material("Walls", Mmaterial, colourChannel(Vector64(0.8, 0.8, 0.8)))
        .material("Box", Mmaterial, colourChannel(Vector64(0.8, 0.3, 0.2)))
        .box("Room", Vector64(600, 300, 600), true)
        .at(Vector64(0, 150, 0))
        .tag(texture("Walls"))
        .box("Box", Vector64(100, 100, 100))
        .at(Vector64(0, 50, 0))
        .rotated(Vector64(0.4, 0, 0))
        .tag(texture("Box"))
        .camera("Camera")
        .at(Vector64(0, 120, -250))
        .light("Light", 8)
        .at(Vector64(0, 290, -150))
        .sceneCamera("Camera");
    // Bright enough to light the room for the eye (brightness 1 is one watt in the engine).
    b.objectNamed("Light")->GetDataInstance()->SetFloat(LIGHT_BRIGHTNESS, 40.0);
    return b.release();
}

BaseDocument* instancesScene()
{
    // A box and three instances of it, one of them through another instance, and a group
    // whose instance would show the group itself.
    SceneBuilder b;
    b.renderSize(320, 240).material("Box").box("Box", Vector64(50, 50, 50)).tag(texture("Box"));
    // One container serves all the instances: object() merges its current content into each new
    // node, so the link can be changed between calls.
    BaseContainer link;
    link.SetLink(INSTANCEOBJECT_LINK, b.objectNamed("Box"));
    b.object(Oinstance, "Instance 1", link).at(Vector64(100, 0, 0));
    b.object(Oinstance, "Instance 2", link).at(Vector64(200, 0, 0));
    link.SetLink(INSTANCEOBJECT_LINK, b.objectNamed("Instance 2"));
    b.object(Oinstance, "Instance of Instance 2", link).at(Vector64(0, 100, 0));
    // "Group" has to be placed before it can be looked up for the link of its own child.
    b.null("Group").begin();
    link.SetLink(INSTANCEOBJECT_LINK, b.objectNamed("Group"));
    b.object(Oinstance, "Instance of Group", link).end();
    return seenFrom(b, Vector64(0, 50, -400));
}

BaseDocument* clonerScene()
{
    // Five clones of a cube, 100 apart on x, coloured and moved by two effectors in turn.
    SceneBuilder b;
    // The phong tag follows the cube and so lands on it, not on the cloner. The effector list
    // comes last because all three names must exist, and its order, "Move" then "Grow", is the
    // order stored.
    b.renderSize(320, 240)
        .effector("Move", Vector64(0, 50, 0))
        .effector("Grow", Vector64(), Vector64(2.0), Vector64(1, 0, 0))
        .cloner("Cloner", 5, Vector64(100, 0, 0))
        .begin()
        .object(Ocube, "Cube", BaseContainer())
        .tag(tagOf(Tphong))
        .end()
        .linkList("Cloner", ID_MG_MOTIONGENERATOR_EFFECTORLIST, {"Move", "Grow"});
    return seenFrom(b, Vector64(200, 100, -800));
}

BaseDocument* hairScene()
{
    SceneBuilder b;
    // hairMaterial() stands directly after hair() so that its tag goes on the hair and not on the
    // spline.
    b.renderSize(320, 240)
        .hair("Hair", 10, 4, 20.0)
        .hairMaterial("Hair Material", 0.5, 0.1)
        .spline("Strand", {Vector64(0, 0, 0), Vector64(0, 10, 0), Vector64(5, 20, 0)});
    return seenFrom(b, Vector64(0, 10, -100));
}

BaseDocument* animatedScene()
{
    // Over frames 0 to 20 at 30 frames per second: a box moves 200 along x, a sphere's
    // segments go from 24 to 48 at frame 11, a plane waves (deform cache). The box and the
    // sphere carry the phong tag that the host gives its primitives.
    SceneBuilder b;
    // Each animation call follows the object it drives. The limit 10.5 lies between two frames, so
    // rounding in seconds * 30 cannot tip the result: frame 10 gives 24, frame 11 gives 48.
    b.renderSize(320, 240)
        .box("Mover", Vector64(20, 20, 20))
        .tag(tagOf(Tphong))
        .animate({{0.0, Vector64(0, 0, 0)}, {20.0, Vector64(200, 0, 0)}})
        .object(Osphere, "Sphere", BaseContainer())
        .tag(tagOf(Tphong))
        .animateParameter(PRIM_SPHERE_SUB, [](Float seconds) { return GeData(Int32(seconds * 30.0 < 10.5 ? 24 : 48)); })
        .object(Oplane, "Wave", BaseContainer())
        .deform([](const Vector64& p, Float seconds) { return Vector64(p.x, 10.0 * std::sin(p.x * 0.01 + seconds), p.z); });
    // 20 thirtieths of a second, the time of the mover's last key.
    b.document()->SetMaxTime(BaseTime(20.0, 30.0));
    return seenFrom(b, Vector64(0, 100, -600));
}

BaseDocument* shaderTreeScene()
{
    // The box room with the box's standard material made of a shader tree, active: a
    // layer shader in the colour whose first layer is an image and whose second layer holds
    // a gradient, and a noise in the diffusion.
    BaseDocument* doc = boxRoomScene();
    // The second material of boxRoomScene, "Box".
    BaseMaterial* box = doc->GetFirstMaterial() ? doc->GetFirstMaterial()->GetNext() : nullptr;
    auto* layers = box ? static_cast<LayerShader*>(BaseShader::Alloc(Xlayer)) : nullptr;
    BaseShader* gradient = BaseShader::Alloc(Xgradient);
    BaseShader* noise = BaseShader::Alloc(Xnoise);
    // If a part cannot be made, the caller still gets the plain box room.
    if (layers == nullptr || gradient == nullptr || noise == nullptr)
        return doc;
    box->InsertShader(layers);
    // Noise goes after the layer shader at the top level of the material; the gradient goes below
    // the layer shader, because one of its layers uses it.
    box->InsertShader(noise, layers);
    gradient->InsertUnderLast(layers);
    // Insertion alone only puts the shaders in the tree; these links connect them to the
    // material's parameters.
    box->GetDataInstance()->SetLink(8000, layers);
    box->GetDataInstance()->SetLink(8001, noise);
    // Layers are added in order: the image first, then the one that links the gradient.
    layers->HostAddLayer(TypeImage, BaseContainer());
    BaseContainer shaderLayer;
    shaderLayer.SetLink(LAYER_S_PARAM_SHADER_LINK, gradient);
    layers->HostAddLayer(TypeShader, shaderLayer);
    doc->SetActiveMaterial(box);
    return doc;
}

// Pairs a name with the function that builds the scene, so nothing is built until it is asked for.
struct NamedScene
{
    const char* name;
    BaseDocument* (*build)();
};

// The order here is the order NamedScenes() reports. A new scene needs only its function and a row
// in this table.
const NamedScene kNamedScenes[] = {
    {"empty", emptyScene},
    {"box-room", boxRoomScene},
    {"instances", instancesScene},
    {"cloner", clonerScene},
    {"hair", hairScene},
    {"animated", animatedScene},
    {"shader-tree", shaderTreeScene},
};

} // namespace

// Builds a fresh document on each call, so changes to one do not show in the next. Names must
// match exactly, including case.
BaseDocument* BuildNamedScene(const std::string& name)
{
    for (const NamedScene& scene : kNamedScenes)
        if (name == scene.name)
            return scene.build();
    return nullptr;
}

// Reads the same table as BuildNamedScene, so every name returned can be built.
std::vector<std::string> NamedScenes()
{
    std::vector<std::string> names;
    for (const NamedScene& scene : kNamedScenes)
        names.emplace_back(scene.name);
    return names;
}
