// A material manager: the link records of the host materials it converted and the engine nodes
// they hold. Its parts do the work, each in a file of its name: the node makers (TextureMakers),
// the projections and texture pins (TextureTransforms), the shader trees (ShaderTreeConversion),
// the bakes of host shaders (ShaderBaking), the material nodes (MaterialNodes), the host's own
// materials (HostMaterials) and the change scan (MaterialUpdates). The manager keeps the calls
// it offered and hands each to the part that makes it. Three managers live as long as the
// plug-in: the scene's (matManager), the previews' (prevMatMgr) and the light materials'
// (lightMatManager).
//
// A manager is used by one thread at a time: reset and the document setting take its lock; the
// conversions run on the thread that drives the export, under the lock of their caller.
#pragma once

#include <atomic>
#include <unordered_map>

#include "HostMaterials.h"
#include "MatLink.h"
#include "MaterialNodes.h"
#include "MaterialUpdates.h"
#include "ShaderBaking.h"
#include "ShaderTreeConversion.h"
#include "TextureMakers.h"
#include "TextureTransforms.h"
#include "core/ApiChecker.h"
#include "api/zizuza.h"
#include "c4d.h"

class Material;

class MatManager
{
public:
    MatManager();
    ~MatManager();
    MatManager(const MatManager&) = delete;
    MatManager& operator=(const MatManager&) = delete;

    // Forgets every link (their engine nodes stay in the engine) and, unless the manager is a
    // scratch one, deletes the folder of temporary baked textures below the host's folder 8.
    void reset();
    // A scratch manager (a conversion made only to look at its links) leaves the folder of
    // temporary baked textures to the live manager, whose images lie there too.
    void makeScratch() { scratch = true; }
    void clearAllApiNodes() {}

    // The live and render documents; the colour profile is the live document's.
    void setDocs(BaseDocument* live, BaseDocument* render);
    BaseDocument* getDocument() const { return doc; }
    // The document the live-document link resolves to; null without one.
    BaseDocument* getActDoc() const;

    // Links, in creation order. Pointers stay valid until the list changes.
    Int32 getLinkCount() const { return Int32(links.GetCount()); }
    MatLink* getMatLink(Int32 index);
    bool matLinkIsValid(const MatLink* link) const;
    // Appends a copy of the record; it owns the host link from now on.
    MatLink* addLink(const MatLink& link);

    // Lookups: the first hit, through the host link first and slot 1 of the block second.
    Zizuza::ApiNode* getZizuza(BaseMaterial* material);
    MatLink* getLink(BaseList2D* node);
    Int32 getIndex(BaseMaterial* material);
    // getIndex for many lookups over links that do not change meanwhile: both search orders
    // are tabled once, each lookup then probes two tables instead of scanning every link.
    class IndexLookup
    {
    public:
        explicit IndexLookup(MatManager& manager);
        Int32 indexOf(BaseMaterial* material) const;

    private:
        std::unordered_map<const BaseList2D*, Int32> byMaterial;
        std::unordered_map<Int64, Int32> byId;
    };
    // By the raw material pointer the link was made with.
    MatLink* findMatLink(BaseMaterial* material);
    MatLink* getLinkByApiNode(const KeptNode& node);
    MatLink* getLinkBySearchNodes(BaseList2D* hostNode);
    BaseMaterial* getMatByName(const String& name);
    void writeZizuzaLINKID(BaseMaterial* material, Int32 id);

    // The engine node for (host node, index, type) of the link: the previous conversion's node
    // taken over, else a new node in the link's graph, recorded either way. The label documents
    // the call and is not applied.
    Zizuza::ApiNode* createApiNode(MatLink* link, BaseList2D* hostNode, const String& label, Int32 index, Zizuza::NodeType type);
    Zizuza::ApiNode* createApiNode(MatLink* link, BaseList2D* hostNode, const String& label, Zizuza::NodeType type)
    {
        return createApiNode(link, hostNode, label, 0, type);
    }

    // The manager's calls, each handed to the part that makes it.
    // Node makers (TextureMakers).
    Zizuza::ApiNode* makeFloatTexture(MatLink* link, const String& label, Int32 index, Float value)
    {
        return makers.makeFloatTexture(link, label, index, value);
    }
    Zizuza::ApiNode* makeRGBSpectrumTexture(MatLink* link, const String& label, Int32 index, Vector64 colour)
    {
        return makers.makeRGBSpectrumTexture(link, label, index, colour);
    }
    Zizuza::ApiNode* makeImageTexture(MatLink* link, BaseMaterial* material, const String& label, Int32 shaderId, Int32 option)
    {
        return makers.makeImageTexture(link, material, label, shaderId, option);
    }
    void makeFloatInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value) { makers.makeFloatInternal(node, pin, value); }
    Zizuza::ApiNode* makeFloatTexInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value)
    {
        return makers.makeFloatTexInternal(node, pin, value);
    }
    Zizuza::ApiNode* makeRGBInternal(MatLink* link, Zizuza::PinId pin, Int32 index, const Vector64& colour)
    {
        return makers.makeRGBInternal(link, pin, index, colour);
    }
    Zizuza::ApiNode* makeRGBInternal(MatLink* link, Zizuza::PinId pin, Vector64 colour) { return makers.makeRGBInternal(link, pin, colour); }
    Zizuza::ApiNode* mixTextureAndColor(MatLink* link, const String& label, Int32 index, Zizuza::ApiNode* texture, Float mix, Vector64 colour)
    {
        return makers.mixTextureAndColor(link, label, index, texture, mix, colour);
    }
    Zizuza::ApiNode* makeC4DdiffuseNode(Material* material, MatLink* link) { return makers.makeC4DdiffuseNode(material, link); }

    // Shader trees (ShaderTreeConversion).
    Zizuza::ApiNode* convertZizuzaNodes(Zizuza::ApiNode* node, Zizuza::PinId pin, BaseList2D* shader, MatLink* link)
    {
        return shaderTrees.convertZizuzaNodes(node, pin, shader, link);
    }

    // Material nodes (MaterialNodes).
    static Zizuza::NodeType neededZizuzaType(BaseMaterial* material) { return MaterialNodes::neededZizuzaType(material); }
    Zizuza::ApiNode* makeApiMaterial(Zizuza::ApiNodeGraph* graph, BaseMaterial* material, Zizuza::NodeType& type)
    {
        return materialNodes.makeApiMaterial(graph, material, type);
    }
    MatLink* createApiMaterialWithLink(BaseMaterial* material) { return materialNodes.createApiMaterialWithLink(material); }
    MatLink* createApiMaterialInRootGraphWithLink(Zizuza::ApiRootNodeGraph* root, BaseMaterial* material)
    {
        return materialNodes.createApiMaterialInRootGraphWithLink(root, material);
    }
    static Int32 GetHDirtyBits(BaseMaterial* material) { return MaterialNodes::GetHDirtyBits(material); }
    void convertC4dMaterialToZizuza(BaseMaterial* material, MatLink* link) { materialNodes.convertC4dMaterialToZizuza(material, link); }
    bool changeMaterialType(BaseMaterial* material, MatLink* link) { return materialNodes.changeMaterialType(material, link); }
    Zizuza::ApiNode* mixTextureAndColor2(BaseList2D* material, MatLink* link, String label, Int32 colourId, Int32 mixId, Zizuza::ApiNode* texture)
    {
        return materialNodes.mixTextureAndColor2(material, link, label, colourId, mixId, texture);
    }
    Zizuza::ApiNode* mixTextureAndFloat(MatLink* link, String label, Int32 valueId, Zizuza::ApiNode* texture, Float mix, Float value)
    {
        return materialNodes.mixTextureAndFloat(link, label, valueId, texture, mix, value);
    }

    // The change scan, the queue and the previews (MaterialUpdates).
    bool checkAndUpdate(ApiChecker* checker, Int32 unused) { return updates.checkAndUpdate(checker, unused); }
    bool addNewMaterial(BaseMaterial* material, BaseDocument* document) { return updates.addNewMaterial(material, document); }
    bool createApiMaterialForPreview(ApiChecker* checker, BaseMaterial* material, BaseBitmap* bitmap, Int32 kind, Int32 samples,
                                     COLORSPACETRANSFORMATION transform)
    {
        return updates.createApiMaterialForPreview(checker, material, bitmap, kind, samples, transform);
    }
    bool correctMaterialPointers() { return updates.correctMaterialPointers(); }
    Int32 countSceneMaterials() const { return updates.countSceneMaterials(); }
    static bool c4dmatIsValid(BaseDocument* document, BaseMaterial* material) { return MaterialUpdates::c4dmatIsValid(document, material); }
    void recursiveAddMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark)
    {
        updates.recursiveAddMaterials(material, list, mark);
    }

    // Projections, transforms and texture pins (TextureTransforms).
    static Zizuza::NodeType getProjectionType(Int32 type) { return TextureTransforms::getProjectionType(type); }
    void makeTEXPROJECTION(Zizuza::ApiNode* node, BaseList2D* projection, MatLink* link, Zizuza::NodeType type, Zizuza::Vec3<float> value)
    {
        transforms.makeTEXPROJECTION(node, projection, link, type, value);
    }
    void setTransformValues(BaseList2D* shader, BaseList2D* object, Zizuza::ApiNode* node, Zizuza::NodeType type, Int32 rotationX, Int32 rotationY,
                            Int32 rotationZ, Int32 uniformScale, Int32 scaleX, Int32 scaleY, Int32 scaleZ, Int32 translationX, Int32 translationY,
                            Int32 translationZ)
    {
        transforms.setTransformValues(shader, object, node, type, rotationX, rotationY, rotationZ, uniformScale, scaleX, scaleY, scaleZ, translationX,
                                      translationY, translationZ);
    }
    void applyCameraMapping(BaseList2D* shader, BaseList2D* camera, Zizuza::ApiNode* node, Zizuza::NodeType type, Int32 rotationX, Int32 rotationY,
                            Int32 rotationZ, Int32 scaleX, Int32 scaleY, Int32 scaleZ, Int32 translationX, Int32 translationY, Int32 translationZ)
    {
        transforms.applyCameraMapping(shader, camera, node, type, rotationX, rotationY, rotationZ, scaleX, scaleY, scaleZ, translationX, translationY,
                                      translationZ);
    }
    Zizuza::ApiNode* setTexturePIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 linkId, BaseList2D* host, MatLink* link)
    {
        return transforms.setTexturePIN(node, pin, linkId, host, link);
    }
    void setTexOrFloatPIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 valueId, Int32 linkId, BaseList2D* host, MatLink* link)
    {
        transforms.setTexOrFloatPIN(node, pin, valueId, linkId, host, link);
    }

    // Bakes of host shaders (ShaderBaking).
    Zizuza::ApiNode* convertC4DShaderToImage(MatLink* link, BaseList2D* shader) { return baking.convertC4DShaderToImage(link, shader); }
    Zizuza::ApiNode* XBitmapToImageTexture(MatLink* link, BaseList2D* shader, Int32 animated)
    {
        return baking.XBitmapToImageTexture(link, shader, animated);
    }
    Zizuza::ApiNode* makeTextureFromXBitmap(BaseDocument* document, MatLink* link, BaseList2D* shader, Int32 alphaImage, Zizuza::ApiNode* node)
    {
        return baking.makeTextureFromXBitmap(document, link, shader, alphaImage, node);
    }
    Int32 RenderShader(BaseMaterial* material, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                       COLORSPACETRANSFORMATION transform)
    {
        return baking.RenderShader(material, shader, bytes, floats, width, height, range, transform);
    }
    Int32 RenderShaderMultiCore(BaseMaterial* material, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                                COLORSPACETRANSFORMATION transform)
    {
        return baking.RenderShaderMultiCore(material, shader, bytes, floats, width, height, range, transform);
    }
    Int32 RenderChannel(BaseMaterial* material, BaseDocument* document, Int32 channel, UChar* bytes, Float32* floats, Int32 width, Int32 height,
                        Float range, COLORSPACETRANSFORMATION transform)
    {
        return baking.RenderChannel(material, document, channel, bytes, floats, width, height, range, transform);
    }
    Int32 bakeSize() const { return baking.bakeSize(); }

    // The parts; each keeps a reference to this manager.
    TextureMakers makers {*this};
    TextureTransforms transforms {*this};
    ShaderTreeConversion shaderTrees {*this};
    ShaderBaking baking {*this};
    MaterialNodes materialNodes {*this};
    HostMaterials hostMaterials {*this};
    MaterialUpdates updates {*this};

    AutoLock lock;
    Int32 currentOs = 0;
    Int32 colourProfile = 0;
    BaseDocument* doc = nullptr;
    BaseDocument* renderDoc = nullptr;
    AutoAlloc<BaseLink> liveDoc;
    Int32 previewMode = 0;
    Int32 busy = 0;
    bool scratch = false;
    GeDynamicArray<MatLink> links;
    // 0: conversions never take previous nodes over.
    Int32 reuseNodes = 1;
    Int32 keepUnused = 0;
    String debugName;
    Int32 checkCount = 0;
    // The engine's default material (a diffuse of 0.8 grey in the root graph), made by the
    // live controller at the start of every export.
    Zizuza::ApiNode* defaultMaterial = nullptr;
    // Set by the material conversion while it converts a displacement input, and while bitmap
    // shaders must become alpha images.
    Int32 displacementInput = 0;
    Int32 forceAlpha = 0;
    // The texture the host paints on; its bitmap shaders are copied from the host's bitmap.
    PaintTexture* paintTexture = nullptr;

    // The colour transformation of the material being converted (a COLORSPACETRANSFORMATION).
    Int32 colourTransform = 0;
    Float lastFrame = 0.0;
    GeDynamicArray<BaseMaterial*> queuedMaterials;
    GeDynamicArray<BaseDocument*> queuedDocuments;
    // Materials no object uses, filled by the export of a final render.
    GeDynamicArray<BaseMaterial*> unusedMaterials;

};

// The bake size the material being converted asks for (2 to its parameter 502); 0 or 1 leave
// the render setting in force.
extern std::atomic<Int32> matShdTexSize;
// Sets matShdTexSize from the material, as a material conversion starts.
void takeMaterialBakeSize(BaseList2D* material);
// Bakes are square and never larger than this a side (a float bake of it holds 256 MiB).
constexpr Int32 kMaxBakeExponent = 12;
constexpr Int32 kMaxBakeSize = 1 << kMaxBakeExponent;

extern MatManager* matManager;
extern MatManager* prevMatMgr;
extern MatManager* lightMatManager;
