#pragma once
// The material list of an OBJ mesh: the file's material records, turned on request into a
// diffuse, glossy or specular material node as the record's values and the import options say.

#include <vector>

#include "base/ApiRecords.h"
#include "import/MaterialList.h"
#include "import/ObjMaterial.h"
#include "nodes/AttributeIds.h"
#include "nodes/NodeTypes.h"

class AttributeContainer;

class ObjMaterialList : public MaterialList
{
public:
    // Keeps the settings container (not owned) and the records (moved in where the caller is
    // done with them: a file may name tens of thousands); the last image directory stays.
    void setMaterials(const AttributeContainer* importSettings, const FileName& directory,
                      std::vector<ObjMaterial> records);

    Node* createMaterial(uint32_t index, NodePin& pin, bool flush) override;
    uint32_t size() const override { return uint32_t(materials.size()); }

    // The material type the record becomes under the import options: diffuse, glossy or
    // specular, or NT_UNKNOWN when no material is to be made.
    NodeType materialType(const ObjMaterial& record) const;
    // An RGB colour node in the pin, converted from sRGB when the settings ask for it.
    void setColourPin(NodePin& pin, const Zizuza::Vec3<float>& colour);

    const std::vector<ObjMaterial>& records() const { return materials; }

private:
    bool setting(AttributeId id) const;
    float floatSetting(AttributeId id) const;
    // A texture of the map in the pin when the options allow it and the file is found.
    bool useTexture(NodePin& pin, std::string& map, AttributeId enabled, AttributeId asFloat, float power,
                    bool alpha = false);
    void setFloatPin(NodePin& pin, NodeType type, float value);

    const AttributeContainer* importSettings = nullptr;
    std::vector<ObjMaterial> materials;
};

// The roughness of a glossy material of that Phong shininess.
float roughnessFromShininess(float shininess);
