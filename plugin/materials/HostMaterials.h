// The engine materials of host materials that are not the plug-in's own, for a MatManager: the
// host's standard material channel by channel, the materials of another firm's renderer, and the
// host's hair material.
#pragma once

#include "MatManagerPart.h"
#include "MatLink.h"
#include "api/zizuza.h"
#include "c4d.h"

class Material;

class HostMaterials : public MatManagerPart
{
public:
    using MatManagerPart::MatManagerPart;

    void convertStandardMaterial(Material* material, MatLink* link, Zizuza::NodeType type);
    void convertVrayMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type);
    void convertHairMaterial(BaseMaterial* material, MatLink* link);

private:
    // The standard material's channels, each into the link's material node where its kind takes it.
    void convertStandardColour(Material* material, MatLink* link);
    void convertStandardLuminance(Material* material, MatLink* link, Zizuza::NodeType type);
    void convertStandardAlpha(Material* material, MatLink* link, bool opacityTarget);
    void convertStandardTransparency(Material* material, MatLink* link, Zizuza::NodeType type);
    void convertStandardBump(Material* material, MatLink* link, bool opacityTarget);
    void convertStandardDisplacement(Material* material, MatLink* link);
    void convertStandardNormal(Material* material, MatLink* link, bool opacityTarget);
    void convertStandardReflection(Material* material, MatLink* link, Zizuza::NodeType type);
    // The engine tree of a host shader; null for none.
    Zizuza::ApiNode* convertedShader(BaseList2D* shader, MatLink* link);
    // The colour under the manager's colour transformation.
    Vector64 transformed(const Vector64& colour) const;
};

// The level of detail of a displacement baked at the size: how often it halves while above 1.
Int32 displacementLevelOfDetail(Int32 size);
