/*
 * Turns a press or a drop on the rendered image into edits of the host document. Positions go to
 * the picking functions, which find the object or material there. The facts they return build a
 * popup menu, and the chosen entry changes materials, tags, shaders or the shared pick mode. Work
 * that belongs to the controller, such as a render restart or the node editor, is posted as a core
 * message, while region switching and the image copy go through the liveViewerActions hooks.
 * Texture drops end in one shared step that clears a foreign shader before an image texture is
 * linked.
 */
#include "LiveViewerDrops.h"

#include <algorithm>
#include <cctype>

#include "LiveViewerCommands.h"
#include "api/zizuza.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/ObjectCreation.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "live/zizuzaLive.h"
#include "live/RenderArea.h"
#include "live/LivePicking.h"
#include "materials/MatConverter.h"

namespace {

constexpr Int32 kPopupFlags = 0x48;
constexpr Int32 kDiffuseTexture = 2517, kOpacityTexture = 2545;
// These two ids address parameters of the host's standard material (Mmaterial), the pair above
// those of ID_ZIZUZA_MATERIAL. The same number must not be used on the other type, so the material
// type is tested before one is chosen.
constexpr Int32 kStandardColor = 8000, kStandardAlpha = 8003;
constexpr Int32 kEnvironmentTexture = 1150;
constexpr Int32 kDropFileList = 202, kDropOtherFile = 205, kDropSceneFile = 204;
// The help message carries this address and not the text, and is handled after the post returns.
// It must therefore point to storage that lasts, as a string literal does.
constexpr const char* kLiveHelpPage = "live.html";

// A file of the suffix "drux" (in any case): a package.
bool isPackage(const String& path)
{
    const std::string text = path.GetStdString();
    const size_t dot = text.rfind('.');
    // Five is the dot plus four letters: "a.drux" has size 6 and its last dot at 1, so 6 - 1 = 5
    // passes. "a.drux.png" gives 10 - 6 = 4 and is refused, since only the last suffix counts.
    if (dot == std::string::npos || text.size() - dot != 5)
        return false;
    std::string suffix = text.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return suffix == "drux";
}

void add(BaseContainer& menu, Int32 id, const char* label)
{
    menu.InsData(id, GeData(String(label)));
}

Int32 showMenu(const BaseContainer& menu)
{
    return ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, kPopupFlags);
}

BaseMaterial* held(const ImageAreaPick& area)
{
    // The link is resolved anew on each call against the active document, so a material deleted
    // since it was copied gives null. The Mbase filter is what makes the cast valid.
    return static_cast<BaseMaterial*>(area.copiedMaterial.GetLink(GetActiveDocument(), Mbase));
}

void createAndAssign(const char* kind, const ImageAreaPick& area)
{
    if (BaseMaterial* material = createMaterials(String(kind)))
        pickAndReplaceMaterial(area.bufferX, area.bufferY, area.viewX, area.viewY, material, nullptr);
}

// The object-tag entries: the object under the press gets or loses the tag, and the render
// starts again.
void objectTag(const ImageAreaPick& area, bool add)
{
    Vector64 hit;
    // The position of the hit is a required output that is not used here. Without an object
    // nothing changes, so no event is sent and no render restarts.
    BaseObject* op = selectObject(area.bufferX, area.bufferY, area.viewX, area.viewY, 1, hit);
    if (op == nullptr)
        return;
    // Here "add" is the bool parameter, which hides the menu helper of the same name inside this
    // function.
    if (add)
        op->MakeTag(ID_ZIZUZA_OBJECT_TAG);
    else
        op->KillTag(ID_ZIZUZA_OBJECT_TAG);
    EventAdd();
    SpecialEventAdd(MSG_ZIZUZA_START_RENDER, 0, 0);
}

bool regionActive()
{
    bool active = false;
    Zizuza::Vec2<uint32_t> from {}, to {};
    // The engine is asked only once the controller exists and reports its interface ready; before
    // that the region counts as inactive. The corners are filled in because the call needs them,
    // but only the flag is used.
    if (RVLLIVE != nullptr && RVLLIVE->interfaceReady.load())
        Zizuza::ApiRenderEngine::getRenderRegion(active, from, to);
    return active;
}

// A linked shader that is no image texture leaves the owner's tree and is freed.
void dropOtherShader(BaseList2D* owner, Int32 id)
{
    BaseList2D* linked = getParameterLink(owner, id);
    // An image texture stays linked, so that callers can change its file and keep its other
    // settings.
    if (linked == nullptr || linked->GetType() == ID_IMAGE_TEXTURE)
        return;
    // The shader is freed only after it has left the owner's tree. If the removal fails it is not
    // freed, because the owner may still hold it.
    if (removeShaderFromNode(owner, linked))
    {
        BaseShader* shader = static_cast<BaseShader*>(linked);
        BaseShader::Free(shader);
    }
    // Cleared whether or not the removal worked: afterwards the parameter holds either an image
    // texture or nothing, which is what the callers build on.
    owner->SetParameter(DescID(id), GeData(static_cast<BaseList2D*>(nullptr)), DESCFLAGS_SET_0);
}

void setImageFile(BaseList2D* texture, const String& file)
{
    texture->SetParameter(DescID(IMAGETEXTURE_FILE), GeData(file), DESCFLAGS_SET_0);
}

} // namespace

ImageAreaPick& liveImagePick()
{
    static ImageAreaPick pick;
    return pick;
}

BaseContainer contextMenu(const ContextMenuState& s)
{
    BaseContainer menu;
    if (s.materialFound)
    {
        add(menu, LVMENU_SELECT_MATERIAL, "Select Material");
        add(menu, LVMENU_COPY_MATERIAL, "Copy Material......Ctrl+LMB");
        add(menu, LVMENU_PASTE_MATERIAL, "Paste Material.....Ctrl+RMB");
        add(menu, LVMENU_NODE_EDITOR, "Node Editor");
    }
    BaseContainer create;
    // Id 1 in a sub-container is not an entry: the host takes its string as the title of the
    // submenu.
    create.InsData(1, GeData(String("Create Materials")));
    add(create, LVMENU_DIFFUSE, "Diffuse");
    add(create, LVMENU_GLOSSY, "Glossy");
    add(create, LVMENU_SPECULAR, "Specular");
    add(create, LVMENU_MIX, "Mix");
    menu.InsData(LVMENU_CREATE_MATERIALS, GeData(create));
    if (s.hit != 0)
    {
        // Covers geometry without a material. The test for materialFound keeps "Paste Material"
        // from being added twice, as the first block already adds it.
        if (s.materialHeld && !s.materialFound)
            add(menu, LVMENU_PASTE_MATERIAL, "Paste Material.....Ctrl+RMB");
        add(menu, LVMENU_SELECT_OBJECT, "Select Object......Shft+LMB");
        add(menu, LVMENU_PICK_DOF, "Pick Dof...........Ctrl+MMB");
    }
    add(menu, LVMENU_COLOR_PICKING, s.pickMode == 3 ? "Disable Color Picking" : "Enable Color Picking");
    if (s.hit == 1)
        add(menu, LVMENU_REMOVE_OBJECT_TAG, "Remove ObjectTag");
    else if (s.hit == 2)
        add(menu, LVMENU_CREATE_OBJECT_TAG, "Create ObjectTag");
    add(menu, LVMENU_TOGGLE_INFO, "Toggle Info");
    add(menu, LVMENU_RENDER_REGION, s.regionActive ? "Disable Render Region" : "Enable Render Region");
    if (s.imageExists)
        add(menu, LVMENU_PICTURE_VIEWER, "Show In Picture Viewer");
    add(menu, LVMENU_HELP, "Interactive Help");
    return menu;
}

BaseContainer fileDropMenu(bool hit, bool materialFound)
{
    BaseContainer menu;
    if (hit && !materialFound)
        add(menu, LVMENU_CREATE_AND_ASSIGN, "Create And Assign Material");
    if (materialFound)
    {
        add(menu, LVMENU_ASSIGN_DIFFUSE, "Assign To Diffuse");
        add(menu, LVMENU_ASSIGN_OPACITY, "Assign To Opacity");
    }
    add(menu, LVMENU_HDR_ENVIRONMENT, "Create HDR Environment");
    return menu;
}

void showPopup(Int32 hit, ImageAreaPick& area)
{
    // The material is looked up once, before the menu opens, so the entries offered and the action
    // taken refer to the same one.
    BaseMaterial* m = pickMaterial(area.bufferX, area.bufferY);
    ContextMenuState state;
    state.materialFound = m != nullptr;
    state.hit = hit;
    state.materialHeld = held(area) != nullptr;
    state.pickMode = pickMode;
    state.regionActive = regionActive();
    state.imageExists = liveViewerActions.copyLiveImage != nullptr;
    BaseDocument* doc = GetActiveDocument();
    switch (showMenu(contextMenu(state)))
    {
    case LVMENU_SELECT_MATERIAL:
        if (m != nullptr && doc != nullptr)
            doc->SetActiveMaterial(m, SELECTION_NEW);
        EventAdd();
        break;
    case LVMENU_COPY_MATERIAL: area.copiedMaterial.SetLink(m); break;
    case LVMENU_PASTE_MATERIAL:
        // Looked up again because the entry is also offered when a material lies under the pointer
        // but none is held; pasting then does nothing.
        if (BaseMaterial* copied = held(area))
            pickAndReplaceMaterial(area.bufferX, area.bufferY, area.viewX, area.viewY, copied, nullptr);
        break;
    case LVMENU_NODE_EDITOR:
        // The message carries no material (both parameters are 0), so the picked one is made the
        // active material before it is posted.
        if (m != nullptr && doc != nullptr)
            doc->SetActiveMaterial(m, SELECTION_NEW);
        EventAdd();
        SpecialEventAdd(MSG_ZIZUZA_NODE_EDITOR, 0, 0);
        break;
    case LVMENU_DIFFUSE: createAndAssign("diffuse", area); break;
    case LVMENU_GLOSSY: createAndAssign("glossy", area); break;
    case LVMENU_SPECULAR: createAndAssign("specular", area); break;
    case LVMENU_MIX: createAndAssign("mix", area); break;
    case LVMENU_SELECT_OBJECT:
    {
        Vector64 hitPos;
        selectObject(area.bufferX, area.bufferY, area.viewX, area.viewY, 1, hitPos);
        break;
    }
    case LVMENU_PICK_DOF:
        pickFocusAndRefresh(area.bufferX, area.bufferY);
        break;
    case LVMENU_COLOR_PICKING:
        // Modes exclude each other: from 0, 1 or 2 this goes to 3, replacing any other pick, and
        // from 3 back to 0.
        pickMode = pickMode == 3 ? 0 : 3;
        updateButtons(smallRenderWindow);
        break;
    case LVMENU_REMOVE_OBJECT_TAG: objectTag(area, false); break;
    case LVMENU_CREATE_OBJECT_TAG: objectTag(area, true); break;
    // Any level other than 0 goes to 0, and 0 goes to 3.
    case LVMENU_TOGGLE_INFO: area.infoLevel = area.infoLevel == 0 ? 3 : 0; break;
    case LVMENU_RENDER_REGION:
        if (liveViewerActions.switchRegion != nullptr)
            liveViewerActions.switchRegion();
        updateButtons(liveViewerWindow);
        updateButtons(smallRenderWindow);
        break;
    case LVMENU_PICTURE_VIEWER:
        if (liveViewerActions.copyLiveImage != nullptr)
            if (BaseBitmap* image = liveViewerActions.copyLiveImage())
            {
                ShowBitmap(image);
                // The hook hands over a copy that belongs to the caller, so it is released here
                // once shown.
                BaseBitmap::Free(image);
            }
        break;
    case LVMENU_HELP: SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>(kLiveHelpPage)), 0); break;
    default: break;
    }
}

void DropFileToLV(Int32 dragType, const Filename* file, double x, double y, double viewX, double viewY)
{
    if (file == nullptr)
        return;
    const String path = file->GetString();
    Zizuza::ApiRenderEngine::PickIntersection pick {};
    const Int32 hit = getPickIntersection(pick, x, y);
    // A package is imported whatever type of file drag brought it (hosts report it as another
    // file or in a file list alike).
    if (isPackage(path))
    {
        MatConverter converter;
        BaseMaterial* material = converter.importDRUX(*file, String());
        // The import runs even when the drop hits nothing; only the assignment needs geometry. The
        // console line below is written in both cases, with a null pointer if no material came
        // back.
        if (hit != 0 && material != nullptr)
            pickAndReplaceMaterial(x, y, viewX, viewY, material, nullptr);
        GeConsoleOut(String("other ") + path + String(" ") + String::PtrToString(material) + String(" res:") + String::IntToString(hit));
        return;
    }
    if (dragType == kDropFileList)
    {
        BaseMaterial* m = hit != 0 ? pickMaterial(x, y) : nullptr;
        if (m != nullptr)
            GeConsoleOut(String("mat:") + m->GetName());
        // A drop beside all geometry offers only the HDR entry, because the material is looked for
        // only after a hit.
        const Int32 choice = showMenu(fileDropMenu(hit != 0, m != nullptr));
        switch (choice)
        {
        case LVMENU_CREATE_AND_ASSIGN:
        {
            BaseMaterial* made = createMaterials(String("diffuse"));
            if (made != nullptr)
            {
                // The texture is linked before the material goes to the object, so the object
                // receives it complete.
                addImageTextureToNode(made, kDiffuseTexture, path);
                pickAndReplaceMaterial(x, y, viewX, viewY, made, nullptr);
            }
            if (BaseDocument* doc = GetActiveDocument())
                doc->SetActiveMaterial(made, SELECTION_NEW);
            break;
        }
        case LVMENU_ASSIGN_DIFFUSE:
        case LVMENU_ASSIGN_OPACITY:
        {
            const bool diffuse = choice == LVMENU_ASSIGN_DIFFUSE;
            // The type picks the id: "Assign To Opacity" uses 2545 on an ID_ZIZUZA_MATERIAL and
            // 8003 on an Mmaterial. A material of another type is left as it is.
            if (m != nullptr && m->GetType() == ID_ZIZUZA_MATERIAL)
                AssignFileToMaterial(m, diffuse ? kDiffuseTexture : kOpacityTexture, path);
            else if (m != nullptr && m->GetType() == Mmaterial)
                AssignFileToMaterial(m, diffuse ? kStandardColor : kStandardAlpha, path);
            break;
        }
        case LVMENU_HDR_ENVIRONMENT: DropHdrFromFile(path); break;
        default: break;
        }
        return;
    }
    if (dragType == kDropOtherFile)
    {
        GeConsoleOut(String("other ") + path + String(" ") + String::PtrToString(nullptr) + String(" res:") + String::IntToString(hit));
        return;
    }
    if (dragType == kDropSceneFile)
        GeConsoleOut(String("scene ") + path);
}

void DropMaterialToLV(Zizuza::ApiNode* node, BaseMaterial* material, double x, double y, double viewX, double viewY)
{
    pickAndReplaceMaterial(x, y, viewX, viewY, material, node);
}

void AssignFileToMaterial(BaseMaterial* material, Int32 id, const String& file)
{
    if (material == nullptr)
        return;
    BaseList2D* linked = getParameterLink(material, id);
    if (linked != nullptr && linked->GetType() == ID_IMAGE_TEXTURE)
    {
        setImageFile(linked, file);
        EventAdd();
        return;
    }
    dropOtherShader(material, id);
    addImageTextureToNode(material, id, file);
    EventAdd();
}

void DropHdrFromFile(const String& file)
{
    BaseObject* sky = findFirstObject(Osky);
    if (sky == nullptr)
    {
        createZizuzaObjects(String("env2"));
        // The new sky is fetched by searching again; if there is still none, the drop ends without
        // a change.
        sky = findFirstObject(Osky);
    }
    if (sky == nullptr)
        return;
    BaseTag* tag = sky->GetTag(ID_ZIZUZA_ENVIRONMENT_TAG);
    // An existing tag is reused, so repeated drops do not pile up environment tags on the sky.
    if (tag == nullptr)
        tag = sky->MakeTag(ID_ZIZUZA_ENVIRONMENT_TAG);
    if (tag == nullptr)
        return;
    // Must come before the link is read: what is left is an image texture or null, so the file
    // parameter below is never set on a shader of another type.
    dropOtherShader(tag, kEnvironmentTexture);
    BaseList2D* texture = getParameterLink(tag, kEnvironmentTexture);
    if (texture == nullptr)
        texture = static_cast<BaseList2D*>(addImageTextureToNode(tag, kEnvironmentTexture, file));
    if (texture != nullptr)
        setImageFile(texture, file);
    EventAdd();
}
