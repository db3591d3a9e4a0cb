// A client of the engine library that uses only its exported interface, as a host program does:
// it starts the library, builds a small material and mesh scene in the current project, saves the
// project as a package, resets it, loads the package back, reports what it found and stops the
// library again. The first argument chooses the thread mode: "own" lets the library run its
// message loop in a thread of its own; anything else, or nothing, makes this thread the library's
// message thread.
#include "api/zizuza.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
using namespace Zizuza;

void printLine(const char* line)
{
    std::printf("%s\n", line);
}

struct BuiltScene
{
    ApiNode* material = nullptr;
    ApiNode* placement = nullptr;
};

// A diffuse and a glossy material mixed on one triangle, whose placement moves over one second.
BuiltScene buildScene(ApiRootNodeGraph& root)
{
    BuiltScene scene;
    ApiNode* diffuse = ApiNode::create(NT_MAT_DIFFUSE, root, true);
    ApiNode* glossy = ApiNode::create(NT_MAT_GLOSSY, root, true);
    scene.material = ApiNode::create(NT_MAT_MIX, root, true);
    diffuse->setName("clay");
    glossy->setName("varnish");
    scene.material->setName("varnished clay");
    scene.material->connectTo(P_MATERIAL1, diffuse, false, true);
    scene.material->connectTo(P_MATERIAL2, glossy, false, true);
    scene.material->setPinValue(P_AMOUNT, 0.3f, true);
    diffuse->setPinValue(P_DIFFUSE, Vec3<float>{0.8f, 0.4f, 0.2f}, true);

    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, root, false);
    mesh->setName("triangle");
    const Vec3<float> vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int counts[] = {3};
    const int indices[] = {0, 1, 2};
    mesh->set(A_VERTICES, vertices, 3, false);
    mesh->set(A_VERTICES_PER_POLY, counts, 1, false);
    mesh->set(A_POLY_VERTEX_INDICES, indices, 3, false);
    mesh->addDynamicPinForLoading(PT_MATERIAL, "surface");
    mesh->connectTo("surface", scene.material, true, true);

    scene.placement = ApiNode::create(NT_GEO_PLACEMENT, root, false);
    scene.placement->connectTo(P_GEOMETRY, mesh, true, true);
    ApiNode* transform = scene.placement->createInternal(P_TRANSFORM, NT_TRANSFORM_VALUE, false, true);
    Matrix<float> frames[2] = {Matrix<float>::identity(), Matrix<float>::identity()};
    frames[1].m[1].w = 2.0f;
    const float times[] = {0.0f};
    transform->setAnim(A_TRANSFORM, ApiTimeSampling(times, 1, 1.0f), frames, 2, true);
    ApiChangeManager::update();
    return scene;
}

void reportScene(ApiRootNodeGraph& root, const BuiltScene& scene)
{
    ApiItemArray items;
    root.getOwnedItems(items);
    const TimeSpan span = root.animationTimeSpan();
    ApiLogManager::logFmt("scene \"%s\": %zu items, animated from %.1f s to %.1f s", root.name(), items.size(),
                          double(span.start), double(span.end));
    ApiLogManager::logFmt("material \"%s\" mixes \"%s\" and \"%s\" at %.2f", scene.material->name(),
                          scene.material->connectedNode(P_MATERIAL1)->name(),
                          scene.material->connectedNode(P_MATERIAL2)->name(),
                          double(scene.material->getPinFloat(P_AMOUNT)));
    root.updateTime(0.5f, true);
    ApiLogManager::logFmt("at 0.5 s the triangle is lifted by %.2f",
                          double(scene.placement->getPinMatrix(P_TRANSFORM).m[1].w));
}
// Saves the project as a package beside the system's temporary files, starts an empty project
// and loads the package back.
bool saveAndReload()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    const std::string package = (folder / "zizuza_example.drux").string();
    if (error || !ApiProjectManager::saveProject(package.c_str()))
        return false;
    ApiProjectManager::resetProject();
    ApiItemArray items;
    ApiProjectManager::rootNodeGraph()->getOwnedItems(items);
    ApiLogManager::logFmt("saved the project as %s; after the reset the scene holds %zu items", package.c_str(),
                          items.size());
    const bool loaded = ApiProjectManager::loadProject(package.c_str());
    ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
    root->getOwnedItems(items);
    ApiNode* material = root->findFirstNode(NT_MAT_MIX);
    ApiLogManager::logFmt("loaded it back (%s, from a package: %s): %zu items, material \"%s\" at %.2f",
                          loaded ? "ok" : "failed", ApiProjectManager::loadedFromPackage() ? "yes" : "no",
                          items.size(), material != nullptr ? material->name() : "(none)",
                          material != nullptr ? double(material->getPinFloat(P_AMOUNT)) : 0.0);
    std::filesystem::remove(package, error);
    return loaded && material != nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    const bool ownThread = argc > 1 && std::strcmp(argv[1], "own") == 0;
    // Registered before the start: the library's log reaches this client from its first line. The
    // library's stop drops every callback, so a client registers again before a later start.
    ApiLogManager::registerLogCallbackProc(printLine);
    const char* errorText = nullptr;
    if (!apiMode_Shared_start("zizuza_example", ownThread, &errorText))
    {
        std::printf("the library did not start: %s\n", errorText != nullptr ? errorText : "");
        return 1;
    }
    ApiLogManager::logFmt("started %s, version %d, with %s", ApiInfo::zizuzaName(), ApiInfo::zizuzaVersion(),
                          ownThread ? "the library's own message thread" : "this thread as message thread");
    const BuiltScene scene = buildScene(*ApiProjectManager::rootNodeGraph());
    reportScene(*ApiProjectManager::rootNodeGraph(), scene);
    const bool reloaded = saveAndReload();
    apiMode_Shared_exit();
    std::printf("stopped: %s\n", apiMode_Shared_isStarted() ? "no" : "yes");
    return reloaded ? 0 : 1;
}
