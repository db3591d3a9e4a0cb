// Builds documents for tests and the driver: objects with matrices and tags, materials and
// plug-in nodes as plain containers, and the named scenes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "c4d.h"

// A tag to put on the object made last.
struct TagSpec
{
    Int32 type = Ttexture;
    std::string material;  // texture tags: the material's name
    Int32 projection = TEXTURETAG_PROJECTION_UVW;
    BaseContainer data;
};

TagSpec texture(const std::string& material, Int32 projection = TEXTURETAG_PROJECTION_UVW);
TagSpec tagOf(Int32 type, const BaseContainer& data = BaseContainer());

class SceneBuilder
{
public:
    // A new document, or one to add to.
    explicit SceneBuilder(BaseDocument* doc = nullptr);
    BaseDocument* document() const { return doc_; }
    // The caller takes the document.
    BaseDocument* release();
    ~SceneBuilder();

    // Objects go after the previous one on the current level; begin() makes the last object
    // the parent of what follows until end().
    SceneBuilder& null(const std::string& name);
    SceneBuilder& polygon(const std::string& name, const std::vector<Vector64>& points, const std::vector<CPolygon>& polygons);
    // An axis-aligned box of polygons, facing out (or in, for a room seen from inside).
    SceneBuilder& box(const std::string& name, const Vector64& size, bool facingIn = false);
    SceneBuilder& camera(const std::string& name);
    SceneBuilder& light(const std::string& name, Int32 lightType);
    // Any object type, its container filled with data.
    SceneBuilder& object(Int32 type, const std::string& name, const BaseContainer& data = BaseContainer());
    SceneBuilder& begin();
    SceneBuilder& end();
    SceneBuilder& at(const Vector64& position);
    SceneBuilder& rotated(const Vector64& hpb);
    SceneBuilder& tag(const TagSpec& spec);
    SceneBuilder& spline(const std::string& name, const std::vector<Vector64>& points, bool closed = false);
    SceneBuilder& sky(const std::string& name);

    // Animation of the last object (HostAnimation.h): a path of (frame, position) keys, linear
    // between them and held before the first and after the last; one parameter; a deformer.
    SceneBuilder& animate(const std::vector<std::pair<Float, Vector64>>& path);
    SceneBuilder& animateParameter(Int32 id, std::function<GeData(Float seconds)> value);
    SceneBuilder& deform(std::function<Vector64(const Vector64& p, Float seconds)> point);

    // MoGraph: a cloner (with its MoGraph data tag) of count clones step apart, cloning the
    // objects put below it with begin() / end(); a plain effector; the list (in/exclude data)
    // at id of the named object, holding the named objects in order.
    SceneBuilder& cloner(const std::string& name, Int32 count, const Vector64& step, Int32 type = Omgcloner);
    SceneBuilder& effector(const std::string& name, const Vector64& position, const Vector64& scale = Vector64(1.0),
                           std::optional<Vector64> color = std::nullopt);
    SceneBuilder& linkList(const std::string& target, Int32 id, const std::vector<std::string>& names);

    // Hair: count straight guides of segments segments and length length, rooted one unit apart
    // along x (root UV (i / count, 0.5)); a hair material of root and tip thickness that the
    // last object's hair tag links.
    SceneBuilder& hair(const std::string& name, Int32 count, Int32 segments, Float length);
    SceneBuilder& hairMaterial(const std::string& name, Float root, Float tip);

    // Particles: the host's emitter with its particle tag; the other firms' emitter and fluid
    // container with their data.
    SceneBuilder& emitter(const std::string& name, Int32 count, const Vector64& spacing, const Vector64& velocity);
    SceneBuilder& xpEmitter(const std::string& name, const std::vector<XPEmitterObject::HostParticle>& particles);
    SceneBuilder& fluid(const std::string& name, Int32 nx, Int32 ny, Int32 nz, Float cell,
                        const std::map<std::string, std::vector<Float32>>& channels);

    SceneBuilder& material(const std::string& name, Int32 type = Mmaterial, const BaseContainer& data = BaseContainer());
    // Shader trees: a shader below the current holder (the last material, or the shader
    // opened with beginShader), linked there at linkId.
    SceneBuilder& shader(Int32 linkId, Int32 type, const BaseContainer& data = BaseContainer());
    SceneBuilder& beginShader();
    SceneBuilder& endShader();
    BaseShader* lastShader() const { return lastShader_; }
    // The view looks through the named camera.
    SceneBuilder& sceneCamera(const std::string& name);
    SceneBuilder& renderSize(Int32 width, Int32 height);

    // What the builder made by that name, else the first node of the document by that name.
    BaseObject* objectNamed(const std::string& name) const;
    BaseMaterial* materialNamed(const std::string& name) const;
    // The object made last, null once it is gone (a test may free it).
    BaseObject* last() const { return static_cast<BaseObject*>(last_.ForceGetLink()); }

private:
    SceneBuilder& place(BaseObject* op, const std::string& name);

    BaseDocument* doc_;
    bool own_;
    BaseLink last_;
    BaseMaterial* lastMaterial_ = nullptr;
    BaseShader* lastShader_ = nullptr;
    std::vector<BaseShader*> shaderHolders_;
    std::vector<BaseObject*> parents_;
    std::map<std::string, BaseObject*> objects_;
    std::map<std::string, BaseMaterial*> materials_;
};

// "empty", "box-room", "instances", "cloner", "hair", "animated", "shader-tree" (the box room whose
// box material is an active shader tree); null for any other name.
// The caller owns the document.
BaseDocument* BuildNamedScene(const std::string& name);
std::vector<std::string> NamedScenes();
