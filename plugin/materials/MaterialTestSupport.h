// What the material conversion tests share: a shader plug-in of the tests that records how the
// host drives it, and a fixture with the started plug-in, a document, one material and its link
// record in the scene manager.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"
#include "core/PluginIds.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// A shader type of the tests: it answers (2u - 0.5, v, 0.5), so that bakes meet values outside
// 0..1, and refuses its initialisation while its parameter 1 is set.
constexpr Int32 kRecordingShader = 1000911;

struct ShaderCalls
{
    Int32 inits = 0;
    Int32 frees = 0;
    Int32 samples = 0;
    Float initTime = -1.0;
    bool initHostFlag = true;
    VolumeData* initVolume = nullptr;
    // The hit object the volume data named at the start.
    BaseObject* initObject = nullptr;
    Int32 initPoints = 0;
    Int32 initObjectKind = 0;
    Vector64 lastPoint;
    bool lastHadVolume = true;
};

inline ShaderCalls& shaderCalls()
{
    static ShaderCalls calls;
    return calls;
}

inline Vector64 recordedColour(const Vector64& uv)
{
    return Vector64(2.0 * uv.x - 0.5, uv.y, 0.5);
}

class RecordingShader final : public ShaderData
{
public:
    static NodeData* Alloc() { return new RecordingShader(); }
    INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override
    {
        ShaderCalls& c = shaderCalls();
        ++c.inits;
        c.initTime = irs.time.Get();
        c.initHostFlag = irs.hostPrepared != 0;
        c.initVolume = irs.vd;
        if (irs.vd != nullptr && irs.vd->op != nullptr)
        {
            c.initObject = irs.vd->op->link;
            c.initPoints = irs.vd->op->pcnt;
            c.initObjectKind = irs.vd->op->type;
        }
        return sh->GetDataInstance()->GetInt32(1) != 0 ? INITRENDERRESULT_OUTOFMEMORY : INITRENDERRESULT_OK;
    }
    void FreeRender(BaseShader*) override { ++shaderCalls().frees; }
    Vector64 Output(BaseShader*, ChannelData* cd) override
    {
        ShaderCalls& c = shaderCalls();
        ++c.samples;
        c.lastPoint = cd->p;
        c.lastHadVolume = cd->vd != nullptr;
        return recordedColour(cd->p);
    }
};

inline bool registerRecordingShader()
{
    shaderCalls() = ShaderCalls();
    return RegisterShaderPlugin(kRecordingShader, String("Recording shader"), 0, RecordingShader::Alloc, String(), 0);
}

// The materials of another firm's renderer, as its plug-in registers them: plain containers.
class OtherRendererMaterial final : public MaterialData
{
public:
    static NodeData* Alloc() { return new OtherRendererMaterial(); }
};

inline bool registerOtherRendererMaterials()
{
    bool ok = true;
    for (Int32 id : {1020295, 1022115, 1022116, 1024192})
        ok = (FindPlugin(id) != nullptr ||
              RegisterMaterialPlugin(id, String("Other renderer material"), 0, OtherRendererMaterial::Alloc, String(), 0)) &&
             ok;
    return ok;
}

// A shader of the type below owner (in a material's shader list, else as a child), linked at
// the owner's parameter and given the values.
inline BaseShader* addShader(BaseList2D* owner, Int32 linkId, Int32 type, const std::function<void(BaseContainer&)>& values = {})
{
    BaseShader* shader = BaseShader::Alloc(type);
    if (shader == nullptr)
        return nullptr;
    if (owner->IsInstanceOf(Mbase))
        owner->InsertShader(shader);
    else
        shader->InsertUnderLast(owner);
    if (values)
        values(*shader->GetDataInstance());
    owner->GetDataInstance()->SetLink(linkId, shader);
    return shader;
}

// The started plug-in with a document holding one material of the plug-in, converted by the
// scene manager into the root graph.
class MaterialEngineTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginStart());
        ASSERT_NE(matManager, nullptr);
        ASSERT_TRUE(registerRecordingShader());
        ASSERT_TRUE(registerOtherRendererMaterials());
        root = Zizuza::ApiProjectManager::rootNodeGraph();
        ASSERT_NE(root, nullptr);
        doc = session->newDocument();
        material = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
        ASSERT_NE(material, nullptr);
        material->SetName(String("Converted"));
        doc->InsertMaterial(material);
        manager = matManager;
        manager->setDocs(doc, doc);
        resetID();
        link = manager->addLink(MatLink(material, nullptr, NT_MAT_DIFFUSE));
    }

    // A material of the type in the document, named and given the values.
    BaseMaterial* addMaterial(Int32 type, const char* name, const std::function<void(BaseContainer&)>& values = {})
    {
        BaseMaterial* m = BaseMaterial::Alloc(type);
        m->SetName(String(name));
        doc->InsertMaterial(m);
        if (values)
            values(*m->GetDataInstance());
        return m;
    }
    // The material's link in the scene manager, converted once.
    MatLink* converted(BaseMaterial* m)
    {
        MatLink* l = manager->createApiMaterialWithLink(m);
        manager->convertC4dMaterialToZizuza(m, l);
        return l;
    }
    Zizuza::ApiNode* convert(BaseList2D* shader, Zizuza::ApiNode* owner = nullptr, Zizuza::PinId pin = P_UNKNOWN)
    {
        return manager->convertZizuzaNodes(owner, pin, shader, link);
    }
    // The engine nodes the link recorded, in order.
    std::vector<KeptNode> recorded() const
    {
        std::vector<KeptNode> nodes;
        for (const NodeLink& e : link->nodes)
            nodes.push_back(e.node);
        return nodes;
    }
    size_t ownedCount() const
    {
        Zizuza::ApiItemArray items;
        root->getOwnedItems(items);
        return items.size();
    }
    // Kept while alive: a deleted item's address may belong to a new one by the time of the check.
    static bool alive(const KeptApiItem& item) { return itemIsValid(nullptr, item); }

    Zizuza::ApiRootNodeGraph* root = nullptr;
    BaseDocument* doc = nullptr;
    BaseMaterial* material = nullptr;
    MatManager* manager = nullptr;
    MatLink* link = nullptr;
};

} // namespace plugintest
