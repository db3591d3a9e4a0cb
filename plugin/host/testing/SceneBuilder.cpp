#include "testing/SceneBuilder.h"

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

SceneBuilder::SceneBuilder(BaseDocument* doc) : doc_(doc ? doc : BaseDocument::Alloc()), own_(doc == nullptr) {}

SceneBuilder::~SceneBuilder()
{
    if (own_)
        BaseDocument::Free(doc_);
}

BaseDocument* SceneBuilder::release()
{
    own_ = false;
    return doc_;
}

SceneBuilder& SceneBuilder::place(BaseObject* op, const std::string& name)
{
    if (op == nullptr)
        return *this;
    op->SetName(String(name));
    BaseObject* parent = parents_.empty() ? nullptr : parents_.back();
    BaseObject* pred = nullptr;
    if (last_ && last_->GetUp() == parent && last_->GetDocument() == doc_)
        pred = last_;
    else if (parent)
        pred = parent->GetDownLast();
    else
        for (BaseObject* o = doc_->GetFirstObject(); o; o = o->GetNext())
            pred = o;
    doc_->InsertObject(op, parent, pred);
    last_ = op;
    objects_[name] = op;
    return *this;
}

SceneBuilder& SceneBuilder::null(const std::string& name)
{
    return place(BaseObject::Alloc(Onull), name);
}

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
    const Vector64 h = size * 0.5;
    const std::vector<Vector64> p = {{-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z},
                                     {h.x, -h.y, h.z},   {h.x, h.y, h.z},   {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}};
    std::vector<CPolygon> q = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6}, {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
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
        op->GetDataInstance()->SetInt32(LIGHT_TYPE, lightType);
    return place(op, name);
}

SceneBuilder& SceneBuilder::object(Int32 type, const std::string& name, const BaseContainer& data)
{
    BaseObject* op = BaseObject::Alloc(type);
    if (op)
        op->GetDataInstance()->MergeContainer(data);
    return place(op, name);
}

SceneBuilder& SceneBuilder::begin()
{
    if (last_)
        parents_.push_back(last_);
    return *this;
}

SceneBuilder& SceneBuilder::end()
{
    if (!parents_.empty())
    {
        last_ = parents_.back();
        parents_.pop_back();
    }
    return *this;
}

SceneBuilder& SceneBuilder::at(const Vector64& position)
{
    if (last_)
        last_->SetRelPos(position);
    return *this;
}

SceneBuilder& SceneBuilder::rotated(const Vector64& hpb)
{
    if (last_)
        last_->SetRelRot(hpb);
    return *this;
}

SceneBuilder& SceneBuilder::tag(const TagSpec& spec)
{
    if (last_ == nullptr)
        return *this;
    BaseTag* pred = nullptr;
    for (BaseTag* t = last_->GetFirstTag(); t; t = t->GetNext())
        pred = t;
    BaseTag* tag = last_->MakeTag(spec.type, pred);
    if (tag == nullptr)
        return *this;
    tag->GetDataInstance()->MergeContainer(spec.data);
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
    BaseMaterial* pred = nullptr;
    for (BaseMaterial* x = doc_->GetFirstMaterial(); x; x = x->GetNext())
        pred = x;
    doc_->InsertMaterial(m, pred);
    materials_[name] = m;
    return *this;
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

BaseObject* SceneBuilder::objectNamed(const std::string& name) const
{
    const auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : it->second;
}

BaseMaterial* SceneBuilder::materialNamed(const std::string& name) const
{
    const auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

BaseDocument* BuildNamedScene(const std::string& name)
{
    if (name == "empty")
        return SceneBuilder().renderSize(320, 240).release();
    if (name == "box-room")
    {
        // A room of 600 x 300 x 600 seen from inside, a box on its floor, a camera in front of
        // the box and an area light under the ceiling.
        SceneBuilder b;
        b.renderSize(320, 240)
            .material("Walls")
            .material("Box")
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
            .at(Vector64(0, 290, 0))
            .sceneCamera("Camera");
        return b.release();
    }
    return nullptr;
}

std::vector<std::string> NamedScenes()
{
    return {"empty", "box-room"};
}
