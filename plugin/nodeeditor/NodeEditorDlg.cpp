/*
 * Shows host materials and their shaders as boxes joined by pins in a dockable window, and
 * creates, edits and deletes them there. A material enters through displayGraphForMaterial, which
 * walks its shader links with convertC4DNodesToGuiBoxes and has createGuiBox make a box for a node
 * that has none yet. The graph area owns the boxes. The dialog adds the menus, the drag and drop
 * and the core messages that keep the boxes in step with the scene. While an export runs, or while
 * the editor is disabled for a render, graph updates are held back. Opening and closing go through
 * openNodeEditor and closeNodeEditor, which own the single dialog pointer.
 */
#include "NodeEditorDlg.h"

#include "DescriptionCustomGui.h"
#include "LayerShader.h"
#include "NodeCatalogue.h"
#include "core/ApiChecker.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/MaterialHousekeeping.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "core/LiveState.h"
#include "materials/MatConverter.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

// The one editor dialog, or null when there is none. openNodeEditor sets it, and closeNodeEditor
// clears it before deleting the dialog.
NodeEditorDlg* nodeDlg = nullptr;

namespace {

// Start point for newly converted boxes, in graph coordinates. It is shared state: setStartPoint
// changes it, InitValues puts it back to 200, 120, and the conversion reads it for a new box and
// for the first child's height.
Int32 NX = 200;
Int32 NY = 120;

constexpr Int32 kDefaultWidth = 80, kDefaultHeight = 120;
constexpr Int32 kPreviewSize = 32;
constexpr Int32 kHostActiveMaterialChanged = -1009;
constexpr Int32 kNodeEditorPluginId = 1029499;
constexpr Int32 kActiveDocumentChanged = HostFourCC("drcl");

// These ids appear again as plain numbers in the menu tables, so a changed value has to be changed
// there too. BUTTON_ACTIVE_MATERIAL is also the id of the "Get C4D Material" entry, which makes
// the button and the menu entry run the same case in Command.
enum : Int32 {
    GROUP_CONTROLS = 10302,
    BUTTON_ACTIVE_MATERIAL = 10147,
    GROUP_VIEW = 10303,
    GROUP_AREA = 10305,
    GROUP_PANEL = 10306,
    ATTRIBUTE_PANEL = 1121,
    CMD_AUTO_LOAD = 10143,
    CMD_PREVIEWS_ON_DRAG = 10144,
    CMD_EDIT_CONTROLS = 10145,
    CMD_CHILD_SELECTION = 10150,
};

struct MenuEntry
{
    Int32 id;
    const char* label;
};

// One menu level. Entries are added first and submenus after them, and since a submenu is again a
// Menu, nesting can go to any depth.
struct Menu
{
    const char* title;
    std::vector<MenuEntry> entries;
    std::vector<Menu> subMenus;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The ids are the contract with Command and CheckMenuCommands: an entry does something only
// if one of them, or creationType, knows its id.
const std::vector<Menu>& menuBar()
{
    static const std::vector<Menu> menus = {
        {"Edit",
         {{10141, "Convert Zizuza Node To C4D"}, {10147, "Get C4D Material"}, {10143, "Auto Load Materials"},
          {10144, "Update Previews on drag"}, {10145, "Edit Controls"}, {10146, "Settings"}},
         {}},
        {"Create",
         {{10160, "Rgb Spectrum"}, {10161, "Gaussian Spectrum"}, {10163, "FloatTex"}, {10165, "Image"}, {10167, "Displacement"},
          {10190, "Transform"}, {10195, "Projection"}, {10169, "C4D Noise"}, {10180, "C4D Gradient"}},
         {{"Materials", {{10158, "Add material"}, {10159, "Add mix material"}}, {}},
          {"Generators",
           {{10170, "Noise"}, {10172, "Dirt"}, {10176, "Check"}, {10164, "Falloff"}, {10168, "Marble"}, {10189, "Rg. Fractal"},
            {10188, "Turbulence"}, {10185, "sine Wave"}},
           {}},
          {"Mapping",
           {{10178, "Clamp"}, {10175, "Mix"}, {10173, "Invert"}, {10166, "Gradient"}, {10177, "CosineMix"}, {10179, "Color Correct"},
            {10174, "Multiply"}},
           {}},
          {"Medium", {{10183, "Absorption Medium"}, {10184, "Scattering Medium"}}, {}},
          {"Emission", {{10181, "Blackbody Emission"}, {10182, "Texture Emission"}}, {}}}},
        {"View",
         {{10148, "Select Sub Nodes"}, {10149, "Auto Arrange Selected"}, {10150, "Child Selection"}, {10151, "Minimize Node"},
          {10152, "Frame All"}, {10153, "Frame Selected"}},
         {{"Zoom", {{10154, "0.5"}, {10155, "1.0"}, {10156, "1.5"}, {10157, "2.0"}}, {}}}},
        {"Help", {{10131, "Interactive help"}, {10133, "Pdf help"}}, {}},
    };
    return menus;
}

// Submenus for a right click on empty canvas. showPopupMenu numbers them by their position here,
// and the entry ids are handled by CheckMenuCommands in the same way as those of the menu bar.
const std::vector<Menu>& creationPopup()
{
    static const std::vector<Menu> subMenus = {
        {"Textures", {{10160, "RgbSpectrum"}, {10161, "Gaussian Spectrum"}, {10163, "FloatTex"}}, {}},
        {"Generators",
         {{10170, "Noise"}, {10172, "Dirt"}, {10176, "Check"}, {10164, "Falloff"}, {10168, "Marble"}, {10171, "Random color"},
          {10189, "Rg. Fractal"}, {10188, "Turbulence"}, {10185, "Sine Wave"}},
         {}},
        {"Mappings",
         {{10178, "Clamp"}, {10175, "Mix"}, {10173, "Invert"}, {10166, "Gradient"}, {10177, "CosineMix"}, {10179, "Color Correct"},
          {10174, "Multiply"}},
         {}},
        {"Medium/emission",
         {{10181, "Blackbody emission"}, {10182, "Texture emission"}, {10183, "Absorption medium"}, {10184, "Scattering medium"}},
         {}},
    };
    return subMenus;
}

// May be null, so a caller tests the pointer before writing through it, as Command does.
MyPrefs* writablePrefs()
{
    return rvlPrefs;
}

// The engine graph of the box's material in the engine's node graph window, on a copy that
// is destroyed when the window closes; edits there stay in the copy.
void showEngineGraph(cFuncBox& box)
{
    BaseMaterial* material = box.getC4DMaterial();
    MatLink* link = material != nullptr && matManager != nullptr ? matManager->getLink(material) : nullptr;
    if (link == nullptr)
        return;
    // The material node held by the link is preferred. The box's own engine node is used only if
    // the first is missing or no longer valid, and if neither passes the check nothing is shown.
    Zizuza::ApiNode* node = itemIsValid(nullptr, link->materialNode) ? link->materialNode : nullptr;
    if (node == nullptr && itemIsValid(nullptr, box.apiNode))
        node = box.apiNode;
    if (node == nullptr)
        return;
    Zizuza::ApiRootNodeGraph* copy = Zizuza::ApiRootNodeGraph::create(2250000);
    if (copy == nullptr)
        return;
    // The whole item tree is copied, not just the top node, so the window also has the inputs to
    // show. The graphs among the copied items are then unfolded.
    copy->copyItemTree(*node);
    Zizuza::ApiItemArray items;
    copy->getOwnedItems(items);
    for (size_t i = 0; i < items.size(); ++i)
        if (Zizuza::ApiItem* item = items.get(i); item != nullptr && item->isGraph())
            item->toGraph()->unfold(true);
    copy->showWindow(true);
    copy->destroy();
}

// False as well when there is no live state yet, so callers need no null test of their own.
bool exporting()
{
    return liveState() != nullptr && liveState()->getStatus() == RENDERSTATUS_EXPORTING;
}

} // namespace

// After a normal close AskClose has already deleted the area and set the pointer to null, which
// makes this delete do nothing. It matters for a dialog destroyed without that step.
NodeEditorDlg::~NodeEditorDlg()
{
    delete graphArea;
}

void NodeEditorDlg::setStartPoint(Int32 x, Int32 y)
{
    NX = x;
    NY = y;
}

// Rebuilds the menu bar from the table. The lambda calls itself for submenus, which is why it is
// held in a std::function captured by reference: a lambda stored with auto could not name itself.
void NodeEditorDlg::createMenu()
{
    MenuFlushAll();
    std::function<void(const Menu&)> add = [&](const Menu& m) {
        MenuSubBegin(String(m.title));
        for (const MenuEntry& e : m.entries)
            MenuAddString(e.id, String(e.label));
        for (const Menu& sub : m.subMenus)
            add(sub);
        MenuSubEnd();
    };
    for (const Menu& m : menuBar())
        add(m);
    MenuFinished();
}

// Sets the check marks from the current preferences and from the graph area. Call it after
// changing one of these flags, since the menu keeps the old mark otherwise. Without a graph area,
// child selection shows as off.
void NodeEditorDlg::updateMenu()
{
    const MyPrefs& prefs = nodePrefs();
    MenuInitString(CMD_AUTO_LOAD, true, prefs.autoLoadMaterials);
    MenuInitString(CMD_PREVIEWS_ON_DRAG, true, prefs.updatePreviewsOnDrag);
    MenuInitString(CMD_EDIT_CONTROLS, true, prefs.editControls);
    MenuInitString(CMD_CHILD_SELECTION, true, graphArea != nullptr && graphArea->selectChildren != 0);
}

Bool NodeEditorDlg::CreateLayout()
{
    if (!GeDialog::CreateLayout())
        return false;
    SetTitle(String("Zizuza Node Editor (WIP)"));
    createMenu();
    GroupBegin(GROUP_CONTROLS, BFH_SCALEFIT, 20, 0, String("Controls"), 0);
    GroupSpace(0, 2);
    AddButton(BUTTON_ACTIVE_MATERIAL, 0, 0, 0, String("Get Active Mat"));
    GroupEnd();
    GroupBegin(GROUP_VIEW, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String("Node View"), 0x10000);
    GroupBegin(GROUP_AREA, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String(), 0);
    AddUserArea(NODE_EDITOR_AREA, BFH_SCALEFIT | BFV_SCALEFIT, 100, 100);
    GroupEnd();
    GroupBegin(GROUP_PANEL, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String("Ctrls"), 0x10000);
    BaseContainer panel;
    panel.SetBool(HostFourCC("fldg"), true);
    AddCustomGui(ATTRIBUTE_PANEL, 1000469, String(), BFH_SCALEFIT | BFV_SCALEFIT, 0, 0, panel);
    GroupEnd();
    GroupEnd();
    // Created here, not in the constructor, so graphArea is null until the window has its layout
    // and again after AskClose. Hence the null tests throughout the class. It has to exist before
    // updateMenu, which reads selectChildren from it.
    graphArea = new NodeGraphArea();
    AttachUserArea(*graphArea, NODE_EDITOR_AREA, 1 | 2 | 8);
    updateMenu();
    // Relative widths of the two columns in GROUP_VIEW: 70 for the node canvas and 30 for the
    // attribute panel. The group must already be closed with its two children for the weights to
    // apply.
    BaseContainer weights;
    weights.SetInt32(2000, 2);
    weights.SetInt32(2001, 100 - 30);
    weights.SetInt32(2002, 30);
    GroupWeightsLoad(GROUP_VIEW, weights);
    return true;
}

// Fills the fresh window with the materials selected in the active document. It calls the
// conversion directly, not displayGraphForMaterial, so shownMaterial stays null and the next
// display does not take any material for the one already shown.
Bool NodeEditorDlg::InitValues()
{
    BaseDocument* doc = GetActiveDocument();
    if (graphArea != nullptr)
    {
        graphArea->setDoc(doc);
        graphArea->delTempFromScene();
    }
    shownMaterial = nullptr;
    initAll();
    setStartPoint(200, 120);
    if (doc != nullptr)
    {
        AtomArray selection;
        doc->GetActiveMaterials(selection);
        for (Int32 i = 0; i < selection.GetCount(); ++i)
            convertC4DmatToGuiNodes(static_cast<BaseMaterial*>(selection.GetIndex(i)), 1);
    }
    return true;
}

// Clears both gates: disabled, which stops message handling, and displaying, which stops
// displayGraphForMaterial from running inside itself. A drag left over from an earlier session is
// dropped too.
void NodeEditorDlg::initAll()
{
    disabled = 0;
    displaying = 0;
    if (liveState() != nullptr)
        liveState()->draggedMaterial = nullptr;
}

// Empties the preview queue and waits for it to report empty. The wait blocks the caller for at
// most 20 sleeps of 50 ms, about one second, and then returns even if the queue still reports
// work.
void NodeEditorDlg::ResetPreviews()
{
    IconPreviewThread* t = graphArea != nullptr ? graphArea->preview() : nullptr;
    if (t == nullptr)
        return;
    t->resetQueue();
    // Bounded: the queue is emptied by resetQueue itself.
    for (Int32 i = 0; i < 20 && t->hasQueue() != 0; ++i)
        GeSleep(50);
}

// The flag goes up before the previews are stopped, so Message already turns away input during the
// wait. CoreMessage lifts the state again once the render is interactive and no longer exporting.
void NodeEditorDlg::disable()
{
    disabled = 1;
    ResetPreviews();
}

void NodeEditorDlg::setDoc(BaseDocument* doc)
{
    if (graphArea != nullptr)
        graphArea->setDoc(doc);
}

void NodeEditorDlg::saveBoxDataToC4D()
{
    if (graphArea != nullptr)
        graphArea->writeBoxValuesToC4D();
}

void NodeEditorDlg::applyPrefs()
{
    if (graphArea == nullptr)
        return;
    updateMenu();
    graphArea->applyPrefs();
    graphArea->Redraw();
}

// Returning false lets the host go on with closing; true would keep the window open. The area's
// events are killed before it is deleted, so none can reach a dead object, and the pointer is
// cleared because messages may still arrive until the dialog itself is freed.
Bool NodeEditorDlg::AskClose()
{
    if (graphArea != nullptr)
    {
        graphArea->KillEvents();
        delete graphArea;
        graphArea = nullptr;
    }
    // Posted: the controller frees the window after the host has finished closing it.
    SpecialEventAdd(MSG_NODE_EDITOR_CLOSED, 0, 0);
    return false;
}

// Returns the box that already stands for the node, or makes one. With a null node, as for boxes
// created from a menu, a new box is made each time. The catalogue decides category, preview and
// width: an entry with width 0 keeps the caller's width, and a type without an entry becomes a
// texture with preview. The height is the caller's in each case.
cFuncBox* NodeEditorDlg::createGuiBox(MatLink* link, BaseList2D* node, Int32 type, GraphPoint pos, GraphPoint size)
{
    if (graphArea == nullptr)
        return nullptr;
    Int32 category = CAT_TEXTURE;
    bool preview = true;
    if (const CatalogueEntry* e = catalogueEntry(type))
    {
        if (e->width > 0)
            size.x = e->width;
        category = e->category;
        preview = e->preview;
    }
    if (node != nullptr)
        if (cFuncBox* existing = graphArea->findBoxByBaseList(node))
            return existing;
    // Only a real material is passed on to cataloguePins; for a shader or a missing node the pins
    // come from the type alone.
    BaseMaterial* material = node != nullptr && node->IsInstanceOf(Mbase) ? static_cast<BaseMaterial*>(node) : nullptr;
    cFuncBox* box = graphArea->addFuncBox(link, node, type, preview ? 1 : 0, pos, size, kPreviewSize, cataloguePins(type, material), category);
    if (box != nullptr)
        graphArea->changePinsOfMaterials(box);
    return box;
}

// Walks depth first from a node through its links, reusing boxes that exist, creating the others
// and connecting each child to the pin it was found on. It returns the node's box, or null if
// there is no node, no area or no box. The caller clears walking_ before starting at the root.
cFuncBox* NodeEditorDlg::convertC4DNodesToGuiBoxes(MatLink* link, BaseList2D* node, Int32 depth, bool flag)
{
    if (node == nullptr || graphArea == nullptr)
        return nullptr;
    cFuncBox* box = graphArea->findBoxByBaseList(node);
    if (box == nullptr)
        box = createGuiBox(link, node, node->GetType(), {double(NX), double(NY)}, {double(kDefaultWidth), double(kDefaultHeight)});
    // The temporary material takes part in the graph like any other, but its own box stays hidden.
    if (box != nullptr && node == graphArea->tempMaterial)
        box->shown = 0;
    if (box == nullptr)
        return nullptr;
    // A link back into the part of the tree being walked ends here.
    if (!walking_.insert(node).second)
        return box;
    // Marks the box as reached in this pass. convertC4DmatToGuiNodes hands the same stamp to
    // deleteUnSyncedBoxes at its end, so a box that the walk misses keeps an older stamp.
    box->syncStamp = syncStamp;
    // The pins of these two types depend on what the shader holds at the moment, so they are
    // detected again before the loops below connect anything to them.
    if (box->type == ID_GRADIENT_TEXTURE || box->type == ID_HOST_LAYER_SHADER)
    {
        graphArea->detectPinsOfShaders(box);
        box->pinDuzenle(0);
    }
    // Children are stacked downwards, 60 units left of the parent's position, with a gap of 5.
    // With NY at 120 and a first child 120 high, the first goes to y 120 and the second to 120 +
    // 120 + 5 = 245. A null child takes no room and makes no connection.
    double y = NY;
    auto place = [&](cFuncBox* child, Int32 pin) {
        if (child == nullptr)
            return;
        child->pos = {box->pos.x - 60, y};
        y = double(Int32(y + child->size.y + 5));
        graphArea->connectBoxes(child->id, box->id, pin, 0);
    };
    if (box->type == ID_HOST_LAYER_SHADER)
    {
        // The index counts layers, not shaders, because the loop header advances it even when a
        // layer is skipped. With a shader, a folder and a shader, the two links go to pins 0 and
        // 2.
        Int32 index = 0;
        for (LayerShaderLayer* layer = static_cast<LayerShader*>(node)->GetFirstLayer(); layer != nullptr; layer = layer->GetNext(), ++index)
        {
            GeData d;
            if (layer->GetType() != TypeShader || !layer->GetParameter(LAYER_S_PARAM_SHADER_LINK, d))
                continue;
            BaseList2D* linked = d.GetLink(GetActiveDocument(), Xbase);
            place(convertC4DNodesToGuiBoxes(link, linked, depth, flag), index);
        }
    }
    else
        for (Int32 i = 0; i < box->getPinCount(); ++i)
        {
            BaseList2D* linked = getParameterLink(node, Int32(box->pins[size_t(i)].paramId));
            if (linked != nullptr)
                place(convertC4DNodesToGuiBoxes(link, linked, depth, flag), i);
        }
    if (box->type == ID_ZIZUZA_MATERIAL || box->type == ID_ZIZUZA_MIX_MATERIAL)
        box->isMaterial = 1;
    // Catches shaders that belong to the node but hang on no pin. They get a box of their own, not
    // connected to this one, so they remain visible in the graph.
    GeDynamicArray<GeListNode*> shaders;
    collectAllShaders(shaders, node, 1);
    for (Int32 i = 0; i < shaders.GetCount(); ++i)
    {
        auto* shader = static_cast<BaseList2D*>(shaders[i]);
        if (graphArea->findBoxByBaseList(shader) == nullptr)
            convertC4DNodesToGuiBoxes(link, shader, depth, flag);
    }
    // Only the path from the root to the current node is kept in the set. A shader used by two
    // parents is therefore walked from both and connected to both, while a loop still ends.
    walking_.erase(node);
    return box;
}

// Brings the boxes of one material up to date. A material the manager does not know yet is
// registered first and its link is then asked for again. Values are read only after the walk, when
// the boxes exist, and stale boxes are removed last, when the reached ones carry the current
// stamp.
void NodeEditorDlg::convertC4DmatToGuiNodes(BaseMaterial* material, Int32 readValues)
{
    if (material == nullptr || graphArea == nullptr)
        return;
    MatLink* link = matManager != nullptr ? matManager->getLink(material) : nullptr;
    if (link == nullptr && matManager != nullptr)
    {
        matManager->addNewMaterial(material, GetActiveDocument());
        if (liveState() != nullptr && liveState()->engineStarted)
            liveState()->checker.collectApiNodes(String("nodeEditor"));
        link = matManager->getLink(material);
    }
    walking_.clear();
    cFuncBox* root = convertC4DNodesToGuiBoxes(link, material, 0, false);
    graphArea->arrangeBoxes();
    if (root != nullptr)
        graphArea->autoArrange(root);
    graphArea->selectAll(0);
    if (readValues)
        graphArea->readBoxValuesFromC4D();
    graphArea->deleteUnSyncedBoxes(syncStamp);
}

// Makes the graph show a material. With reload set, previews and boxes are thrown away first; with
// keep set, the temporary material is left alone, which suits refreshing several materials in
// turn. A null material leaves shownMaterial null. The call does nothing while another display or
// an export is running.
void NodeEditorDlg::displayGraphForMaterial(BaseMaterial* material, Int32 reload, Int32 keep)
{
    if (graphArea == nullptr || displaying || exporting())
        return;
    displaying = 1;
    // Values edited in the boxes are written back first, since resetNodes or the reading of values
    // further down would otherwise replace them.
    saveBoxDataToC4D();
    graphArea->setDoc(GetActiveDocument());
    if (reload)
        ResetPreviews();
    if (!keep && material != nullptr && shownMaterial != nullptr && material != shownMaterial)
        graphArea->deleteTempMaterial();
    if (reload)
        graphArea->resetNodes();
    if (!keep)
    {
        if (graphArea->getTempMaterial() == nullptr)
            graphArea->createTempMaterial();
        // The temporary material is converted only when the same material is shown again, and
        // before it, so that the material itself is handled last. The comparison needs the
        // previous shownMaterial, which is why that is updated at the end.
        if (material != nullptr && material == shownMaterial)
            convertC4DmatToGuiNodes(graphArea->tempMaterial, reload);
    }
    convertC4DmatToGuiNodes(material, 1);
    // Remembered here so that Message does not take the zoom set during this display for a change
    // by the user and refresh the previews.
    lastZoom = graphArea->getZoom();
    graphArea->checkUpdates();
    shownMaterial = material;
    graphArea->Redraw();
    displaying = 0;
}

// Handles the commands of the window itself and then offers the id to CheckMenuCommands, which
// handles creation and the commands on selected boxes. An id unknown to both only causes a redraw.
Bool NodeEditorDlg::Command(Int32 id, const BaseContainer&)
{
    MyPrefs* prefs = writablePrefs();
    switch (id)
    {
    case 10131:
        // The event carries just the address of the text. That works because a string literal
        // lives as long as the program, so it is still valid when the posted event is handled; a
        // local String would not be.
        SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>("live.html")), 0);
        callHelpFor("live.html");
        break;
    case 10133:
        openManualPdf();
        break;
    case 10141:
        if (cFuncBox* box = graphArea != nullptr ? graphArea->getSelBox() : nullptr)
            if (box->apiNode != nullptr)
            {
                MatConverter converter;
                converter.createC4DmatFromApiNode(box->apiNode, String());
            }
        break;
    case 10142:
        if (graphArea != nullptr)
        {
            graphArea->updateC4Dmaterial();
            graphArea->writeBoxValuesToC4D();
        }
        break;
    case CMD_AUTO_LOAD:
    case CMD_PREVIEWS_ON_DRAG:
    case CMD_EDIT_CONTROLS:
        if (prefs != nullptr)
        {
            // One reference picks the flag, so toggling is written once. Edit Controls changes
            // only in memory here, while the other two are also written to the stored preferences.
            bool& flag = id == CMD_AUTO_LOAD ? prefs->autoLoadMaterials : id == CMD_PREVIEWS_ON_DRAG ? prefs->updatePreviewsOnDrag : prefs->editControls;
            flag = !flag;
            if (id != CMD_EDIT_CONTROLS)
                writeMyPrefs(prefs);
        }
        updateMenu();
        break;
    case 10146:
        SpecialEventAdd(18034, 12045, 12037);
        break;
    case BUTTON_ACTIVE_MATERIAL:
        if (BaseDocument* doc = GetActiveDocument())
            displayGraphForMaterial(doc->GetActiveMaterial(), 1, 0);
        break;
    case CMD_CHILD_SELECTION:
        if (graphArea != nullptr)
            graphArea->selectChildren = !graphArea->selectChildren;
        updateMenu();
        break;
    case 10152:
    case 10153:
        if (graphArea != nullptr)
            graphArea->frameAll(id == 10153 ? 1 : 0);
        break;
    case 10154:
    case 10155:
    case 10156:
    case 10157:
        // The four ids are consecutive, so the factor follows from the id: 10154 gives 0.5 * 1 =
        // 0.5 and 10157 gives 0.5 * 4 = 2.0. Renumbering them would change the zoom steps.
        if (graphArea != nullptr)
            graphArea->setZoomPan(0.5 * (id - 10153), 0);
        break;
    default:
        break;
    }
    CheckMenuCommands(id);
    if (graphArea != nullptr)
        graphArea->Redraw();
    return true;
}

// Shared by the menu bar and the popup menu. An id with a creation type makes a new box at the
// last mouse position and stops there. The remaining ids act on the selection, and those that need
// a selected box do nothing without one.
void NodeEditorDlg::CheckMenuCommands(Int32 id)
{
    if (graphArea == nullptr)
        return;
    cFuncBox* box = graphArea->getSelBox();
    if (const Int32 type = creationType(id))
    {
        createGuiBox(nullptr, nullptr, type, graphArea->s2p(graphArea->lastMousePos()), {double(kDefaultWidth), double(kDefaultHeight)});
        return;
    }
    switch (id)
    {
    case 10148:
        if (box != nullptr)
        {
            // The selected boxes are collected before selectAll clears their flags; afterwards
            // there would be no way to tell which ones to start from.
            std::vector<cFuncBox*> chosen;
            for (cFuncBox* b : graphArea->boxes)
                if (b->selected)
                    chosen.push_back(b);
            graphArea->selectAll(0);
            for (cFuncBox* b : chosen)
                graphArea->selectChildBoxes(b, 1);
        }
        break;
    case 10149:
        if (box != nullptr)
            graphArea->autoArrange(box);
        break;
    case 10200:
        graphArea->renameSelBoxes();
        break;
    case 10201:
        if (box != nullptr)
            graphArea->applyAllBoxes(1, box->showPreview ? 0 : 1);
        break;
    case 10202:
        // Toggles the node. The undo step is recorded before the change because it has to hold the
        // old state. The stored value is the new disabled state, taken before the box flag flips:
        // an enabled box writes true and then becomes disabled.
        if (BaseList2D* node = box != nullptr ? box->getC4Dnode() : nullptr)
        {
            BaseDocument* doc = graphArea->getDoc();
            if (doc != nullptr)
                doc->StartUndo(), doc->AddUndo(UNDOTYPE_CHANGE, node);
            node->GetDataInstance()->SetBool(991, box->disabled == 0);
            node->SetDirty(DIRTYFLAGS_DATA);
            node->Message(MSG_UPDATE);
            box->disabled = !box->disabled;
            if (doc != nullptr)
                doc->EndUndo();
            EventAdd();
        }
        break;
    case 10203:
        // The material goes to the active object of the active document, so this runs only when
        // the graph shows that same document.
        if (box != nullptr && box->isMaterial && graphArea->getDoc() == GetActiveDocument())
            if (BaseMaterial* m = box->getC4DMaterial())
                assignMaterialToObject(GetActiveDocument(), GetActiveDocument()->GetActiveObject(), nullptr, m);
        EventAdd();
        break;
    case 10204:
        graphArea->copySelBoxes();
        break;
    case 10205:
        graphArea->pasteTempBoxes();
        break;
    case 10206:
        graphArea->deleteSelBoxes();
        break;
    case 10207:
        if (box != nullptr && box->isMaterial)
            if (BaseMaterial* m = box->getC4DMaterial())
                if (BaseDocument* doc = GetActiveDocument())
                    doc->SetActiveMaterial(m);
        EventAdd();
        break;
    case 10208:
        if (box != nullptr)
            graphArea->selectChildBoxes(box, 1);
        break;
    case 10209:
        if (box != nullptr)
            showEngineGraph(*box);
        break;
    default:
        break;
    }
}

// Builds one of two menus: node commands for a box, creation commands for empty canvas, where the
// box is null. Labels such as "Enable Node" name what the click will do, so they are the opposite
// of the current state. The choice is passed to CheckMenuCommands.
void NodeEditorDlg::showPopupMenu(cFuncBox* box)
{
    if (graphArea == nullptr)
        return;
    BaseContainer menu;
    if (box != nullptr)
    {
        menu.SetString(10202, String(box->disabled ? "Enable Node" : "Disable Node"));
        const MenuEntry entries[] = {{10203, "Apply"}, {10204, "Copy"}, {10205, "Paste"}, {10206, "Delete"}, {10200, "Rename"},
                                     {10207, "Select Material"}, {10208, "Select Hierarchy"}, {10149, "Auto Arrange Selected"}};
        for (const MenuEntry& e : entries)
            menu.SetString(e.id, String(e.label));
        if (box->isMaterial)
            menu.SetString(10209, String("Material Nodegraph"));
        menu.SetString(10201, String(box->showPreview ? "Disable Preview" : "Enable Preview"));
    }
    else
    {
        menu.SetString(1, String("Create"));
        if (graphArea->getCopyedBoxCount() != 0)
            menu.SetString(10205, String("Paste..."));
        const MenuEntry entries[] = {{10158, "Zizuza material"}, {10159, "Zizuza mixmaterial"}, {10165, "Image"}, {10190, "Transform"},
                                     {10195, "Projection"},      {10167, "Displacement"}};
        for (const MenuEntry& e : entries)
            menu.SetString(e.id, String(e.label));
        // Key 1 holds a menu's title, so the submenus start at 2. The four of them take keys 2 to
        // 5, well below the command ids that share this container.
        Int32 subId = 2;
        for (const Menu& m : creationPopup())
        {
            BaseContainer sub;
            sub.SetString(1, String(m.title));
            for (const MenuEntry& e : m.entries)
                sub.SetString(e.id, String(e.label));
            menu.SetContainer(subId++, sub);
        }
    }
    const Int32 chosen = ShowPopupMenu(this, MOUSEPOS, MOUSEPOS, menu, 72);
    if (chosen != 0)
        CheckMenuCommands(chosen);
    graphArea->Redraw();
}

void NodeEditorDlg::dropped(const BaseContainer& msg)
{
    Int32 type = 0;
    void* object = nullptr;
    if (graphArea == nullptr || !GetDragObject(msg, &type, &object) || object == nullptr)
        return;
    Int32 x = 0, y = 0;
    graphArea->GetDragPosition(msg, &x, &y);
    if (type == DRAGTYPE_ATOMARRAY)
    {
        auto* atoms = static_cast<AtomArray*>(object);
        for (Int32 i = 0; i < atoms->GetCount(); ++i)
        {
            C4DAtom* atom = atoms->GetIndex(i);
            if (atom == nullptr || !atom->IsInstanceOf(Mbase))
                continue;
            // The drop position is turned into a graph position by taking off the pan: a drop at x
            // 300 with a pan of 100 sets NX to 200. Only the first entry of the array sets the
            // start point.
            if (i == 0)
                setStartPoint(Int32(x - graphArea->pan.x), Int32(y - graphArea->pan.y));
            displayGraphForMaterial(static_cast<BaseMaterial*>(atom), 0, 0);
        }
    }
    else if (type == DRAGTYPE_FILENAME_IMAGE)
    {
        const Filename& file = *static_cast<const Filename*>(object);
        cFuncBox* box = createGuiBox(nullptr, nullptr, ID_IMAGE_TEXTURE, {double(x), double(y)}, {100, 150});
        if (box != nullptr)
        {
            // The file name goes both into the host shader and into the engine node, so the two
            // agree without waiting for a later synchronisation.
            if (BaseList2D* node = box->getC4Dnode())
                node->GetDataInstance()->SetFilename(IMAGETEXTURE_FILE, file);
            if (box->apiNode != nullptr)
                box->apiNode->set(A_FILENAME, file.GetString().GetStdString().c_str(), true);
        }
        graphArea->Redraw();
    }
}

// While disabled, input is not passed on at all. The zoom is compared on each message, so a change
// made anywhere is noticed at the next one. During a drag only the cursor feedback is answered;
// the import runs once, when the drag has finished.
Int32 NodeEditorDlg::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (disabled)
        return false;
    if (graphArea != nullptr && graphArea->getZoom() != lastZoom)
    {
        lastZoom = graphArea->getZoom();
        graphArea->refreshPreviews();
    }
    if (msg.GetId() == BFM_DRAGRECEIVE)
    {
        if (msg.GetInt32(BFM_DRAG_FINISHED))
            dropped(msg);
        return SetDragDestination(11);
    }
    return GeDialog::Message(msg, result);
}

// Keeps the graph in step with the scene. The test that can enable the editor again comes ahead of
// the guard below, since that guard returns early for as long as disabled is set.
Bool NodeEditorDlg::CoreMessage(Int32 id, const BaseContainer& msg)
{
    // The render that disabled the editor has become interactive.
    if (disabled && liveState() != nullptr && liveState()->interactive.load() && !exporting())
        enable();
    // Another document became active: the previews of this one are not wanted any more.
    if (id == kActiveDocumentChanged)
        ResetPreviews();
    BaseDocument* active = GetActiveDocument();
    if (graphArea == nullptr || disabled || exporting() || active == nullptr)
        return false;
    if (id == MSG_NODE_CREATE_AT_POINTER)
    {
        // The area may still hold a document that has been closed, so it is moved to the active
        // one before a node is created in it.
        if (!DocIsValid(graphArea->getDoc()))
            graphArea->setDoc(active);
        cFuncBox* box = createGuiBox(nullptr, nullptr, coreMessageValue(msg, BFM_CORE_PAR1), graphArea->lastRealPos(),
                                     {double(kDefaultWidth), double(kDefaultHeight)});
        if (box != nullptr)
            graphArea->makeAutoConnect(box, graphArea->lastRealPos());
        graphArea->Redraw();
        return GeDialog::CoreMessage(id, msg);
    }
    if (id == EVMSG_CHANGE || id == kHostActiveMaterialChanged)
    {
        if (id == EVMSG_CHANGE)
        {
            // The stamp advances before the graph is displayed again, so boxes reached in this
            // pass can be told from those left over from earlier ones.
            ++syncStamp;
            graphArea->checkMatLinks();
            graphArea->checkUpdates();
        }
        BaseMaterial* material = active->GetActiveMaterial();
        // Only a switch to a different material rebuilds the boxes. An ordinary scene change
        // updates them in place, which keeps the existing previews and positions from being reset.
        const Int32 reload = id == kHostActiveMaterialChanged && material != shownMaterial ? 1 : 0;
        if (nodePrefs().autoLoadMaterials)
        {
            // A scene change with no active material still has to refresh what is on the canvas,
            // so each material found there is displayed with keep set and without a reload.
            if (material != nullptr || id == kHostActiveMaterialChanged)
                displayGraphForMaterial(material, reload, 0);
            else
                for (BaseMaterial* m : graphArea->getMaterials())
                    displayGraphForMaterial(m, 0, 1);
        }
        return true;
    }
    switch (id)
    {
    case MSG_NODE_SELECTION_CHANGED:
        if (auto* panel = nodePrefs().editControls ? static_cast<DescriptionCustomGui*>(FindCustomGui(ATTRIBUTE_PANEL, 1000469)) : nullptr)
        {
            AtomArray shown;
            panel->GetObjectList(shown);
            cFuncBox* box = graphArea->getSelBox();
            BaseList2D* node = box != nullptr ? box->getC4Dnode() : nullptr;
            // The panel is given a new object only when it shows something else, so repeated
            // selection messages do not rebuild it. A selected box without a host node leaves the
            // panel as it is; it is emptied only when no box is selected.
            if (node != nullptr && (shown.GetCount() != 1 || shown.GetIndex(0) != node))
                panel->SetObject(node);
            else if (box == nullptr && shown.GetCount() != 0)
                panel->SetObject(nullptr);
            Activate(NODE_EDITOR_AREA);
        }
        break;
    case MSG_NODE_PREVIEW_DONE:
        graphArea->Redraw();
        break;
    case MSG_NODE_POPUP:
        // The box travels as its id: a pointer could outlive the box.
        showPopupMenu(graphArea->findBoxByID(coreMessageValue(msg, BFM_CORE_PAR1)));
        break;
    default:
        break;
    }
    return GeDialog::CoreMessage(id, msg);
}

// Opens the editor, or shows the material in the one already open. A dialog object whose window is
// no longer open is freed first. A null material means the active one, if any. The result is false
// only if the window cannot be opened.
Bool openNodeEditor(BaseMaterial* material)
{
    if (nodeDlg != nullptr && !nodeDlg->IsOpen())
        closeNodeEditor();
    BaseDocument* doc = GetActiveDocument();
    if (material == nullptr && doc != nullptr)
        material = doc->GetActiveMaterial();
    if (nodeDlg != nullptr)
    {
        if (material != nullptr)
            nodeDlg->displayGraphForMaterial(material, 1, 0);
        return true;
    }
    nodeDlg = new NodeEditorDlg();
    if (!nodeDlg->Open(DLG_TYPE_ASYNC, kNodeEditorPluginId, 400, 400, 800, 600, 11998))
    {
        delete nodeDlg;
        nodeDlg = nullptr;
        return false;
    }
    // Must follow a successful Open: the graph area is created in CreateLayout, and without it
    // both calls return without doing anything.
    nodeDlg->setDoc(doc);
    nodeDlg->displayGraphForMaterial(material, 1, 0);
    return true;
}

// The global pointer is cleared before Close runs, so a call that arrives in the meantime finds
// null and returns, and the dialog is deleted once. Pending events are killed just before the
// delete.
void closeNodeEditor()
{
    if (nodeDlg == nullptr)
        return;
    NodeEditorDlg* dlg = nodeDlg;
    nodeDlg = nullptr;
    if (dlg->IsOpen())
        dlg->Close();
    dlg->KillEvents();
    delete dlg;
}

// Returns true when the message has been dealt with here and false when others should go on
// handling it.
bool nodeEditorCoreMessage(Int32 id)
{
    // A render start leaves the editor alone until the scene is interactive again; the hub
    // goes on with the start.
    if (id == MSG_ZIZUZA_START_RENDER && nodeDlg != nullptr)
        nodeDlg->disable();
    if (id == MSG_NODE_EDITOR_OPEN)
    {
        openNodeEditor();
        return true;
    }
    if (id == MSG_NODE_EDITOR_CLOSED)
    {
        closeNodeEditor();
        return true;
    }
    return false;
}
