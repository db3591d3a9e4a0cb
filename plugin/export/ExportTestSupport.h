// What the geometry export tests share: the started plug-in with the scene's defaults and a
// document, engine arrays read back through the exported interface, and console counts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"
#include "core/PluginIds.h"
#include "export/ExportIds.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace exporttest {

template <typename T>
std::vector<T> copied(const Zizuza::ApiArray<T>& a)
{
    return a.data != nullptr ? std::vector<T>(a.data, a.data + a.size) : std::vector<T>();
}

inline std::vector<int> ints(const Zizuza::ApiItem* item, Zizuza::AttributeId id)
{
    return copied(item->getIntArray(id));
}

inline std::vector<float> floats(const Zizuza::ApiItem* item, Zizuza::AttributeId id)
{
    return copied(item->getFloatArray(id));
}

inline std::vector<Zizuza::Vec3<float>> float3s(const Zizuza::ApiItem* item, Zizuza::AttributeId id)
{
    return copied(item->getFloat3Array(id));
}

inline std::vector<Zizuza::Vec2<float>> float2s(const Zizuza::ApiItem* item, Zizuza::AttributeId id)
{
    return copied(item->getFloat2Array(id));
}

inline std::vector<std::string> texts(const Zizuza::ApiItem* item, Zizuza::AttributeId id)
{
    std::vector<std::string> out;
    for (const char* t : copied(item->getStringArray(id)))
        out.emplace_back(t != nullptr ? t : "(null)");
    return out;
}

inline std::vector<float> flat(const std::vector<Zizuza::Vec3<float>>& v)
{
    std::vector<float> out;
    for (const auto& e : v)
        out.insert(out.end(), {e.x, e.y, e.z});
    return out;
}

// The nodes at the mesh's material pins, in pin order.
inline std::vector<Zizuza::ApiNode*> pinNodes(Zizuza::ApiNode* mesh)
{
    std::vector<Zizuza::ApiNode*> out;
    for (unsigned i = unsigned(mesh->staticPinCount()); i < mesh->pinCount(); ++i)
        out.push_back(mesh->connectedNodeIx(i));
    return out;
}

// Console lines written since the mark.
class ConsoleMark
{
public:
    ConsoleMark() : mark_(HostState::get().consoleLines().size()) {}
    int count(const std::string& line) const
    {
        const std::vector<std::string> lines = HostState::get().consoleLines();
        return int(std::count(lines.begin() + std::ptrdiff_t(std::min(mark_, lines.size())), lines.end(), line));
    }
    bool any(const std::string& part) const
    {
        const std::vector<std::string> lines = HostState::get().consoleLines();
        return std::any_of(lines.begin() + std::ptrdiff_t(std::min(mark_, lines.size())), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

private:
    size_t mark_;
};

} // namespace exporttest

// The started plug-in, a document and a main group of the test's own in the engine's root graph,
// at the export scale 0.01: the collectors of instances and particles fill its inputs.
class MainGroupEngineTest : public PluginEngineTest
{
protected:
    BaseDocument* doc = nullptr;
    Zizuza::ApiNode* main = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
        doc = session->newDocument();
        main = createRootNode(NT_GEO_GROUP, "Main Group");
        ASSERT_NE(main, nullptr);
        main->set(A_PIN_COUNT, Int32(MAIN_GROUP_PINS), true);
        sceneScale = 0.01;
    }
};

// The started plug-in, its scene defaults (the default material) and a document the scene
// manager converts from.
class ExportEngineTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginStart());
        ASSERT_NE(matManager, nullptr);
        RVLLIVE->createZizuzaDefaults();
        ASSERT_NE(matManager->defaultMaterial, nullptr);
        root = Zizuza::ApiProjectManager::rootNodeGraph();
        ASSERT_NE(root, nullptr);
        doc = session->newDocument();
        doc->SetFps(24);
        matManager->setDocs(doc, doc);
    }

    // A link in the scene manager for the material with a new engine diffuse material node,
    // which is answered (link records move as the manager's list grows).
    Zizuza::ApiNode* link(BaseMaterial* material)
    {
        MatLink* l = matManager->addLink(MatLink(material, nullptr, NT_MAT_DIFFUSE));
        l->materialNode = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *root, true);
        return l->materialNode;
    }

    Zizuza::ApiRootNodeGraph* root = nullptr;
    BaseDocument* doc = nullptr;
};

} // namespace plugintest
