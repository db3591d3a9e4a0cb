// The texture manager: a non-modal dialog listing every image texture the scene uses (the
// materials' bitmap and image texture shaders, the shaders the material conversion bakes into
// images, and the sky environment's textures) with the resolved file, whether it exists, its
// size and bit depth, an estimate of its GPU memory, whether its material is used and which
// material it belongs to. Paths can be rewritten by a find and replace, unused materials
// deleted. Main thread only; the live controller owns the single dialog (textureDlg).
#pragma once

#include <cstdint>
#include <vector>

#include "c4d.h"

class ListHeader2;
class MatLink;
class TreeViewCustomGui;
class DescriptionCustomGui;

// An element of the plug-in's small doubly linked lists.
class ListObj2
{
public:
    virtual ~ListObj2();
    ListObj2* GetNext() const { return next; }
    ListObj2* GetPrev() const { return prev; }
    ListHeader2* GetUp() const { return up; }
    Bool RemObj(ListHeader2* header, Int32 del);

    ListObj2* next = nullptr;
    ListObj2* prev = nullptr;
    ListHeader2* up = nullptr;
};

class ListHeader2
{
public:
    ~ListHeader2() { FreeList(0); }
    // Appends obj (whose next must be empty).
    Bool AddObj(ListObj2* obj);
    // Unlinks obj; with del it is destroyed. False for no obj.
    Bool RemObj(ListObj2* obj, Int32 del);
    Bool FreeList(Int32 del);
    ListObj2* GetFirst() const { return first; }

    ListObj2* first = nullptr;
    ListObj2* last = nullptr;
};

// One listed texture.
class TextureInfo : public ListObj2
{
public:
    BaseList2D* link() const;
    void setLink(BaseList2D* node) { shaderLink.SetLink(node); }
    // Stores the size (width, height, bit depth) and image kind, then the memory estimate.
    void setSize(const Vector64& s, Int32 kind);
    // Bytes per pixel from the bit depth (at least 4); a sky texture takes 8 (or 12 above 4), a
    // material's 8 above 4; a float-kind image (1) a quarter of that.
    void calcVRAM();
    // "1024*512*32", with "[F]" for a float-kind image.
    String sizeStr() const;

    ListHeader2 children;
    Vector64 size;
    String name, path, newPath, realPath;
    BaseList2D* owner = nullptr;
    Int32 baked = 0, found = 0, selected = 0, opened = 0, used = 0, dirtyStamp = 0, pass = 0;
    // 64-bit: images beyond 2 GiB do not overflow.
    int64_t vram = 0;
    Int32 imageKind = 0;
    BaseLink shaderLink;
};

using TextureList = GeDynamicArray<TextureInfo*>;

// The entry whose shader resolves, in the active document, to shader; -1 otherwise. Entries
// whose shader is gone are passed over.
Int32 findTexItem(const TextureList& textures, BaseList2D* shader);
// The entry of shader, made when missing; a changed shader's file, existence and size are read
// again.
TextureInfo* AddItem(BaseList2D* owner, TextureList& textures, BaseList2D* shader, const String& name, Int32 pass);
void deleteTextureList(TextureList& textures);
// The replacement of from by to in the first occurrence within path; empty when from is empty
// or not found.
String changedTexturePath(const String& path, const String& from, const String& to);

class TextureDialog : public GeDialog
{
public:
    TextureDialog();
    ~TextureDialog() override;
    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Bool AskClose() override;
    void Timer(const BaseContainer& msg) override;
    void DestroyWindow() override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    void SetDoc(BaseDocument* d) { doc = d; }
    void updateList();
    void checkList();
    void findSkyTexture(BaseDocument* d);
    void ChangeTexPaths(const String& from, const String& to);
    void ReplaceTexPaths();
    void updateTexGad(TextureInfo* entry);
    Int32 getRightPanelWeight(Int32 group);
    void setRightPanelWeight(Int32 group, Int32 percent);
    void updateMenu();

    const TextureList& entries() const { return textures; }
    TextureInfo& rootEntry() { return root; }
    Int32 sidePanelWeight() const { return panelWeight; }

private:
    struct MaterialRecord
    {
        BaseLink material;
        Int32 dirtyStamp = -1;
        Int32 pass = 0;
    };
    MaterialRecord* getLink(BaseMaterial* material);
    // Entries for the baked shaders of the material's link.
    void addBakedEntries(BaseMaterial* material, const MatLink& link, Int32 used);
    // A material the live material manager does not know is converted on the side, in a root
    // graph of its own, to find its baked shaders; the engine keeps nothing of it. False, and
    // nothing done, while an export runs.
    bool evaluateC4Dshader(BaseMaterial* material, Int32 used);

    DescriptionCustomGui* attributePanel = nullptr;
    BaseDocument* doc = nullptr;
    TreeViewCustomGui* treeView = nullptr;
    Int32 updating = 0;
    Int32 panelCollapsed = 0;
    Int32 updatePending = 0;
    TextureInfo root;
    TextureList textures;
    Int32 updatePass = 0;
    Int32 panelWeight = 30;
    BaseBitmap* okIcon = nullptr;
    BaseBitmap* missingIcon = nullptr;
    std::vector<MaterialRecord> materialRecords;
};

// The menu switches, shared by every dialog until the plug-in unloads.
extern Int32 showInMngr, showAttribs, autoUpdate;

enum : Int32 {
    TEXDLG_ALL = 12136,
    TEXDLG_LIST_GROUP = 12137,
    TEXDLG_TREE = 12352,
    TEXDLG_PANEL = 12143,
    TEXDLG_REPLACE_BAR = 12138,
    TEXDLG_UPDATE = 12129,
    TEXDLG_REMOVE_UNUSED = 12130,
    TEXDLG_REPLACE = 12132,
    TEXDLG_FROM = 12133,
    TEXDLG_TO = 12134,
    TEXDLG_VRAM = 12146,
    TEXDLG_SHOW_IN_MANAGER = 12149,
    TEXDLG_SHOW_PROPERTIES = 12150,
    TEXDLG_AUTO_UPDATE = 12151,
};
