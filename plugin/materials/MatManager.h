// A material manager: the link records of the host materials it converted, the engine node
// makers every conversion uses, the conversion of shader trees (the plug-in's shaders and the
// host's own) into engine texture, emission, medium, projection and transform nodes, and the
// baking of host shaders into engine images. Three live as long as the plug-in: the scene's
// (matManager), the previews' (prevMatMgr) and the light materials' (lightMatManager).
//
// A manager is used by one thread at a time: reset and the document setting take its lock; the
// conversions run on the thread that drives the export, under the lock of their caller.
#pragma once

#include <atomic>
#include <unordered_map>
#include <vector>

#include "MatLink.h"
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

    // Node makers: free nodes recorded in the link, or nodes owned by an engine pin.
    Zizuza::ApiNode* makeFloatTexture(MatLink* link, const String& label, Int32 index, Float value);
    Zizuza::ApiNode* makeRGBSpectrumTexture(MatLink* link, const String& label, Int32 index, Vector64 colour);
    // An image texture of the host bitmap shader linked at the material's parameter.
    Zizuza::ApiNode* makeImageTexture(MatLink* link, BaseMaterial* material, const String& label, Int32 shaderId, Int32 option);
    void makeFloatInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value);
    Zizuza::ApiNode* makeFloatTexInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value);
    // On the link's material node; with an index the node is recorded and kept.
    Zizuza::ApiNode* makeRGBInternal(MatLink* link, Zizuza::PinId pin, Int32 index, const Vector64& colour);
    Zizuza::ApiNode* makeRGBInternal(MatLink* link, Zizuza::PinId pin, Vector64 colour);
    // The texture itself for a mix of exactly 1, else a mix of the colour and the texture.
    Zizuza::ApiNode* mixTextureAndColor(MatLink* link, const String& label, Int32 index, Zizuza::ApiNode* texture, Float mix, Vector64 colour);
    // The colour channel of a host standard material.
    Zizuza::ApiNode* makeC4DdiffuseNode(Material* material, MatLink* link);

    // The engine node of the shader tree below shader, or null. With a node, the types that can
    // are made inside its pin. A shader met again on its own conversion path is left out.
    Zizuza::ApiNode* convertZizuzaNodes(Zizuza::ApiNode* node, Zizuza::PinId pin, BaseList2D* shader, MatLink* link);

    // Engine material nodes of host materials.
    static Zizuza::NodeType neededZizuzaType(BaseMaterial* material);
    // A node of the needed type in the graph (null: the project's root graph); the material's
    // name becomes the node's and the given graph's.
    Zizuza::ApiNode* makeApiMaterial(Zizuza::ApiNodeGraph* graph, BaseMaterial* material, Zizuza::NodeType& type);
    // A node in a material graph of its own (a mix material's lies in the root graph), recorded
    // in a new link; null for a null material.
    MatLink* createApiMaterialWithLink(BaseMaterial* material);
    MatLink* createApiMaterialInRootGraphWithLink(Zizuza::ApiRootNodeGraph* root, BaseMaterial* material);
    // The host dirty count plus the hierarchical one, all flags.
    static Int32 GetHDirtyBits(BaseMaterial* material);
    void convertC4dMaterialToZizuza(BaseMaterial* material, MatLink* link);
    // A node of the now needed type takes the old one's place in the meshes; true when a mesh
    // input was re-pointed.
    bool changeMaterialType(BaseMaterial* material, MatLink* link);
    // The texture, or a mix of the material's colour and the texture by the material's mix.
    Zizuza::ApiNode* mixTextureAndColor2(BaseList2D* material, MatLink* link, String label, Int32 colourId, Int32 mixId, Zizuza::ApiNode* texture);
    Zizuza::ApiNode* mixTextureAndFloat(MatLink* link, String label, Int32 valueId, Zizuza::ApiNode* texture, Float mix, Float value);

    // The change scan: new materials get links, changed ones are converted again, links of
    // deleted ones go. True when a material was converted again.
    bool checkAndUpdate(ApiChecker* checker, Int32 unused);
    // Queues the material and the materials it mixes for the next scan; false when it is queued
    // or linked already.
    bool addNewMaterial(BaseMaterial* material, BaseDocument* document);
    // The material (after the materials it mixes) in a root graph of its own, rendered into
    // the bitmap as a sphere (kind 0) or plane (1). True only when the engine rendered it.
    bool createApiMaterialForPreview(ApiChecker* checker, BaseMaterial* material, BaseBitmap* bitmap, Int32 kind, Int32 samples,
                                     COLORSPACETRANSFORMATION transform);
    // Marks every material of the active document as the source of its copies; false without
    // an active document.
    bool correctMaterialPointers();
    Int32 countSceneMaterials() const;
    static bool c4dmatIsValid(BaseDocument* document, BaseMaterial* material);
    // The material's mixed materials first (depth first), then the material; each once. A mix
    // naming itself adds nothing; one that reaches itself through others stops there.
    void recursiveAddMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark);

    // Pin helpers.
    static Zizuza::NodeType getProjectionType(Int32 type);
    void makeTEXPROJECTION(Zizuza::ApiNode* node, BaseList2D* projection, MatLink* link, Zizuza::NodeType type, Zizuza::Vec3<float> value);
    void setTransformValues(BaseList2D* shader, BaseList2D* object, Zizuza::ApiNode* node, Zizuza::NodeType type, Int32 rotationX, Int32 rotationY,
                            Int32 rotationZ, Int32 uniformScale, Int32 scaleX, Int32 scaleY, Int32 scaleZ, Int32 translationX, Int32 translationY,
                            Int32 translationZ);
    void applyCameraMapping(BaseList2D* shader, BaseList2D* camera, Zizuza::ApiNode* node, Zizuza::NodeType type, Int32 rotationX, Int32 rotationY,
                            Int32 rotationZ, Int32 scaleX, Int32 scaleY, Int32 scaleZ, Int32 translationX, Int32 translationY, Int32 translationZ);
    Zizuza::ApiNode* setTexturePIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 linkId, BaseList2D* host, MatLink* link);
    void setTexOrFloatPIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 valueId, Int32 linkId, BaseList2D* host, MatLink* link);

    // Baking host shaders into engine images.
    Zizuza::ApiNode* convertC4DShaderToImage(MatLink* link, BaseList2D* shader);
    Zizuza::ApiNode* XBitmapToImageTexture(MatLink* link, BaseList2D* shader, Int32 animated);
    Zizuza::ApiNode* makeTextureFromXBitmap(BaseDocument* document, MatLink* link, BaseList2D* shader, Int32 alphaImage, Zizuza::ApiNode* node);
    // Exactly one of bytes and floats is written: bytes when given. 1 on success, else 0.
    Int32 RenderShader(BaseMaterial* material, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                       COLORSPACETRANSFORMATION transform);
    Int32 RenderShaderMultiCore(BaseMaterial* material, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                                COLORSPACETRANSFORMATION transform);
    Int32 RenderChannel(BaseMaterial* material, BaseDocument* document, Int32 channel, UChar* bytes, Float32* floats, Int32 width, Int32 height,
                        Float range, COLORSPACETRANSFORMATION transform);
    // The edge length of the next bake.
    Int32 bakeSize() const;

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

private:
    friend class ConversionPath;
    void convertMixMaterial(BaseMaterial* material, MatLink* link);
    void convertMainMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type);
    void convertStandardMaterial(Material* material, MatLink* link, Zizuza::NodeType type);
    void convertStandardReflection(Material* material, MatLink* link, Zizuza::NodeType type);
    void convertVrayMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type);
    void convertHairMaterial(BaseMaterial* material, MatLink* link);
    void connectMaterialInput(Zizuza::ApiNode* node, Zizuza::PinId pin, BaseMaterial* component);
    Vector64 transformed(const Vector64& colour) const;
    void collectMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark, std::vector<const BaseMaterial*>& visiting);
    // The shaders whose conversion is running, outermost first.
    std::vector<const BaseList2D*> conversionPath_;
};

// The bake size the material being converted asks for (2 to its parameter 502); 0 or 1 leave
// the render setting in force.
extern std::atomic<Int32> matShdTexSize;
// Sets matShdTexSize from the material, as a material conversion starts.
void takeMaterialBakeSize(BaseList2D* material);
// Bakes are square and never larger than this a side (a float bake of it holds 256 MiB).
constexpr Int32 kMaxBakeExponent = 12;
constexpr Int32 kMaxBakeSize = 1 << kMaxBakeExponent;

// The level of detail of a displacement baked at the size: how often it halves while above 1.
Int32 displacementLevelOfDetail(Int32 size);

extern MatManager* matManager;
extern MatManager* prevMatMgr;
extern MatManager* lightMatManager;
