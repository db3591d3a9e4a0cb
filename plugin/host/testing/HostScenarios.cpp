#include "testing/HostScenarios.h"

#include <algorithm>
#include <iterator>
#include <limits>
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
// The open dialog of the plug-in's layout sub-id; null when none is open.
GeDialog* openDialogOf(Int32 subId)
{
    GeDialog* found = nullptr;
    for (GeDialog* d : GeDialog::HostOpenDialogs())
        if (d->HostOpenArgs().pluginId == 1029499 && d->HostOpenArgs().subId == subId)
            found = d;
    return found;
}

// The plug-in's live viewer as its command 1029499 opens it; null, with a console line, when
// none opened.
GeDialog* openLiveViewer(HostSession& s, const std::string& scenario)
{
    s.callCommand(1029499);
    s.runPending();
    GeDialog* viewer = openDialogOf(11999);
    if (viewer == nullptr)
        GePrint(String((scenario + ": the command opened no live viewer").c_str()));
    return viewer;
}

GeDialog* startLiveViewer(HostSession& s, const std::string& scenario, BaseBitmap& image, Int64& samples)
{
    GeDialog* viewer = openLiveViewer(s, scenario);
    if (viewer == nullptr)
        return nullptr;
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

// The box room with count one-triangle objects more, below its floor where the camera does not
// see them; then the live viewer started as live-viewer does, and moves of the box, each through
// the object manager's undo step and change event, each waited for until it reached the engine
// (at most two minutes). "live-many-moves: N of M moves reached the engine" at the end, and the
// engine's image of the last state (8 samples) in live-many-moves.png.
bool liveManyMoves(HostSession& s, Int32 objects, Int32 moves)
{
    BaseDocument* doc = s.activeDocument();
    if (doc == nullptr)
        return false;
    SceneBuilder builder(doc);
    for (Int32 i = 0; i < objects; ++i)
    {
        const Float x = Float(i % 100) * 5.0, z = Float(i / 100) * 5.0;
        builder.polygon("Triangle " + std::to_string(i), {Vector64(x, -50, z), Vector64(x + 1, -50, z), Vector64(x, -50, z + 1)}, {CPolygon(0, 1, 2)});
    }
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    if (startLiveViewer(s, "live-many-moves", *image, samples) == nullptr)
        return false;
    DrawViews(DRAWFLAGS_0);
    Int32 arrived = 0;
    for (Int32 i = 0; i < moves; ++i)
    {
        const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
        const Int32 started = GeGetTimer();
        const Float step = i % 2 == 0 ? -40.0 : 40.0;
        editBox(s, doc, UNDOTYPE_CHANGE, [step](BaseObject* box) { box->SetRelPos(box->GetRelPos() + Vector64(step, 0.0, 0.0)); });
        if (s.runUntil([&] { return Zizuza::ApiRenderEngine::getCurrentChangeLevel() > before; }, kEditBound))
        {
            ++arrived;
            GePrint(String(("live-many-moves: move " + std::to_string(i + 1) + " reached the engine in " + std::to_string(GeGetTimer() - started) + " ms").c_str()));
        }
        else
            GePrint(String(("live-many-moves: move " + std::to_string(i + 1) + " never reached the engine").c_str()));
    }
    GePrint(String(("live-many-moves: " + std::to_string(arrived) + " of " + std::to_string(moves) + " moves reached the engine").c_str()));
    if (arrived != moves || !s.runUntil([&] { return takeFirstImage(*image, samples, kLiveImageSamples); }, kEditBound))
        return false;
    // An even count of moves brings the box back to its place.
    return image->Save(s.root() + Filename("live-many-moves.png"), FILTER_PNG, nullptr, SAVEBIT_0) == IMAGERESULT_OK;
}

void say(const std::string& scenario, const std::string& text)
{
    GePrint(String((scenario + ": " + text).c_str()));
}

bool saveImage(HostSession& s, const std::string& scenario, BaseBitmap& image, const std::string& file)
{
    if (image.Save(s.root() + Filename(String(file.c_str())), FILTER_PNG, nullptr, SAVEBIT_0) != IMAGERESULT_OK)
        return false;
    say(scenario, "image " + numbersText({image.GetBw(), image.GetBh()}) + " in " + file);
    return true;
}

// Waits until the engine's change level passed before, then for its image of that state with 8
// samples; false, with a console line naming what, when either did not come within two minutes.
bool waitForChange(HostSession& s, const std::string& scenario, const std::string& what, uint64_t before, BaseBitmap& image)
{
    const Int32 started = GeGetTimer();
    if (!s.runUntil([&] { return Zizuza::ApiRenderEngine::getCurrentChangeLevel() > before; }, kEditBound))
    {
        say(scenario, "the " + what + " never reached the engine");
        return false;
    }
    say(scenario, what + " reached the engine in " + std::to_string(GeGetTimer() - started) + " ms");
    Int64 samples = 0;
    if (!s.runUntil([&] { return takeFirstImage(image, samples, kLiveImageSamples); }, kEditBound))
    {
        say(scenario, "no image after the " + what);
        return false;
    }
    return true;
}

// The live viewer started as startLiveViewer does, then the draw a host makes while a render
// starts (it binds the plug-in's checks to the user's document) and the engine's image (8
// samples) of the scene as that draw left it; null, with a console line, when either failed.
GeDialog* startAndDraw(HostSession& s, const std::string& scenario, BaseBitmap& image)
{
    Int64 samples = 0;
    GeDialog* viewer = startLiveViewer(s, scenario, image, samples);
    if (viewer == nullptr)
        return nullptr;
    DrawViews(DRAWFLAGS_0);
    s.runPending();
    if (!s.runUntil([&] { return takeFirstImage(image, samples, kLiveImageSamples); }, kEditBound))
    {
        say(scenario, "no image after the first draw");
        return nullptr;
    }
    return viewer;
}

uint64_t changeLevel()
{
    return Zizuza::ApiRenderEngine::getCurrentChangeLevel();
}

// A new box put at the top of the object list, as the host puts a new object: one undo step,
// then the change event. It stands left of the room's red box, in the camera's view, with the
// engine's default material.
void insertAtTop(BaseDocument* doc)
{
    SceneBuilder builder(doc);
    builder.box("New Box", Vector64(60, 60, 60)).at(Vector64(-200, 30, 100));
    BaseObject* box = builder.last();
    if (box == nullptr)
        return;
    box->Remove();
    doc->StartUndo();
    doc->InsertObject(box, nullptr, nullptr);
    doc->AddUndo(UNDOTYPE_NEW, box);
    doc->EndUndo();
    EventAdd();
}

void moveBox(HostSession& s, BaseDocument* doc, Float dx)
{
    editBox(s, doc, UNDOTYPE_CHANGE, [dx](BaseObject* box) { box->SetRelPos(box->GetRelPos() + Vector64(dx, 0.0, 0.0)); });
}

Int64 placedCount(bool nested = false);

// What the engine places of the objects: each polygon object and each area light once. Not every
// scatter node of the engine stands in the root graph itself: placedCount(true) counts them all.
Int64 placementsOf(BaseObject* first)
{
    Int64 n = 0;
    for (BaseObject* op = first; op != nullptr; op = op->GetNext())
    {
        if (op->GetType() == Opolygon || (op->GetType() == Olight && op->GetDataInstance()->GetInt32(LIGHT_TYPE) == 8))
            ++n;
        n += placementsOf(op->GetDown());
    }
    return n;
}

// A new object at the top of the list, put there while the render start's export runs (after
// the start copied the document) or as the first change after the export, before the host drew
// its views. The engine's images: after the insert (NAME-1-inserted.png) and after a move of the
// red box by -40 (NAME-2-moved.png), which must show what live-insert-control shows.
bool liveInsertTop(HostSession& s, const std::string& scenario, bool duringExport)
{
    BaseDocument* doc = s.activeDocument();
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    if (duringExport)
    {
        if (openLiveViewer(s, scenario) == nullptr)
            return false;
        SpecialEventAdd(18016, 0, 0);
        s.runPending();
        insertAtTop(doc);
        if (!s.runUntil([&] { return takeFirstImage(*image, samples, kLiveImageSamples); }, kFirstImageBound))
        {
            say(scenario, "no image of the scene");
            return false;
        }
        // The host draws its views while the render starts. The insert made while the export
        // ran reaches the engine with the scan the export owed it, or with this draw: the engine
        // places the new box beside the room's objects.
        DrawViews(DRAWFLAGS_0);
        const Int32 started = GeGetTimer();
        const Int64 wanted = placementsOf(doc->GetFirstObject());
        if (!s.runUntil([&] { return placedCount(true) == wanted; }, kEditBound))
        {
            say(scenario, "the insert never reached the engine: " + std::to_string(placedCount(true)) + " of " + std::to_string(wanted) + " placed");
            return false;
        }
        say(scenario, "insert reached the engine in " + std::to_string(GeGetTimer() - started) + " ms");
        if (!s.runUntil([&] { return takeFirstImage(*image, samples, kLiveImageSamples); }, kEditBound))
        {
            say(scenario, "no image after the insert");
            return false;
        }
    }
    else
    {
        if (startLiveViewer(s, scenario, *image, samples) == nullptr)
            return false;
        const uint64_t before = changeLevel();
        insertAtTop(doc);
        if (!waitForChange(s, scenario, "insert", before, *image))
            return false;
    }
    if (!saveImage(s, scenario, *image, scenario + "-1-inserted.png"))
        return false;
    const uint64_t before = changeLevel();
    moveBox(s, doc, -40.0);
    return waitForChange(s, scenario, "move", before, *image) && saveImage(s, scenario, *image, scenario + "-2-moved.png");
}

// The control of the insert scenarios: the same document (the new box at the top, the red box
// moved by -40) made before the render starts and rendered by the live viewer's first export;
// its image (8 samples) goes to live-insert-control.png.
bool liveInsertControl(HostSession& s)
{
    BaseDocument* doc = s.activeDocument();
    insertAtTop(doc);
    if (BaseObject* box = boxOf(doc))
        box->SetRelPos(box->GetRelPos() + Vector64(-40.0, 0.0, 0.0));
    s.runPending();
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    return startLiveViewer(s, "live-insert-control", *image, samples) != nullptr &&
           saveImage(s, "live-insert-control", *image, "live-insert-control.png");
}

// The user makes the document active as a host's window menu does: the document event, then a
// change event.
void activate(HostSession& s, BaseDocument* doc)
{
    SetActiveDocument(doc);
    s.postCore(EVMSG_DOCUMENTRECALCULATED);
    EventAdd();
}

// Two documents: the box room (its box red) with the live viewer rendering it, then a second
// box room whose box is green, opened and made active; each document's box is moved in turn and
// the documents are switched both ways. The engine's image after each step goes to
// two-docs-N-NAME.png: 1-a (the red box), 2-b (green), 3-b-moved (green, moved by -40), 4-a (red,
// in its place), 5-a-moved (red, moved by +40), 6-b (green, where it was moved).
bool liveTwoDocuments(HostSession& s)
{
    const std::string scenario = "two-docs";
    BaseDocument* first = s.activeDocument();
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    if (startLiveViewer(s, scenario, *image, samples) == nullptr || !saveImage(s, scenario, *image, "two-docs-1-a.png"))
        return false;
    DrawViews(DRAWFLAGS_0);
    uint64_t before = changeLevel();
    BaseDocument* second = s.openScene("box-room");
    BaseMaterial* green = second != nullptr ? SceneBuilder(second).materialNamed("Box") : nullptr;
    if (green == nullptr)
        return false;
    green->SetParameter(DescID(MATERIAL_COLOR_COLOR), GeData(Vector64(0.2, 0.8, 0.3)), DESCFLAGS_SET_0);
    activate(s, second);
    if (!waitForChange(s, scenario, "second document", before, *image) || !saveImage(s, scenario, *image, "two-docs-2-b.png"))
        return false;
    const struct Step
    {
        const char* what;
        bool toFirst;
        Float move;
        const char* file;
    } steps[] = {
        {"second document's move", false, -40.0, "two-docs-3-b-moved.png"},
        {"first document", true, 0.0, "two-docs-4-a.png"},
        {"first document's move", true, 40.0, "two-docs-5-a-moved.png"},
        {"second document again", false, 0.0, "two-docs-6-b.png"},
    };
    for (const Step& step : steps)
    {
        BaseDocument* doc = step.toFirst ? first : second;
        before = changeLevel();
        if (step.move != 0.0)
            moveBox(s, doc, step.move);
        else
            activate(s, doc);
        if (!waitForChange(s, scenario, step.what, before, *image) || !saveImage(s, scenario, *image, step.file))
            return false;
    }
    return true;
}

// The live viewer started on the box room, then its channel combo (10285) runs through the ten
// display modes again and again: 48 kernel and info-channel switches, each through the hub's
// messages; the engine's image after the last is current.
bool liveKernelSwitches(HostSession& s)
{
    const std::string scenario = "kernel-switches";
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    GeDialog* viewer = startLiveViewer(s, scenario, *image, samples);
    if (viewer == nullptr)
        return false;
    constexpr Int32 kSwitches = 48;
    for (Int32 i = 1; i <= kSwitches; ++i)
    {
        if (!s.setGadget(*viewer, 10285, GeData(Int32(i % 10))))
        {
            say(scenario, "the viewer has no channel combo");
            return false;
        }
        s.runPending();
    }
    if (!s.runUntil([&] { return takeFirstImage(*image, samples, 1.0f); }, kEditBound))
    {
        say(scenario, "no image after the switches");
        return false;
    }
    say(scenario, std::to_string(kSwitches) + " switches");
    return true;
}

// The reddest place of the image (the box room's box) in image pixels; false without red.
bool redCentre(BaseBitmap& image, Int32& x, Int32& y)
{
    Int64 sx = 0, sy = 0, n = 0;
    for (Int32 py = 0; py < image.GetBh(); ++py)
        for (Int32 px = 0; px < image.GetBw(); ++px)
        {
            UInt16 r = 0, g = 0, b = 0;
            image.GetPixel(px, py, &r, &g, &b);
            if (r >= 4 && r > 2 * g && r > 2 * b)
                sx += px, sy += py, ++n;
        }
    if (n == 0)
        return false;
    x = Int32(sx / n), y = Int32(sy / n);
    return true;
}

// A material package as the engine's own application writes one: the project holding one graph
// with a diffuse material of the engine's defaults and its material output, saved as the file;
// the graph goes again. False when the engine cannot save it.
bool writeMaterialPackage(const Filename& file)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    Zizuza::ApiNodeGraph* graph = root != nullptr ? Zizuza::ApiNodeGraph::create(GT_STANDARD, *root) : nullptr;
    if (graph == nullptr)
        return false;
    graph->setName("Moss");
    Zizuza::ApiNode* material = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *graph, true);
    Zizuza::ApiNode* output = Zizuza::ApiNode::create(NT_OUT_MATERIAL, *graph, true);
    bool saved = false;
    if (material != nullptr && output != nullptr)
    {
        material->setName("Moss");
        output->connectTo(P_INPUT, material, true, false);
        saved = Zizuza::ApiProjectManager::saveProject(file.GetString().GetStdString().c_str());
    }
    graph->destroy();
    return saved;
}

// A material package (moss.drux in the sandbox, written as above) dropped on the live viewer's
// image over the red box, as a file manager's drop reaches a host window: the package comes in
// as a material of the document named after its file, the box takes it, and the engine's image
// after the drop (8 samples) goes to drop-package.png.
bool liveDropPackage(HostSession& s)
{
    const std::string scenario = "drop-package";
    const Filename package = s.root() + Filename("moss.drux");
    if (!writeMaterialPackage(package))
    {
        say(scenario, "the engine wrote no package");
        return false;
    }
    // The user drops once the render shows the scene the host drew.
    AutoAlloc<BaseBitmap> image;
    GeDialog* viewer = startAndDraw(s, scenario, *image);
    if (viewer == nullptr)
        return false;
    Int32 x = 0, y = 0;
    if (!redCentre(*image, x, y))
    {
        say(scenario, "no red box to drop on");
        return false;
    }
    // The image lies centred in the viewer's image area (gadget 10280), as the viewer draws it.
    viewer->HostPaint();
    const HostRect area = viewer->HostGadgetRect(10280);
    const Int32 screenX = area.x + (area.w - image->GetBw()) / 2 + x, screenY = area.y + (area.h - image->GetBh()) / 2 + y;
    const uint64_t before = changeLevel();
    s.dropFile(*viewer, package, screenX, screenY);
    BaseDocument* doc = s.activeDocument();
    BaseObject* box = boxOf(doc);
    BaseTag* tag = box != nullptr ? box->GetTag(Ttexture) : nullptr;
    auto* material = tag != nullptr ? static_cast<BaseMaterial*>(tag->GetDataInstance()->GetLink(TEXTURETAG_MATERIAL, doc)) : nullptr;
    say(scenario, "the box's material is " + (material != nullptr ? material->GetName().GetStdString() : std::string("none")));
    Int32 materials = 0;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        ++materials;
    say(scenario, std::to_string(materials) + " materials in the document");
    return waitForChange(s, scenario, "drop", before, *image) && saveImage(s, scenario, *image, "drop-package.png");
}

// The plug-in's settings dialog as its command 1031195 opens it; null, with a console line, when
// none opened.
GeDialog* openSettings(HostSession& s, const std::string& scenario)
{
    s.callCommand(1031195);
    s.runPending();
    GeDialog* settings = openDialogOf(11993);
    if (settings == nullptr)
        say(scenario, "the command opened no settings dialog");
    return settings;
}

// The live viewer started on the box room, then the settings dialog's "Show Scene Info" (12066)
// pressed: the report its text (10083) shows goes to the console, one "scene-info: " line each.
bool sceneInfo(HostSession& s)
{
    const std::string scenario = "scene-info";
    AutoAlloc<BaseBitmap> image;
    Int64 samples = 0;
    if (startLiveViewer(s, scenario, *image, samples) == nullptr)
        return false;
    GeDialog* settings = openSettings(s, scenario);
    if (settings == nullptr)
        return false;
    if (!s.pressGadget(*settings, 12066))
    {
        say(scenario, "the settings dialog has no scene information button");
        return false;
    }
    s.runPending();
    String report;
    settings->GetString(10083, report);
    const std::string text = report.GetStdString();
    if (text.empty())
    {
        say(scenario, "the report is empty");
        return false;
    }
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        say(scenario, text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// The settings dialog opened by its command; the user types values that are no number or far
// beyond any range into sliders of the kernels and the camera imager: what each slider shows
// afterwards goes to the console ("settings-hostile: ID was VALUE typed TEXT shows VALUE").
bool settingsHostileValues(HostSession& s)
{
    const std::string scenario = "settings-hostile";
    GeDialog* settings = openSettings(s, scenario);
    if (settings == nullptr)
        return false;
    const Float values[] = {std::numeric_limits<Float>::quiet_NaN(), std::numeric_limits<Float>::infinity(), -1e30};
    const char* typed[] = {"nan", "inf", "-1e+30"};
    // Filter size and ray epsilon of the info-channel kernel, maximum samples of direct
    // lighting, the imager's exposure.
    for (Int32 id : {12243, 12246, 12185, 12153})
        for (size_t i = 0; i < std::size(values); ++i)
        {
            Float was = 0.0, shown = 0.0;
            settings->GetFloat(id, was);
            // The slider's own number field (1001) takes what is typed.
            C4DGadget* gadget = settings->HostGadget(id);
            GeDialog* slider = gadget != nullptr ? gadget->HostHeldGui() : nullptr;
            if (slider == nullptr || !s.setGadget(*slider, 1001, GeData(values[i])))
            {
                say(scenario, "the settings dialog has no slider " + std::to_string(id));
                return false;
            }
            s.runPending();
            settings->GetFloat(id, shown);
            say(scenario, std::to_string(id) + " was " + String::FloatToString(was).GetStdString() + " typed " + typed[i] + " shows " +
                              String::FloatToString(shown).GetStdString());
        }
    return true;
}

// The objects the engine's scatter nodes place: their transforms (one per clone with "All
// Movable"; clones of one geometry are the transforms of one scatter node).
Int64 placedCount(bool nested)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (root == nullptr)
        return -1;
    Zizuza::ApiNodeArray scatters;
    root->findNodes(NT_GEO_SCATTER, scatters, nested);
    Int64 placed = 0;
    for (size_t i = 0; i < scatters.size(); ++i)
        if (Zizuza::ApiNode* scatter = scatters.get(i))
            placed += Int64(scatter->getMatrixArray(A_TRANSFORMS).size);
    return placed;
}

// The cloner scene in the live viewer; the cloner's count set to 2, then to 0, in the attribute
// manager (one undo step each, the parameter's messages, the change event) and nothing else:
// the objects the engine's scatter nodes place at the start and after each go to the console
// ("cloner-count: N placed"), and the engine's image at 2 to cloner-count.png.
bool liveClonerCount(HostSession& s)
{
    const std::string scenario = "cloner-count";
    AutoAlloc<BaseBitmap> image;
    if (startAndDraw(s, scenario, *image) == nullptr)
        return false;
    say(scenario, std::to_string(placedCount()) + " placed");
    BaseDocument* doc = s.activeDocument();
    BaseObject* cloner = SceneBuilder(doc).objectNamed("Cloner");
    if (cloner == nullptr)
    {
        say(scenario, "the scene has no cloner");
        return false;
    }
    for (const Int32 count : {2, 0})
    {
        const uint64_t before = changeLevel();
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, cloner);
        s.setParameter(cloner, DescID(MG_CLONER_COUNT), GeData(count));
        doc->EndUndo();
        EventAdd();
        if (!waitForChange(s, scenario, "count " + std::to_string(count), before, *image))
            return false;
        say(scenario, std::to_string(placedCount()) + " placed");
        if (count == 2 && !saveImage(s, scenario, *image, "cloner-count.png"))
            return false;
    }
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
        {"live-many-moves", "adds 3000 one-triangle objects below the box room's floor, starts the live viewer as live-viewer does and moves the box 30 times through the object manager (by -40 and back), waiting for each move to reach the engine; saves the engine's image of the last state as live-many-moves.png",
         [](HostSession& s) { return liveManyMoves(s, 3000, 30); }},
        {"live-insert-export", "starts the live viewer on the box room, puts a new box at the top of the object list while the start's export runs, then moves the red box by -40; saves the engine's images after the insert and the move as live-insert-export-1-inserted.png and -2-moved.png",
         [](HostSession& s) { return liveInsertTop(s, "live-insert-export", true); }},
        {"live-insert-first", "as live-insert-export, but the new box comes as the first change after the export, before the host drew its views; images live-insert-first-N-NAME.png",
         [](HostSession& s) { return liveInsertTop(s, "live-insert-first", false); }},
        {"live-insert-control", "puts the new box of live-insert-export at the top and moves the red box by -40 before the live viewer starts; saves the engine's first image as live-insert-control.png",
         liveInsertControl},
        {"two-docs", "starts the live viewer on the box room, opens a second box room with a green box and makes it active, moves its box, switches back, moves the first box, switches again; the engine's image after each step as two-docs-N-NAME.png",
         liveTwoDocuments},
        {"kernel-switches", "starts the live viewer on the box room and switches its channel combo through the display modes 48 times",
         liveKernelSwitches},
        {"drop-package", "writes a material package of the engine (moss.drux in the sandbox), starts the live viewer on the box room and drops the package on its image over the red box; writes the box's material and the document's material count, saves the engine's image after the drop as drop-package.png",
         liveDropPackage},
        {"scene-info", "starts the live viewer on the box room, opens the settings dialog and presses its scene information button; writes the report one line each",
         sceneInfo},
        {"settings-hostile", "opens the settings dialog and types nan, inf and -1e+30 into four of its sliders; writes what each slider shows",
         settingsHostileValues},
        {"cloner-count", "starts the live viewer on the active document (the cloner scene) and sets the cloner's count to 2, then to 0, in the attribute manager; writes the objects the engine's scatter nodes place at the start and after each",
         liveClonerCount},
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
