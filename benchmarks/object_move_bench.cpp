// One object moved in a big scene, through the engine alone: N movable one-triangle objects (each
// its own mesh node under a scatter node of one transform, gathered by geometry group nodes of at
// most 65,536 inputs, as the plug-in's export builds them) rendered once on the CPU driver; then
// one object's transform is written and flushed, and the time is taken until the flush returned
// (the engine took the change) and until the first new image of the changed scene is there. The
// goal is at most 100 ms from the write to the image at 100,000 objects, and a cost that follows
// the edit, not the scene: the last line gives the per-object cost of the largest scene against
// the smallest's (a move whose cost does not grow with the scene gives smallest / largest).
// The render target has no asynchronous callback, so the flush compiles on its caller: the
// write+flush figure is the engine's whole update of the move (scene graph, geometry and emitter
// table). With --emitter the first object emits (an area light in the scene, as the box room
// has), so the emitter table is in play; the moved object is one in the middle, not the light.
// With --shared every object is a transform of one scatter of one mesh.
//
//   object_move_bench [--shared] [--emitter] [objects ...]   (default 10000 100000; 1000000 takes some minutes to build)

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ZizuzaApp.h"
#include "cuda/standin/DriverControl.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/ConstRefArray.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "cuda/CudaRenderDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"
#include "render/RenderingConsumer.h"

#include "BuildMeasures.h"
#include "RenderPump.h"

namespace objectMoveBench
{
using renderPump::Clock;
using renderPump::CountingConsumer;
using renderPump::millisecondsSince;

using renderPump::pumpUntil;

// A big scene's first image may take minutes to compile.
constexpr int imageWaitMs = 600000;

using Matrix = Zizuza::Matrix<float>;
using Vec3f = Zizuza::Vec3<float>;

constexpr int width = 320;
constexpr int height = 180;
constexpr int rounds = 5;
// What one engine geometry group node takes at most.
constexpr size_t groupInputs = 65536;
constexpr float spacing = 2.0f;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

Matrix placeAt(float x, float y) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, 0}}}; }

void setMatrices(Node& scatter, const Matrix& matrix)
{
    scatter.attributes().valueById(A_TRANSFORMS).setMatrixArray(ConstRefArray<Matrix>::copyOf(&matrix, 1));
}

struct Scene
{
    RootNodeGraph* graph = nullptr;
    Node* renderTargetNode = nullptr;
    std::vector<Node*> scatters;
    std::vector<Node*> built;
    std::vector<Matrix> places;
    int side = 1;
};

Node* add(RootNodeGraph& graph, NodeType type) { return graph.createNode(type, 0, "", false, true, {0, 0}); }

Node* triangle(RootNodeGraph& graph)
{
    Node* mesh = add(graph, NT_GEO_MESH);
    AttributeContainer& values = mesh->attributes();
    const Vec3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int perPoly[] = {3};
    const int indices[] = {0, 1, 2};
    values.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices, 3));
    values.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly, 1));
    values.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(indices, 3));
    mesh->evaluate(false);
    return mesh;
}

Node* groupOf(RootNodeGraph& graph, const std::vector<Node*>& inputs, size_t first, size_t count)
{
    Node* group = add(graph, NT_GEO_GROUP);
    AttributeValue pins(group->attributes().valueById(A_PIN_COUNT));
    pins.setInt(int(count));
    group->setAttrValue(A_PIN_COUNT, pins, 2);
    const std::vector<NodePin*>& inputPins = group->dynamicPinList();
    for (size_t i = 0; i < count && i < inputPins.size(); ++i)
        inputPins[i]->connectTo(inputs[first + i], 0);
    return group;
}

// The first object's triangle emits through a named material slot.
void makeEmitter(Node& mesh)
{
    const std::string name = "light";
    AttributeValue& names = mesh.attributes().valueById(A_MATERIAL_NAMES);
    names.setStringArray(copyStringArray(&name, 1));
    names.dirty = true;
    mesh.attributes().noteWrite(names);
    mesh.evaluate(false);
    Node* diffuse = mesh.dynamicPinList().front()->createNode(NT_MAT_DIFFUSE, 0, "", false, true, {0, 0});
    diffuse->pin(P_EMISSION).createNode(NT_EMIS_BLACKBODY, 0, "", false, true, {0, 0});
}

// The objects in a square grid in the plane z = 0, seen whole by the camera: each its own
// scatter and mesh, or, shared, all placed by one scatter of one mesh (as the plug-in sends
// objects of one geometry), whose move writes the scatter's whole transform array.
Scene buildScene(size_t objects, bool emitter, bool shared)
{
    Scene scene;
    Project& project = *ProjectManager::instance()->project;
    RootNodeGraph& graph = *project.sceneGraph;
    scene.graph = &graph;
    scene.side = int(std::ceil(std::sqrt(double(objects))));
    scene.places.reserve(objects);
    for (size_t i = 0; i < objects; ++i)
        scene.places.push_back(placeAt(float(i % size_t(scene.side)) * spacing, float(i / size_t(scene.side)) * spacing));
    std::vector<Node*> placed;
    if (shared)
    {
        Node* scatter = add(graph, NT_GEO_SCATTER);
        scatter->pin(P_GEOMETRY).connectTo(triangle(graph), 0);
        scatter->attributes().valueById(A_TRANSFORMS).setMatrixArray(
            ConstRefArray<Matrix>::copyOf(scene.places.data(), scene.places.size()));
        scene.scatters.push_back(scatter);
        placed.push_back(scatter);
        if (emitter)
        {
            Node* light = add(graph, NT_GEO_SCATTER);
            Node* mesh = triangle(graph);
            light->pin(P_GEOMETRY).connectTo(mesh, 0);
            setMatrices(*light, placeAt(-spacing, -spacing));
            makeEmitter(*mesh);
            placed.push_back(light);
        }
    }
    else
        for (size_t i = 0; i < objects; ++i)
        {
            Node* scatter = add(graph, NT_GEO_SCATTER);
            scatter->pin(P_GEOMETRY).connectTo(triangle(graph), 0);
            setMatrices(*scatter, scene.places[i]);
            scene.scatters.push_back(scatter);
            placed.push_back(scatter);
            if (emitter && i == 0)
                makeEmitter(*scatter->pin(P_GEOMETRY).connectedItem());
        }
    std::vector<Node*> inner;
    for (size_t first = 0; first < placed.size(); first += groupInputs)
        inner.push_back(groupOf(graph, placed, first, std::min(groupInputs, placed.size() - first)));
    Node* top = inner.size() == 1 ? inner.front() : groupOf(graph, inner, 0, inner.size());

    scene.renderTargetNode = add(graph, NT_RENDERTARGET);
    scene.renderTargetNode->pin(P_MESH).connectTo(top, 2);
    Node* camera = scene.renderTargetNode->pin(P_CAMERA).connectedItem();
    const float centre = float(scene.side) * spacing * 0.5f;
    camera->pin(P_POSITION).writeFloat3({centre, centre, 2.2f * centre + 10.0f}, 2);
    camera->pin(P_TARGET).writeFloat3({centre, centre, 0.0f}, 2);
    camera->pin(P_UP).writeFloat3({0.0f, 1.0f, 0.0f}, 2);
    camera->pin(P_FOV).writeFloat(50.0f, 2);
    scene.renderTargetNode->pin(P_RESOLUTION).writeInt2({width, height}, 2);
    Node* kernel = scene.renderTargetNode->pin(P_KERNEL).createNode(NT_KERN_INFO, 0, "", false, true, {0, 0});
    kernel->pin(P_MAX_SAMPLES).writeInt(4, 2);
    kernel->pin(P_DISTRUBUTED_TRACING).writeBool(false, 2);
    ChangeManager::update();
    return scene;
}

struct Figures
{
    size_t objects = 0;
    double buildMs = 0.0;
    double firstImageMs = 0.0;
    double flushMs = 0.0;
    double imageMs = 0.0;
};

// The first image, then one object moved per round, each round after the last render finished.
bool measure(Scene& scene, Figures& figures)
{
    CountingConsumer consumer;
    RenderTarget* renderTarget = RenderEngine::instance()->renderTarget();
    renderTarget->addRenderingConsumer(&consumer);
    const Clock::time_point first = Clock::now();
    renderTarget->setRenderTargetNode(scene.renderTargetNode, nullptr, nullptr, nullptr);
    auto settled = [&] {
        return renderTarget->renderImageChangeLevel() == renderTarget->currentChangeLevel() && consumer.images > 0;
    };
    const bool started = pumpUntil(settled, imageWaitMs);
    figures.firstImageMs = millisecondsSince(first);
    std::vector<double> flushes, images;
    const bool shared = scene.scatters.size() == 1;
    Node* moved = scene.scatters[scene.scatters.size() / 2];
    for (int round = 1; started && round <= rounds; ++round)
    {
        pumpUntil(settled, imageWaitMs);
        // Let the last render's result requests run out.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        const int before = consumer.images;
        const Clock::time_point start = Clock::now();
        AttributeValue transforms(moved->attributes().valueById(A_TRANSFORMS));
        const Matrix place = placeAt(float(round % 2) * spacing * 0.25f, -spacing);
        if (shared)
        {
            scene.places[scene.places.size() / 2] = place;
            transforms.setMatrixArray(ConstRefArray<Matrix>::copyOf(scene.places.data(), scene.places.size()));
        }
        else
            transforms.setMatrixArray(ConstRefArray<Matrix>::copyOf(&place, 1));
        moved->setAttrValue(A_TRANSFORMS, transforms, 2);
        ChangeManager::update();
        flushes.push_back(millisecondsSince(start));
        const uint64_t level = renderTarget->currentChangeLevel();
        const auto changedImage = [&] { return consumer.images > before && renderTarget->renderImageChangeLevel() >= level; };
        if (!pumpUntil(changedImage, imageWaitMs))
        {
            std::fprintf(stderr, "no image after the move of round %d\n", round);
            break;
        }
        images.push_back(millisecondsSince(start));
    }
    if (consumer.failures > 0)
        std::fprintf(stderr, "%d render failures\n", consumer.failures.load());
    renderTarget->setRenderTargetNode(nullptr, nullptr, nullptr, nullptr);
    renderTarget->removeRenderingConsumer(&consumer);
    figures.flushMs = median(flushes);
    figures.imageMs = median(images);
    return started && images.size() == size_t(rounds);
}

void destroyScene(Scene& scene)
{
    RenderEngine::stopRendering();
    scene.graph->clear(false);
    ChangeManager::update();
}
} // namespace objectMoveBench

int main(int argc, char** argv)
{
    using namespace objectMoveBench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<size_t> sizes;
    bool emitter = false, shared = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--emitter")
            emitter = true;
        else if (std::string(argv[i]) == "--shared")
            shared = true;
        else
            sizes.push_back(size_t(std::max(1L, std::atol(argv[i]))));
    if (sizes.empty())
        sizes = {10000, 100000};
    cudaStandIn::reset();
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0)});
    forgetRenderDeviceHandles();
    std::string errorText;
    if (!zizuzaApp().start("object move benchmark", errorText))
    {
        std::fprintf(stderr, "the application did not start: %s\n", errorText.c_str());
        return 1;
    }
    std::printf("one object moved%s%s, %d x %d, info kernel, median of %d moves, load average %.1f\n",
                shared ? " among objects of one shared mesh" : "", emitter ? " beside an emitting object" : "", width,
                height, rounds, loadAverage());
    std::printf("| objects | build s | first image s | write+flush ms | write to image ms (goal <= 100 at 100k) | "
                "us per object |\n|---|---|---|---|---|---|\n");
    std::vector<Figures> all;
    for (size_t objects : sizes)
    {
        Figures figures;
        figures.objects = objects;
        const Clock::time_point start = Clock::now();
        Scene scene = buildScene(objects, emitter, shared);
        figures.buildMs = millisecondsSince(start);
        const bool ok = measure(scene, figures);
        destroyScene(scene);
        if (!ok)
        {
            std::fprintf(stderr, "the render at %zu objects did not finish\n", objects);
            zizuzaApp().stop();
            return 1;
        }
        std::printf("| %zu | %.2f | %.2f | %.2f | %.2f | %.4f |\n", objects, figures.buildMs / 1000.0,
                    figures.firstImageMs / 1000.0, figures.flushMs, figures.imageMs,
                    1000.0 * figures.imageMs / double(objects));
        all.push_back(figures);
    }
    zizuzaApp().stop();
    const Figures& smallest = all.front();
    const Figures& largest = all.back();
    std::printf("move to image per object, %zu objects against %zu: %.3f (%.2f ms against %.2f ms; a cost that "
                "follows the edit gives %.3f)\n",
                largest.objects, smallest.objects,
                (largest.imageMs / double(largest.objects)) / (smallest.imageMs / double(smallest.objects)),
                largest.imageMs, smallest.imageMs, double(smallest.objects) / double(largest.objects));
    return 0;
}
