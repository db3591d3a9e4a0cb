// Builds documents for tests and the driver: objects with matrices and tags, materials and
// plug-in nodes as plain containers, and the named scenes.
#pragma once

#include <map>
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

    SceneBuilder& material(const std::string& name, Int32 type = Mmaterial, const BaseContainer& data = BaseContainer());
    // The view looks through the named camera.
    SceneBuilder& sceneCamera(const std::string& name);
    SceneBuilder& renderSize(Int32 width, Int32 height);

    BaseObject* objectNamed(const std::string& name) const;
    BaseMaterial* materialNamed(const std::string& name) const;
    BaseObject* last() const { return last_; }

private:
    SceneBuilder& place(BaseObject* op, const std::string& name);

    BaseDocument* doc_;
    bool own_;
    BaseObject* last_ = nullptr;
    std::vector<BaseObject*> parents_;
    std::map<std::string, BaseObject*> objects_;
    std::map<std::string, BaseMaterial*> materials_;
};

// "empty", "box-room"; null for any other name. The caller owns the document.
BaseDocument* BuildNamedScene(const std::string& name);
std::vector<std::string> NamedScenes();
