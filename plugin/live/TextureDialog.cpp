/*
 * Lists the image textures and baked shaders of the active document, with their paths, sizes and
 * estimated memory, and replaces text in the paths. updateList scans the sky's environment tag and
 * the materials, and AddItem makes or refreshes one TextureInfo per shader in textures, which owns
 * the entries. checkList then drops dead entries, relinks the rest under root for the tree and
 * sums the memory. The tree calls back through functable2, and a selection travels as a core
 * message to CoreMessage, which updates the attribute panel. Scene changes mark a refresh as
 * pending, and Timer carries it out.
 */
#include "TextureDialog.h"

#include <algorithm>

#include "DescriptionCustomGui.h"
#include "TreeView.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/MaterialHousekeeping.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "core/StatisticsTexts.h"
#include "export/updatemanager.h"
#include "live/LiveUpdates.h"
#include "live/zizuzaLive.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"
#include "materials/MaterialIds.h"

// The menu's check marks. They live outside the dialog object, so the choices outlast a closed
// dialog while the plug-in is loaded.
Int32 showInMngr = 0, showAttribs = 1, autoUpdate = 0;

namespace {

constexpr Int32 kBitmapFile = 1000;
constexpr Int32 kImageTextureKind = 1105;
constexpr Int32 kDocumentRecalculated = 1685218156; // 'drcl'
constexpr Int32 kTimerMs = 2000;
const char* const kBakedPath = "[Shd->Tex]";
// The version of the root graph a material is converted in on the side.
constexpr unsigned kSideGraphVersion = 2250000;

// The tree's columns, left to right.
enum : Int32 {
    COL_CHECK = HostFourCC("chck"),
    COL_TREE = HostFourCC("tree"),
    COL_ICON = HostFourCC("icon"),
    COL_PATH = HostFourCC("path"),
    COL_SIZE = HostFourCC("size"),
    COL_VRAM = HostFourCC("vram"),
    COL_REAL = HostFourCC("real"),
    COL_NEW_PATH = HostFourCC("newp"),
    COL_USAGE = HostFourCC("usag"),
    COL_MATERIALS = HostFourCC("mats"),
};
struct Column
{
    Int32 id;
    const char* header;
};
// Headers, header widths and the tree's layout all come from this table. A new column needs a row
// here, and a case in cellText if it shows text.
constexpr Column kColumns[] = {
    {COL_CHECK, ""},          {COL_TREE, "Texture"}, {COL_ICON, ""},         {COL_PATH, "Suggested Path"}, {COL_SIZE, "Size"},
    {COL_VRAM, "Vram"},       {COL_REAL, "Real Path"}, {COL_NEW_PATH, "New File Path"}, {COL_USAGE, "Usage"}, {COL_MATERIALS, "Materials"},
};

bool isTextureShader(const BaseList2D* node)
{
    return node != nullptr && (node->GetType() == Xbitmap || node->GetType() == ID_IMAGE_TEXTURE);
}

// The node must not be null. The result is compared for equality with a stored stamp to see
// whether anything in the node changed.
Int32 dirtyOf(BaseList2D* node)
{
    return Int32(node->GetDirty(DIRTYFLAGS_ALL));
}

// Where a cell's and its header's text start in the column, and the room around the text, so
// that neighbouring columns' texts do not touch.
constexpr Int32 kTextIndent = 4, kCellPadding = 10;

// The text a row shows in a text column; false for the columns that show no text.
bool cellText(const TextureInfo& e, Int32 col, String& text)
{
    switch (col)
    {
    case COL_PATH: text = e.path; return true;
    case COL_NEW_PATH: text = e.newPath; return true;
    case COL_REAL: text = e.realPath; return true;
    case COL_SIZE: text = e.sizeStr(); return true;
    // A negative amount is raised to 0 first, because the conversion to unsigned would turn it
    // into a huge number.
    case COL_VRAM: text = MSS(uint64_t(std::max<int64_t>(e.vram, 0))); return true;
    case COL_USAGE: text = String(e.used ? "Used" : "Unused"); return true;
    case COL_MATERIALS: text = e.owner != nullptr ? e.owner->GetName() : String(); return true;
    default: return false;
    }
}

// The callbacks of the tree view: one object for the whole plug-in.
class Function3 : public TreeViewFunctions
{
public:
    static TextureInfo* entry(void* obj) { return static_cast<TextureInfo*>(obj); }
    // A null root gives an empty tree, which DestroyWindow relies on when it detaches the entries.
    void* GetFirst(void* root, void*) override { return root != nullptr ? entry(root)->children.GetFirst() : nullptr; }
    void* GetDown(void*, void*, void* obj) override { return entry(obj)->children.GetFirst(); }
    void* GetNext(void*, void*, void* obj) override { return entry(obj)->GetNext(); }
    void* GetPred(void*, void*, void* obj) override { return entry(obj)->GetPrev(); }
    // A text column is as wide as its header and the texts of its rows need: columns kept at
    // fixed starting widths let long paths and names run under the next column.
    Int32 GetColumnWidth(void*, void*, void* obj, Int32 col, GeUserArea* area) override
    {
        switch (col)
        {
        case COL_CHECK: return 16;
        case COL_ICON: return area != nullptr ? area->DrawGetFontHeight() + 4 : 20;
        default: break;
        }
        // Without an area to measure in, or for a column without cell text, the answer is 0 and
        // the row asks for no width of its own.
        String text;
        if (area == nullptr || obj == nullptr || !cellText(*entry(obj), col, text))
            return 0;
        return area->DrawGetTextWidth(text) + kCellPadding;
    }
    Int32 GetHeaderColumnWidth(void*, void*, Int32 col, GeUserArea* area) override
    {
        if (area == nullptr)
            return 0;
        for (const Column& c : kColumns)
            if (c.id == col && c.header[0] != '\0')
                return area->DrawGetTextWidth(String(c.header)) + kCellPadding;
        // Reached by columns with an empty header, such as the check and icon columns, which get
        // the width of four digits.
        return area->DrawGetTextWidth(String("8888")) + 4;
    }
    Int32 GetLineHeight(void*, void*, void*, Int32, GeUserArea* area) override { return area != nullptr ? area->DrawGetFontHeight() : 16; }
    void DrawCell(void*, void*, void* obj, Int32 col, DrawInfo* info, const GeData& bgColor) override
    {
        TextureInfo* e = entry(obj);
        // An entry can outlive its shader until the next checkList. Such a row is left blank.
        if (info == nullptr || info->frame == nullptr || e->link() == nullptr)
            return;
        GeUserArea* area = info->frame;
        if (col == COL_CHECK)
        {
            BaseBitmap* icon = e->found ? okIcon : missingIcon;
            const Int32 side = area->DrawGetFontHeight();
            if (icon != nullptr)
                area->DrawBitmap(icon, info->xpos, info->ypos, side, side, 0, 0, icon->GetBw(), icon->GetBh(), 257);
            return;
        }
        String text;
        if (!cellText(*e, col, text))
            return;
        area->DrawSetTextCol(e->selected ? 1157 : 1159, bgColor.GetInt32());
        area->DrawText(text, info->xpos + kTextIndent, info->ypos);
    }
    void DrawHeaderCell(void*, void*, Int32 col, DrawInfo* info) override
    {
        if (info == nullptr || info->frame == nullptr)
            return;
        GeUserArea* area = info->frame;
        // The far edges are inclusive pixels: a cell at 100 with a width of 50 ends at 149.
        const Int32 x2 = info->xpos + info->width - 1, y2 = info->ypos + info->height - 1;
        area->DrawSetPen(1000);
        area->DrawRectangle(info->xpos, info->ypos, x2, y2);
        area->DrawSetFont(1);
        area->DrawSetTextCol(1003, 1000);
        for (const Column& c : kColumns)
            if (c.id == col)
                area->DrawText(String(c.header), info->xpos + kTextIndent, info->ypos);
        area->DrawSetPen(1006);
        area->DrawLine(info->xpos, info->ypos, x2, info->ypos);
        area->DrawLine(info->xpos, info->ypos, info->xpos, y2);
        area->DrawSetPen(1007);
        area->DrawLine(x2, info->ypos, x2, y2);
        area->DrawLine(info->xpos, y2, x2, y2);
    }
    Bool IsSelected(void*, void*, void* obj) override { return entry(obj)->selected != 0; }
    void Select(void*, void*, void* obj, Int32 mode) override
    {
        TextureInfo* e = entry(obj);
        // A new selection clears all entries in the same list, this one included, before setting
        // this one. Adding sets just this entry, and any other mode clears it.
        if (mode == SELECTION_NEW)
        {
            for (ListObj2* o = e->GetUp() != nullptr ? e->GetUp()->GetFirst() : nullptr; o != nullptr; o = o->GetNext())
                static_cast<TextureInfo*>(o)->selected = 0;
            e->selected = 1;
        }
        else
            e->selected = mode == SELECTION_ADD ? 1 : 0;
        // The entry's address is posted, not handled here, so the panel changes after the tree's
        // callback has returned. The entry may be gone by then, which is why CoreMessage looks the
        // address up in textures.
        SpecialEventAdd(MSG_ZIZUZA_TEXTURE_SELECTED, UInt(reinterpret_cast<uintptr_t>(e)), 0);
    }
    Bool IsOpened(void*, void*, void* obj) override { return entry(obj)->opened != 0; }
    void Open(void*, void*, void* obj, Bool onoff) override { entry(obj)->opened = onoff ? 1 : 0; }
    String GetName(void*, void*, void* obj) override { return entry(obj)->name; }
    // The address serves as the id. It stays the same over refreshes, because AddItem reuses the
    // entry of a shader that is already listed.
    Int GetId(void*, void*, void* obj) override { return Int(reinterpret_cast<intptr_t>(obj)); }

    // Borrowed from the dialog, which loads and frees them. InitValues sets them again after each
    // load.
    BaseBitmap* okIcon = nullptr;
    BaseBitmap* missingIcon = nullptr;
};
Function3 functable2;

} // namespace

// Unlinks itself, so that no list keeps a pointer to a destroyed object. The 0 matters: the object
// is already being destroyed and must not be deleted again.
ListObj2::~ListObj2()
{
    if (up != nullptr)
        up->RemObj(this, 0);
}

Bool ListObj2::RemObj(ListHeader2* header, Int32 del)
{
    return header != nullptr && header->RemObj(this, del);
}

// Appends at the end without taking the object out of another list. Its next pointer is not
// touched either, so the object has to be unlinked beforehand, as RemObj leaves it.
Bool ListHeader2::AddObj(ListObj2* obj)
{
    if (obj == nullptr)
        return false;
    obj->prev = last;
    obj->up = this;
    if (last != nullptr)
        last->next = obj;
    last = obj;
    if (first == nullptr)
        first = obj;
    return true;
}

// Closes the gap between the neighbours, moves the ends of the list if the object was one of them
// and then clears its links. The object is expected to be in this list.
Bool ListHeader2::RemObj(ListObj2* obj, Int32 del)
{
    if (obj == nullptr)
        return false;
    if (obj->prev != nullptr)
        obj->prev->next = obj->next;
    if (obj->next != nullptr)
        obj->next->prev = obj->prev;
    if (first == obj)
        first = obj->next;
    if (last == obj)
        last = obj->prev;
    obj->next = obj->prev = nullptr;
    // Cleared before the delete: with up still set, the destructor would call RemObj on this list
    // a second time.
    obj->up = nullptr;
    if (del)
        delete obj;
    return true;
}

Bool ListHeader2::FreeList(Int32 del)
{
    // RemObj moves first on to the next object, so the loop ends with an empty list. With del 0
    // the objects live on, unlinked.
    while (first != nullptr)
        RemObj(first, del);
    return true;
}

// Looks the shader up in the active document each time instead of keeping a bare pointer. Null
// tells checkList that the entry can go.
BaseList2D* TextureInfo::link() const
{
    return shaderLink.GetLink(GetActiveDocument());
}

void TextureInfo::setSize(const Vector64& s, Int32 kind)
{
    size = s;
    imageKind = kind;
    calcVRAM();
}

// Estimates bytes as width * height * bytes per pixel. Depth is in bits and counts as at least 4
// bytes, so 24 bits give 3, raised to 4, and a 1024*1024 image takes 4194304 bytes. Deeper images
// count 8. For an environment tag the two steps are 8 and 12 instead. Image kind 1 takes a quarter
// of the result, 1048576 bytes in the example. The owner and the kind must be set before this
// runs.
void TextureInfo::calcVRAM()
{
    int64_t bpp = std::max<int64_t>(int64_t(size.z) / 8, 4);
    if (owner != nullptr && owner->GetType() == ID_ZIZUZA_ENVIRONMENT_TAG)
        bpp = bpp == 4 ? 8 : 12;
    else if (bpp > 4)
        bpp = 8;
    if (imageKind == 1)
        bpp /= 4;
    vram = int64_t(size.x) * int64_t(size.y) * bpp;
}

// Gives width, height and depth, such as "1024*512*24", with "[F]" added for image kind 1.
String TextureInfo::sizeStr() const
{
    String text = String::IntToString(Int32(size.x)) + String("*") + String::IntToString(Int32(size.y)) + String("*") + String::IntToString(Int32(size.z));
    return imageKind == 1 ? text + String("[F]") : text;
}

// Returns the index of the shader's entry or -1. Entries with a dead link are passed over, so a
// null shader matches nothing.
Int32 findTexItem(const TextureList& textures, BaseList2D* shader)
{
    for (Int32 i = 0; i < textures.GetCount(); ++i)
    {
        BaseList2D* listed = textures[i]->link();
        if (listed != nullptr && listed == shader)
            return i;
    }
    return -1;
}

// Gives the shader's entry, making one if it is not listed yet, so a shader appears once however
// many refreshes run. Owner, name and pass are renewed on each call; path, size and memory are
// read again just for a new entry or a changed shader. The new path and the selection of an
// existing entry are left alone.
TextureInfo* AddItem(BaseList2D* owner, TextureList& textures, BaseList2D* shader, const String& name, Int32 pass)
{
    const Int32 index = findTexItem(textures, shader);
    TextureInfo* e = index >= 0 ? textures[index] : new TextureInfo();
    // Must be worked out before the stamp is overwritten below. For a new entry the index test
    // decides alone.
    const bool changed = index < 0 || e->dirtyStamp != dirtyOf(shader);
    if (index < 0)
        textures.Push(e);
    e->pass = pass;
    e->opened = 0;
    e->setLink(shader);
    e->owner = owner;
    e->name = name;
    e->dirtyStamp = dirtyOf(shader);
    // Leaves before the costly part, which searches for the file and loads the whole image to
    // learn its size. Nodes that are no texture shaders also stop here, and addBakedEntries fills
    // in their values.
    if (!changed || !isTextureShader(shader))
        return e;
    String stored;
    if (shader->GetType() == Xbitmap)
        stored = getParameterFilename(*shader, kBitmapFile, Filename()).GetString();
    else
    {
        stored = getParameterString(*shader, IMAGETEXTURE_FILE);
        e->imageKind = getParameterLong(*shader, kImageTextureKind, 0);
    }
    BaseDocument* active = GetActiveDocument();
    Filename resolved;
    e->path = stored;
    // Found means both that the stored name could be resolved and that the file exists. A relative
    // name is searched for from the document's folder.
    e->found = GenerateTexturePath(active != nullptr ? active->GetDocumentPath() : Filename(), Filename(stored), Filename(), &resolved) &&
               GeFExist(resolved) ? 1 : 0;
    // With nothing resolved, the stored name is used, so the column still shows which file was
    // wanted.
    e->realPath = correctFilePath(active, resolved.Content() ? resolved : Filename(stored));
    if (e->found)
    {
        AutoAlloc<BaseBitmap> image;
        if (image && image->Init(resolved) == IMAGERESULT_OK)
            e->setSize(Vector64(image->GetBw(), image->GetBh(), image->GetBt()), e->imageKind);
    }
    return e;
}

// The list owns its entries. Each one takes itself out of the tree's list as it is destroyed, and
// then the array of stale pointers is emptied.
void deleteTextureList(TextureList& textures)
{
    for (TextureInfo* e : textures)
        delete e;
    textures.FreeArray();
}

// Replaces the first match and no others: "tex/wood/wood.png" with "wood" to "oak" gives
// "tex/oak/wood.png". An empty search text or no match gives an empty string, which
// ReplaceTexPaths takes as nothing to do.
String changedTexturePath(const String& path, const String& from, const String& to)
{
    const std::string text = path.GetStdString(), search = from.GetStdString();
    const size_t at = search.empty() ? std::string::npos : text.find(search);
    if (at == std::string::npos)
        return String();
    return String(text.substr(0, at) + to.GetStdString() + text.substr(at + search.size()));
}

TextureDialog::TextureDialog() = default;

TextureDialog::~TextureDialog()
{
    // Called before the icons are freed, and also fine after the window has already been
    // destroyed: the lists are empty then and treeView is null.
    DestroyWindow();
    BaseBitmap::Free(okIcon);
    BaseBitmap::Free(missingIcon);
}

Bool TextureDialog::CreateLayout()
{
    if (!GeDialog::CreateLayout())
        return false;
    SetTitle(String("Zizuza Texture Manager"));
    MenuFlushAll();
    MenuSubBegin(String("Edit"));
    MenuAddString(TEXDLG_SHOW_IN_MANAGER, String("Show In Attribute Manager"));
    MenuAddString(TEXDLG_SHOW_PROPERTIES, String("Show Texture Properties"));
    MenuAddString(TEXDLG_REMOVE_UNUSED, String("Remove Unused Materials"));
    MenuAddString(TEXDLG_AUTO_UPDATE, String("Auto Update"));
    MenuSubEnd();
    MenuFinished();

    GroupBegin(TEXDLG_ALL, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String("Ctrls"), BFV_GRIDGROUP_ALLOW_WEIGHTS);
    GroupBegin(TEXDLG_LIST_GROUP, BFH_SCALEFIT | BFV_SCALEFIT, 3, 0, String("Ctrls"), BFV_GRIDGROUP_ALLOW_WEIGHTS);
    BaseContainer treeSettings;
    for (Int32 key : {HostFourCC("brdr"), HostFourCC("tvhh"), HostFourCC("tvfl"), HostFourCC("tvrh"), HostFourCC("tvab")})
        treeSettings.SetBool(key, true);
    treeSettings.SetBool(HostFourCC("tvmc"), false);
    treeSettings.SetBool(HostFourCC("noau"), false);
    treeView = static_cast<TreeViewCustomGui*>(AddCustomGui(TEXDLG_TREE, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT | BFV_SCALEFIT, 0, 0, treeSettings));
    // Stays null when the properties are switched off, so the other methods test the pointer
    // before using it.
    attributePanel = nullptr;
    if (showAttribs)
    {
        BaseContainer panelSettings;
        panelSettings.SetBool(HostFourCC("fldg"), true);
        attributePanel = static_cast<DescriptionCustomGui*>(AddCustomGui(TEXDLG_PANEL, CUSTOMGUI_DESCRIPTION, String(), BFH_SCALEFIT | BFV_SCALEFIT, 0, 0, panelSettings));
    }
    GroupEnd();
    GroupBegin(TEXDLG_REPLACE_BAR, BFH_SCALEFIT | BFV_FIT, 2, 0, String("Ctrls"), BFV_GRIDGROUP_ALLOW_WEIGHTS);
    GroupBegin(12140, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String("Total"), 0);
    GroupBegin(1, BFH_SCALEFIT | BFV_TOP, 3, 0, String("xx"), 0);
    AddStaticText(0, BFH_FIT, 70, 0, String("Replace..."), 0);
    AddEditText(TEXDLG_FROM, BFH_SCALEFIT, 120, 0);
    GroupEnd();
    GroupBegin(2, BFH_SCALEFIT | BFV_TOP, 3, 0, String("xx"), 0);
    AddStaticText(0, BFH_FIT, 70, 0, String("With......"), 0);
    AddEditText(TEXDLG_TO, BFH_SCALEFIT, 120, 0);
    GroupEnd();
    GroupEnd();
    GroupBegin(11, BFH_FIT | BFV_SCALEFIT, 1, 0, String("Total"), 0);
    AddButton(TEXDLG_REPLACE, BFH_LEFT | BFV_BOTTOM, 80, 0, String("Replace"));
    GroupEnd();
    GroupEnd();
    AddButton(TEXDLG_UPDATE, BFH_LEFT | BFV_BOTTOM, 0, 16, String("Update List"));
    AddStaticText(TEXDLG_VRAM, BFH_FIT, 0, 16, String("Vram usage:"), 0);
    GroupEnd();

    if (treeView != nullptr)
    {
        BaseContainer layout;
        for (const Column& c : kColumns)
            layout.SetInt32(c.id, c.id == COL_TREE ? LV_TREE : LV_USER);
        treeView->SetLayout(Int32(std::size(kColumns)), layout);
    }
    if (attributePanel != nullptr)
    {
        // The width is noted before updateTexGad(nullptr) folds the panel to 0. A weight of 0 is
        // not stored, since panelWeight is what the panel opens to again.
        const Int32 weight = getRightPanelWeight(TEXDLG_LIST_GROUP);
        if (weight > 0)
            panelWeight = weight;
    }
    updateTexGad(nullptr);
    updateList();
    SetTimer(kTimerMs);
    return true;
}

Bool TextureDialog::InitValues()
{
    if (!GeDialog::InitValues())
        return false;
    updatePass = 0;
    BaseBitmap::Free(okIcon);
    BaseBitmap::Free(missingIcon);
    okIcon = loadResourceImage("ok.png");
    missingIcon = loadResourceImage("cancel.png");
    // The tree's callbacks keep plain pointers to these bitmaps, so both are handed over again
    // after the reload.
    functable2.okIcon = okIcon;
    functable2.missingIcon = missingIcon;
    panelWeight = 30;
    EventAdd();
    return true;
}

// Finds the record by resolving each link in doc. The pointer is good until materialRecords grows
// or shrinks.
TextureDialog::MaterialRecord* TextureDialog::getLink(BaseMaterial* material)
{
    for (MaterialRecord& r : materialRecords)
        if (r.material.GetLink(doc) == material)
            return &r;
    return nullptr;
}

// Lists the baked nodes of one material link. The host node is no image file, so size, path and
// state are set here after AddItem, with a fixed text as the path and found set to 1. Nodes
// without a host node are skipped.
void TextureDialog::addBakedEntries(BaseMaterial* material, const MatLink& link, Int32 used)
{
    for (const NodeLink& n : link.nodes)
    {
        if (!n.baked || n.hostNode == nullptr)
            continue;
        TextureInfo* e = AddItem(material, textures, n.hostNode, n.hostNode->GetName(), updatePass);
        e->setSize(n.bakeSize, 0);
        e->baked = 1;
        e->path = String(kBakedPath);
        e->realPath = e->path;
        e->found = 1;
        e->used = used;
    }
}

// Converts the material in a temporary root graph to learn which of its shaders get baked. False
// means that the check could not run now, and updateList then keeps the old stamp to try again.
// True without a graph lets the new stamp stand, so the material is not tried again until it
// changes.
bool TextureDialog::evaluateC4Dshader(BaseMaterial* material, Int32 used)
{
    doc = GetActiveDocument();
    // The engine item snapshot belongs to an export while one runs on the send thread.
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !sceneChecksMayRun(live, doc) || (sendThread != nullptr && !sendThread->isFree()))
        return false;
    live->checker.collectApiNodes(String("x"));
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiRootNodeGraph::create(kSideGraphVersion);
    if (root == nullptr)
        return true;
    MatManager side;
    side.makeScratch();
    side.setDocs(doc, doc);
    noteOwnRootGraph(root);
    // The live manager finds materials by the link id in their slot 1: it stays as it was.
    const Int64 liveId = readMatIDs(material, MATERIAL_ID_LINK);
    MatLink* link = side.createApiMaterialInRootGraphWithLink(root, material);
    side.convertC4dMaterialToZizuza(material, link);
    writeMatIDs(material, MATERIAL_ID_LINK, liveId);
    forgetOwnRootGraph(root);
    root->destroy();
    // The graph is already destroyed here. addBakedEntries needs just the host node, the baked
    // flag and the size kept in the links, and these have to be read before the links are reset.
    for (Int32 i = side.getLinkCount() - 1; i >= 0; --i)
    {
        MatLink* each = side.getMatLink(i);
        addBakedEntries(material, *each, used);
        each->resetLink();
    }
    side.reset();
    return true;
}

void TextureDialog::updateList()
{
    zizuzaLive* live = RVLLIVE;
    // A refresh is skipped during an export and while another one is running. updatePending stays
    // set in that case, so the timer tries again.
    if ((live != nullptr && live->getStatus() == RENDERSTATUS_EXPORTING) || updating)
        return;
    updating = 1;
    ++updatePass;
    doc = GetActiveDocument();
    updateMenu();
    findSkyTexture(doc);
    GeDynamicArray<BaseMaterial*> unused, unusedSecond;
    if (doc != nullptr)
        findUsedMaterials(doc, unused, unusedSecond, 0, 0);
    for (BaseMaterial* m = doc != nullptr ? doc->GetFirstMaterial() : nullptr; m != nullptr; m = m->GetNext())
    {
        MaterialRecord* record = getLink(m);
        if (record == nullptr)
        {
            materialRecords.emplace_back();
            record = &materialRecords.back();
            record->material.SetLink(m);
        }
        Int32 dirty = dirtyOf(m);
        // findUsedMaterials collects the unused materials, so one that is missing from that list
        // counts as used.
        const Int32 used = unused.Find(m) < 0 ? 1 : 0;
        GeDynamicArray<GeListNode*> shaders;
        collectAllShaders(shaders, m, 1);
        for (GeListNode* node : shaders)
        {
            auto* shader = static_cast<BaseList2D*>(node);
            if (isTextureShader(shader))
                AddItem(m, textures, shader, shader->GetName(), updatePass)->used = used;
        }
        // A material known to the live manager already has its baked nodes there. The others need
        // the conversion on the side, which runs just when their stamp has changed.
        if (const MatLink* live = matManager != nullptr ? matManager->findMatLink(m) : nullptr)
            addBakedEntries(m, *live, used);
        else if (record->dirtyStamp != dirty && !evaluateC4Dshader(m, used))
            dirty = record->dirtyStamp;  // looked at again by the next refresh
        record->dirtyStamp = dirty;
        record->pass = updatePass;
    }
    checkList();
    updating = 0;
    updatePending = 0;
}

// Takes the first sky object and stops there, even when it has no environment tag. The tag becomes
// the owner of the entries, which makes calcVRAM use the larger pixel sizes.
void TextureDialog::findSkyTexture(BaseDocument* d)
{
    std::vector<HierarchyData> objects;
    collectRealObjects(d, &objects, -1);
    for (const HierarchyData& rec : objects)
    {
        if (rec.object == nullptr || rec.object->GetType() != Osky)
            continue;
        BaseTag* tag = getTag(rec.object, ID_ZIZUZA_ENVIRONMENT_TAG);
        if (tag == nullptr)
            return;
        GeDynamicArray<GeListNode*> shaders;
        collectAllShaders(shaders, tag, 1);
        for (GeListNode* node : shaders)
            if (isTextureShader(static_cast<BaseList2D*>(node)))
                AddItem(tag, textures, static_cast<BaseList2D*>(node), static_cast<BaseList2D*>(node)->GetName(), updatePass)->used = 1;
        return;
    }
}

void TextureDialog::checkList()
{
    BaseDocument* active = GetActiveDocument();
    materialRecords.erase(std::remove_if(materialRecords.begin(), materialRecords.end(),
                                         [&](const MaterialRecord& r) { return r.material.GetLink(active) == nullptr || r.pass != updatePass; }),
                          materialRecords.end());
    root.pass = updatePass;
    // Empties the tree's list without deleting, as textures owns the entries. AddObj below expects
    // unlinked entries.
    root.children.FreeList(0);
    // Goes backwards, so removing an entry does not shift those still to be looked at.
    for (Int32 i = textures.GetCount() - 1; i >= 0; --i)
        if (textures[i]->link() == nullptr)
        {
            delete textures[i];
            textures.Remove(i);
        }
    for (TextureInfo* e : textures)
        root.children.AddObj(e);
    if (treeView != nullptr)
    {
        treeView->SetRoot(&root, &functable2, nullptr);
        treeView->Refresh();
    }
    // Image files count once per stored name, baked images always; only used ones are summed.
    std::vector<TextureInfo*> kept;
    for (TextureInfo* e : textures)
        if (e->baked || std::none_of(kept.begin(), kept.end(), [&](const TextureInfo* k) { return !k->baked && k->path == e->path; }))
            kept.push_back(e);
    int64_t total = 0;
    Int32 count = 0;
    for (const TextureInfo* e : kept)
        if (e->used)
        {
            total += std::max<int64_t>(e->vram, 0);
            ++count;
        }
    SetString(TEXDLG_VRAM, String("VRam Usage:") + MSS(uint64_t(total)) + String("   Used Texture Count:") + String::IntToString(count));
}

// Fills the preview column and leaves the shaders as they are. Baked entries have no file to
// rename.
void TextureDialog::ChangeTexPaths(const String& from, const String& to)
{
    for (TextureInfo* e : textures)
        if (!e->baked)
            e->newPath = changedTexturePath(e->path, from, to);
}

// Writes the previewed paths into the shaders. Entries without a new path are skipped.
void TextureDialog::ReplaceTexPaths()
{
    for (TextureInfo* e : textures)
    {
        BaseList2D* shader = e->baked ? nullptr : e->link();
        if (shader == nullptr || !e->newPath.Content())
            continue;
        BaseContainer* bc = shader->GetDataInstance();
        if (bc == nullptr)
            break;
        if (shader->GetType() == Xbitmap)
            bc->SetFilename(kBitmapFile, Filename(e->newPath));
        else
            bc->SetString(IMAGETEXTURE_FILE, e->newPath);
        // Changes the dirty count, so the next AddItem sees another stamp and reads the path, file
        // and size again.
        shader->SetDirty(DIRTYFLAGS_ALL);
        shader->Message(MSG_UPDATE);
    }
    EventAdd();
}

// Gives the right column's share in percent: weights of 70 and 30 give 30. Failure to read the
// weights and a sum of 0 both give 0, which callers treat as folded.
Int32 TextureDialog::getRightPanelWeight(Int32 group)
{
    BaseContainer weights;
    if (!GroupWeightsSave(group, weights))
        return 0;
    const Float w1 = weights.GetFloat(GROUPWEIGHTS_PERCENT_W_VAL), w2 = weights.GetFloat(GROUPWEIGHTS_PERCENT_W_VAL + 1);
    return w1 + w2 == 0.0 ? 0 : Int32(100.0 * w2 / (w1 + w2));
}

void TextureDialog::setRightPanelWeight(Int32 group, Int32 percent)
{
    BaseContainer weights;
    weights.SetInt32(GROUPWEIGHTS_PERCENT_W_CNT, 2);
    weights.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL, Float(100 - percent));
    weights.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL + 1, Float(percent));
    GroupWeightsLoad(group, weights);
    LayoutChanged(group);
    // Remembered so that updateTexGad changes the weights just when the panel really has to open
    // or fold.
    panelCollapsed = percent == 0 ? 1 : 0;
}

// Shows the entry's shader in the panel and unfolds or folds it by the entry's selection. With
// null, or with the properties switched off, it folds the panel and empties it if it shows
// something.
void TextureDialog::updateTexGad(TextureInfo* e)
{
    const Int32 weight = getRightPanelWeight(TEXDLG_LIST_GROUP);
    if (showAttribs && e != nullptr)
    {
        if (attributePanel != nullptr)
            attributePanel->SetObject(e->link());
        if (e->selected && panelCollapsed)
            setRightPanelWeight(TEXDLG_LIST_GROUP, panelWeight);
        else if (!e->selected && !panelCollapsed)
            setRightPanelWeight(TEXDLG_LIST_GROUP, 0);
        return;
    }
    if (weight != 0)
        setRightPanelWeight(TEXDLG_LIST_GROUP, 0);
    if (attributePanel != nullptr)
    {
        AtomArray shown;
        attributePanel->GetObjectList(shown);
        if (shown.GetCount() > 0)
            attributePanel->SetObject(nullptr);
    }
}

void TextureDialog::updateMenu()
{
    MenuInitString(TEXDLG_SHOW_IN_MANAGER, true, showInMngr != 0);
    MenuInitString(TEXDLG_SHOW_PROPERTIES, true, showAttribs != 0);
    MenuInitString(TEXDLG_REMOVE_UNUSED, true, false);
    MenuInitString(TEXDLG_AUTO_UPDATE, true, autoUpdate != 0);
}

void TextureDialog::Timer(const BaseContainer&)
{
    if (updatePending)
        updateList();
}

Bool TextureDialog::CoreMessage(Int32 id, const BaseContainer& msg)
{
    zizuzaLive* live = RVLLIVE;
    if (id == MSG_ZIZUZA_TEXTURE_SELECTED)
    {
        // The address is only compared with the listed entries, never followed first.
        void* address = msg.GetVoid(BFM_CORE_PAR1);
        TextureInfo* selected = nullptr;
        for (TextureInfo* e : textures)
            if (e == address)
                selected = e;
        if (selected != nullptr)
        {
            if (showInMngr)
            {
                // An owner can also be the sky's environment tag, which is no material and is not
                // made active.
                if (selected->owner != nullptr && selected->owner->IsInstanceOf(Mbase) && doc != nullptr)
                    doc->SetActiveMaterial(static_cast<BaseMaterial*>(selected->owner), SELECTION_NEW);
                FindInManager(selected->link());
                EventAdd();
            }
            updateTexGad(selected);
        }
    }
    else if (id == kDocumentRecalculated && (live == nullptr || live->getStatus() != RENDERSTATUS_EXPORTING))
    {
        // Removes entries of deleted shaders at once, with or without auto update. The full scan
        // is left to Timer, so many changes within one interval lead to one scan.
        checkList();
        if (autoUpdate)
            updatePending = 1;
    }
    return GeDialog::CoreMessage(id, msg);
}

Int32 TextureDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (msg.GetId() == BFM_WEIGHTS_CHANGED)
    {
        // Keeps the width that the user has dragged the panel to. Folding gives 0 and leaves the
        // last open width in place.
        const Int32 weight = getRightPanelWeight(TEXDLG_LIST_GROUP);
        if (weight > 0)
            panelWeight = weight;
    }
    return GeDialog::Message(msg, result);
}

Bool TextureDialog::Command(Int32 id, const BaseContainer&)
{
    switch (id)
    {
    case TEXDLG_UPDATE: updateList(); break;
    case TEXDLG_REMOVE_UNUSED: removeUnusedMaterials(); break;
    case TEXDLG_REPLACE:
        ReplaceTexPaths();
        updateList();
        break;
    case TEXDLG_FROM:
    case TEXDLG_TO:
    {
        String from, to;
        GetString(TEXDLG_FROM, from);
        GetString(TEXDLG_TO, to);
        ChangeTexPaths(from, to);
        // updateList does not touch the new paths of listed entries, so the preview made just
        // before survives the refresh and is redrawn.
        updateList();
        break;
    }
    case TEXDLG_SHOW_IN_MANAGER:
        showInMngr = !showInMngr;
        updateMenu();
        break;
    case TEXDLG_SHOW_PROPERTIES:
        showAttribs = !showAttribs;
        updateMenu();
        if (!showAttribs)
        {
            setRightPanelWeight(TEXDLG_LIST_GROUP, 0);
            if (attributePanel != nullptr)
                attributePanel->SetObject(nullptr);
        }
        LayoutChanged(TEXDLG_ALL);
        break;
    case TEXDLG_AUTO_UPDATE:
        autoUpdate = !autoUpdate;
        updateMenu();
        break;
    default: break;
    }
    return true;
}

Bool TextureDialog::AskClose()
{
    SpecialEventAdd(MSG_ZIZUZA_TEXTURE_MANAGER_CLOSED, 0, 0);
    // False lets the window close. The message posted above tells the receiver about it
    // afterwards.
    return false;
}

void TextureDialog::DestroyWindow()
{
    // Unlinks the entries, then deletes them, and then takes the root away from the tree. Both
    // gadget pointers are cleared because the gadgets go with the window.
    root.children.FreeList(0);
    deleteTextureList(textures);
    materialRecords.clear();
    if (treeView != nullptr)
        treeView->SetRoot(nullptr, &functable2, nullptr);
    treeView = nullptr;
    attributePanel = nullptr;
}
