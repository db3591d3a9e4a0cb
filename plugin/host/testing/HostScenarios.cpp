#include "testing/HostScenarios.h"

#include <algorithm>
#include <map>

#include "api/zizuza.h"
#include "testing/HostSession.h"
#include "testing/SceneBuilder.h"
#include "testing/SketchDialog.h"

namespace {

std::string numbersText(std::initializer_list<Int64> numbers)
{
    std::string out;
    for (Int64 n : numbers)
        out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

// The sketch dialog in a real window: its shot from the display, then a drag by whoever works
// the display (a person, or a test with xdotool), reported in area pixels.
bool sketchWindow(HostSession& s)
{
    hosttest::SketchDialog dialog;
    if (!dialog.Open(DLG_TYPE_ASYNC, 0, -1, -1, 360, 200))
        return false;
    if (dialog.HostWindowId() == 0)
    {
        GePrint(String("sketch: no window; the driver shows dialogs with --show"));
        return false;
    }
    if (!s.runUntil([&] { return dialog.HostWindowMapped(); }, 60000))
    {
        GePrint(String("sketch: the window was not mapped"));
        return false;
    }
    if (!dialog.HostSaveWindowPng(s.root() + Filename("sketch-window.png")))
        return false;
    const HostRect area = dialog.HostGadgetRect(105);
    GePrint(String("sketch: window " + numbersText({Int64(dialog.HostWindowId()), area.x, area.y, area.w, area.h})));
    if (!s.runUntil([&] { return dialog.area.releases > 0; }, 60000) || dialog.area.dragged.empty())
    {
        GePrint(String("sketch: no drag in the user area"));
        return false;
    }
    GePrint(String("sketch: dragged to " + numbersText({dialog.area.dragged.back().first, dialog.area.dragged.back().second})));
    return dialog.Close();
}

// The beauty pass of the engine's render as 8-bit pixels, once it has enough samples of the
// scene as it stands (its change level is the engine's current one) to be looked at: a
// spectral image of a few samples is colour noise.
bool takeFirstImage(BaseBitmap& bitmap, Int64& samples, float wantedSamples)
{
    Zizuza::ApiNode* target = Zizuza::ApiRenderEngine::getRenderTargetNode();
    if (target == nullptr || target->inputNode(P_MESH) == nullptr ||
        Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < Zizuza::ApiRenderEngine::getCurrentChangeLevel())
        return false;
    Zizuza::ApiRenderImage image {};
    if (!Zizuza::ApiRenderEngine::synchronousTonemap(Zizuza::RenderPassId(0), Zizuza::LDR_TONEMAP, image))
        return false;
    const bool current = image.calculatedSamples >= wantedSamples && image.changeLevel >= Zizuza::ApiRenderEngine::getCurrentChangeLevel() &&
                         image.type == LDR_RGBA && image.size.x > 0 && image.size.y > 0;
    if (current && bitmap.Init(Int32(image.size.x), Int32(image.size.y), 24) == IMAGERESULT_OK)
    {
        for (uint32_t y = 0; y < image.size.y; ++y)
        {
            const auto* row = static_cast<const unsigned char*>(image.buffer) + size_t(y) * image.pitch;
            for (uint32_t x = 0; x < image.size.x; ++x)
                bitmap.SetPixel(Int32(x), Int32(y), row[4 * x], row[4 * x + 1], row[4 * x + 2]);
        }
        samples = Int64(image.calculatedSamples);
    }
    Zizuza::ApiRenderEngine::freeRenderImage(image);
    return current;
}

// The longest wait for the engine's first image of the box room: a sanitizer build on two busy
// cores takes about a minute for it.
constexpr Int32 kFirstImageBound = 600000;

// The samples an image of the live viewer has when it is taken. The picture checks of the box
// look at the image averaged over blocks of 4 x 4 pixels: with 8 samples the reddest block of a
// dim wall is still nearly grey (red 1.1 times green, where the box's colour needs 2), and from 8
// samples on no single pixel of it passes for red either (the viewer's check counts red pixels).
// Each sample more costs every release six images of the room.
constexpr float kLiveImageSamples = 8.0f;
// The render started without the viewer is checked the same way on an image twice the size, whose
// blocks average three times the pixels: 4 samples show its box as 16 do.
constexpr float kRenderStartSamples = 4.0f;

// A render started as the plug-in's start controls start one without its live viewer (core
// message 18016 with p1 1); the engine's first image of the scene with the wanted samples goes
// to first-image.png in the sandbox. At most ten minutes.
bool renderStart(HostSession& s, const std::string& scenario, float wantedSamples)
{
    SpecialEventAdd(18016, 1, 0);
    AutoAlloc<BaseBitmap> bitmap;
    Int64 samples = 0;
    if (!s.runUntil([&] { return takeFirstImage(*bitmap, samples, wantedSamples); }, kFirstImageBound))
    {
        GePrint(String((scenario + ": no image of the scene").c_str()));
        return false;
    }
    const Filename file = s.root() + Filename("first-image.png");
    if (bitmap->Save(file, FILTER_PNG, nullptr, SAVEBIT_0) != IMAGERESULT_OK)
        return false;
    GePrint(String((scenario + ": first image " + numbersText({bitmap->GetBw(), bitmap->GetBh(), samples}) + " in first-image.png").c_str()));
    return true;
}

// The plug-in's live viewer as a user opens and starts it: command 1029499 opens the viewer (the
// plug-in's dialog of layout sub-id 11999), its start posts 18016 (0, 0), and the engine's image
// of the scene with 8 samples comes into image. Null, with a console line, when no viewer
// opened or no image came within ten minutes.
GeDialog* startLiveViewer(HostSession& s, const std::string& scenario, BaseBitmap& image, Int64& samples)
{
    s.callCommand(1029499);
    s.runPending();
    GeDialog* viewer = nullptr;
    for (GeDialog* d : GeDialog::HostOpenDialogs())
        if (d->HostOpenArgs().pluginId == 1029499 && d->HostOpenArgs().subId == 11999)
            viewer = d;
    if (viewer == nullptr)
    {
        GePrint(String((scenario + ": the command opened no live viewer").c_str()));
        return nullptr;
    }
    SpecialEventAdd(18016, 0, 0);
    if (!s.runUntil([&] { return takeFirstImage(image, samples, kLiveImageSamples); }, kFirstImageBound))
    {
        GePrint(String((scenario + ": no image of the scene").c_str()));
        return nullptr;
    }
    return viewer;
}

// The live viewer started as above; then 18023 has the viewer show the image, and the viewer's
// picture goes to live-viewer.png in the sandbox (with --show, its window's shot too).
bool liveViewer(HostSession& s)
{
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    GeDialog* viewer = startLiveViewer(s, "live-viewer", *image, samples);
    if (viewer == nullptr)
        return false;
    SpecialEventAdd(18023, 0, 0);
    s.runPending();
    if (!viewer->HostSavePng(s.root() + Filename("live-viewer.png")))
        return false;
    if (viewer->HostWindowId() != 0 && s.runUntil([&] { return viewer->HostWindowMapped(); }, 60000))
        viewer->HostSaveWindowPng(s.root() + Filename("live-viewer-window.png"));
    GePrint(String(("live-viewer: image " + numbersText({image->GetBw(), image->GetBh(), samples}) + " in live-viewer.png").c_str()));
    return true;
}

// What a user does to the box of the box room while the live viewer renders, each as the host's
// attribute manager and object manager do it: one undo step, the edited node's messages, then
// the change event.
struct LiveEdit
{
    const char* name;
    std::function<void(HostSession&, BaseDocument*)> apply;
};

BaseObject* boxOf(BaseDocument* doc)
{
    return SceneBuilder(doc).objectNamed("Box");
}

void editBox(HostSession& s, BaseDocument* doc, UNDOTYPE type, const std::function<void(BaseObject*)>& edit)
{
    BaseObject* box = boxOf(doc);
    if (box == nullptr)
        return;
    doc->StartUndo();
    doc->AddUndo(type, box);
    edit(box);
    doc->EndUndo();
    s.objectEdited(box);
}

const std::vector<LiveEdit>& liveEditSteps()
{
    static const std::vector<LiveEdit> steps = {
        {"move", [](HostSession& s, BaseDocument* doc) {
             editBox(s, doc, UNDOTYPE_CHANGE, [](BaseObject* box) { box->SetRelPos(box->GetRelPos() + Vector64(-40.0, 0.0, 0.0)); });
         }},
        {"rotate", [](HostSession& s, BaseDocument* doc) {
             editBox(s, doc, UNDOTYPE_CHANGE, [](BaseObject* box) { box->SetRelRot(box->GetRelRot() + Vector64(0.6, 0.0, 0.0)); });
         }},
        {"colour", [](HostSession& s, BaseDocument* doc) {
             BaseMaterial* material = SceneBuilder(doc).materialNamed("Box");
             if (material == nullptr)
                 return;
             doc->StartUndo();
             doc->AddUndo(UNDOTYPE_CHANGE, material);
             s.setParameter(material, DescID(MATERIAL_COLOR_COLOR), GeData(Vector64(0.2, 0.3, 0.8)));
             doc->EndUndo();
             EventAdd();
         }},
        {"delete", [](HostSession& s, BaseDocument* doc) {
             editBox(s, doc, UNDOTYPE_DELETE, [](BaseObject* box) { box->Remove(); });
         }},
        {"undo", [](HostSession&, BaseDocument* doc) {
             doc->DoUndo();
             EventAdd();
         }},
    };
    return steps;
}

// The longest wait for an edit to reach the engine and for the engine's image of it.
constexpr Int32 kEditBound = 120000;

// The edit as the user makes it, then the waits until its change reached the engine (the time
// after the edit goes to the console: "SCENARIO: NAME reached the engine in N ms") and for the
// engine's image of it with 8 samples. False, with a console line, when either did not come
// within two minutes.
bool editAndWait(HostSession& s, const std::string& scenario, const LiveEdit& edit, BaseBitmap& image, Int64& samples)
{
    const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    const Int32 started = GeGetTimer();
    edit.apply(s, s.activeDocument());
    if (!s.runUntil([&] { return Zizuza::ApiRenderEngine::getCurrentChangeLevel() > before; }, kEditBound))
    {
        GePrint(String((scenario + ": the " + edit.name + " never reached the engine").c_str()));
        return false;
    }
    GePrint(String((scenario + ": " + edit.name + " reached the engine in " + std::to_string(GeGetTimer() - started) + " ms").c_str()));
    if (!s.runUntil([&] { return takeFirstImage(image, samples, kLiveImageSamples); }, kEditBound))
    {
        GePrint(String((scenario + ": no image after the " + edit.name).c_str()));
        return false;
    }
    return true;
}

// The live viewer started on the box room, then each edit of liveEditSteps with editAndWait; the
// engine's image after each is saved as live-edits-N-NAME.png (N from 1; the start's image is
// live-edits-0-start.png).
bool liveEdits(HostSession& s)
{
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    if (startLiveViewer(s, "live-edits", *image, samples) == nullptr)
        return false;
    const auto save = [&](size_t step, const std::string& name) {
        const std::string file = "live-edits-" + std::to_string(step) + "-" + name + ".png";
        if (image->Save(s.root() + Filename(String(file.c_str())), FILTER_PNG, nullptr, SAVEBIT_0) != IMAGERESULT_OK)
            return false;
        GePrint(String(("live-edits: " + name + " image " + numbersText({image->GetBw(), image->GetBh(), samples}) + " in " + file).c_str()));
        return true;
    };
    if (!save(0, "start"))
        return false;
    // A host redraws its views while the render starts, not only on change events: that first
    // draw binds the plug-in's object checks to the document the user edits.
    DrawViews(DRAWFLAGS_0);
    for (size_t i = 0; i < liveEditSteps().size(); ++i)
        if (!editAndWait(s, "live-edits", liveEditSteps()[i], *image, samples) || !save(i + 1, liveEditSteps()[i].name))
            return false;
    return true;
}

// The live viewer started on the box room; its region button (10277) switches its render region
// on, which starts as a square of 100 pixels from (100, 100); then the box's material turns blue
// as in live-edits. The engine's region goes to the console ("region X0 Y0 X1 Y1", the far
// corner included) and its image after the edit (8 samples) to live-region.png: only the part
// of the box inside the region may have turned blue.
bool liveRegion(HostSession& s)
{
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    GeDialog* viewer = startLiveViewer(s, "live-region", *image, samples);
    if (viewer == nullptr)
        return false;
    DrawViews(DRAWFLAGS_0);
    if (!s.pressGadget(*viewer, 10277))
    {
        GePrint(String("live-region: the viewer has no region button"));
        return false;
    }
    s.runPending();
    bool active = false;
    Zizuza::Vec2<uint32_t> lo {}, hi {};
    Zizuza::ApiRenderEngine::getRenderRegion(active, lo, hi);
    if (!active)
    {
        GePrint(String("live-region: the engine renders no region"));
        return false;
    }
    GePrint(String(("live-region: region " + numbersText({Int64(lo.x), Int64(lo.y), Int64(hi.x), Int64(hi.y)})).c_str()));
    // The user sees the region render before editing: an edit made before the engine took the
    // region over waits for the next redraw of the views.
    if (!s.runUntil([&] { return takeFirstImage(*image, samples, kLiveImageSamples); }, kEditBound))
    {
        GePrint(String("live-region: no image of the region"));
        return false;
    }
    const auto colour = std::find_if(liveEditSteps().begin(), liveEditSteps().end(), [](const LiveEdit& e) { return std::string(e.name) == "colour"; });
    if (colour == liveEditSteps().end() || !editAndWait(s, "live-region", *colour, *image, samples))
        return false;
    if (image->Save(s.root() + Filename("live-region.png"), FILTER_PNG, nullptr, SAVEBIT_0) != IMAGERESULT_OK)
        return false;
    GePrint(String(("live-region: image " + numbersText({image->GetBw(), image->GetBh(), samples}) + " in live-region.png").c_str()));
    return true;
}

// A final render as a user starts one with the plug-in's video post (1029525) in the render
// settings: frames 1 to 3 at 32 x 24 through the host's render pipeline, their images in the
// sandbox folder "render".
bool finalRender(HostSession& s)
{
    BaseDocument* doc = s.activeDocument();
    RenderData* rd = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
    if (rd == nullptr)
        return false;
    rd->InsertVideoPostLast(BaseVideoPost::Alloc(1029525));
    const RenderRun run = s.renderFrames(doc, {1, 2, 3}, 32, 24);
    GePrint(String(("final-render: " + std::to_string(run.frames.size()) + " frames, result " + std::to_string(Int32(run.result))).c_str()));
    return run.result == RENDERRESULT_OK;
}

// The plug-in's node editor as its opener asks for it (core message 18027): the first dialog
// that opens is saved as node-editor.png in the sandbox (its real window's shot with --show).
bool nodeEditor(HostSession& s)
{
    const size_t before = GeDialog::HostOpenDialogs().size();
    SpecialEventAdd(18027, 0, 0);
    if (!s.runUntil([&] { return GeDialog::HostOpenDialogs().size() > before; }, 60000))
    {
        GePrint(String("node-editor: no dialog opened"));
        return false;
    }
    GeDialog* dialog = GeDialog::HostOpenDialogs().back();
    if (dialog->HostWindowId() != 0 && !s.runUntil([&] { return dialog->HostWindowMapped(); }, 60000))
        return false;
    s.runFor(200);
    const Filename file = s.root() + Filename("node-editor.png");
    if (!(dialog->HostWindowId() != 0 ? dialog->HostSaveWindowPng(file) : dialog->HostSavePng(file)))
        return false;
    GePrint(String("node-editor: ") + dialog->GetTitle() + String(" in node-editor.png"));
    return true;
}

struct Entry
{
    std::string name;
    std::string about;
    HostScenario run;
};

std::vector<Entry>& scenarios()
{
    static std::vector<Entry> list = {
        {"none", "nothing between the document event and the end", [](HostSession&) { return true; }},
        {"idle", "runs the host's main loop for one second of host time",
         [](HostSession& s) {
             s.runFor(1000);
             return true;
         }},
        {"plugins", "as idle, then a console line for every registration in its order: \"registered\", the kind, the id, \"info\" and the flags",
         [](HostSession& s) {
             s.runFor(1000);
             for (const PluginEntry* p : PluginsInRegistrationOrder())
                 GeConsoleOut(String(("registered " + std::string(PluginKindName(p->kind)) + " " + std::to_string(p->id) + " info " +
                                      std::to_string(p->info)).c_str()));
             return true;
         }},
        {"commands", "calls every registered command once, in registration order",
         [](HostSession& s) {
             for (const PluginEntry* p : PluginsOfKind(PluginKind::Command))
             {
                 s.callCommand(p->id);
                 s.runPending();
             }
             return true;
         }},
        {"render-start", "posts core message 18016 (1, 0), the plug-in's render start without its live viewer, waits up to ten minutes for the engine's first image of the scene with 4 samples and saves it as first-image.png in the sandbox",
         [](HostSession& s) { return renderStart(s, "render-start", kRenderStartSamples); }},
        {"render-once", "as render-start, but takes the engine's first image of the scene with any samples",
         [](HostSession& s) { return renderStart(s, "render-once", 1.0f); }},
        {"live-viewer", "calls command 1029499, which opens the plug-in's live viewer, posts 18016 (0, 0), its render start, waits up to ten minutes for the engine's image with 8 samples, posts 18023 and saves the viewer's picture as live-viewer.png in the sandbox (with --show also its window's shot, live-viewer-window.png)",
         liveViewer},
        {"live-edits", "starts the live viewer as live-viewer does, then moves the box of the box room, rotates it, makes its material blue, deletes it and undoes the deletion, each through the host's undo step and change event; writes how long each edit took to reach the engine and saves the engine's image after each (8 samples) as live-edits-N-NAME.png in the sandbox",
         liveEdits},
        {"live-region", "starts the live viewer as live-viewer does, switches its render region on with its region button, makes the box's material blue, writes the engine's region and saves the engine's image after the edit (8 samples) as live-region.png in the sandbox",
         liveRegion},
        {"final-render", "adds the plug-in's video post 1029525 to the active render settings and renders frames 1 to 3 at 32 x 24 into the sandbox folder render",
         finalRender},
        {"node-editor", "posts core message 18027, the plug-in's node editor opener, and saves the dialog that opens as node-editor.png in the sandbox",
         nodeEditor},
        {"sketch-window", "shows a sketch dialog in a real window (with --show), saves its shot as sketch-window.png in the sandbox and waits up to a minute for a drag in its user area",
         sketchWindow},
    };
    return list;
}

} // namespace

void RegisterHostScenario(const std::string& name, const std::string& about, HostScenario scenario)
{
    for (Entry& e : scenarios())
        if (e.name == name)
        {
            e.about = about;
            e.run = std::move(scenario);
            return;
        }
    scenarios().push_back({name, about, std::move(scenario)});
}

const HostScenario* FindHostScenario(const std::string& name)
{
    for (const Entry& e : scenarios())
        if (e.name == name)
            return &e.run;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> HostScenarioList()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const Entry& e : scenarios())
        out.emplace_back(e.name, e.about);
    return out;
}
