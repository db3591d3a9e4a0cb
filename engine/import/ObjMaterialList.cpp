/*
 * Builds material nodes from OBJ records under the import options. setMaterials() stores both;
 * createMaterial() then asks materialType() for the kind, creates the node and fills its pins,
 * trying useTexture() first where a map applies and falling back to the record's colour or number.
 * The options are read through a pointer at the time of use, so the container must live as long as
 * materials are made from it.
 */
#include "import/ObjMaterialList.h"

#include <cmath>
#include <utility>

#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/PinIds.h"

namespace objMaterialListDetail
{

constexpr EvaluationMode evaluateNoFlush = 3;
constexpr EvaluationMode evaluateAndFlush = 4;

enum class Kind
{
    Diffuse,
    Glossy,
    Specular
};

bool isBlack(const Zizuza::Vec3<float>& c)
{
    return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f;
}

} // namespace objMaterialListDetail

// Works on the square root of the inverse shininess, which is held to 1 to 1000000, so the result
// runs from 1 down to 0.002. Shininess 100 gives 2 * 0.1 = 0.2, and 4 gives (0.5 + 1) / 2 = 0.75;
// the two formulas meet at 2/3 for shininess 9.
float roughnessFromShininess(float shininess)
{
    const float exponent = shininess < 1.0f ? 1.0f : std::fmin(shininess, 1000000.0f);
    const float h = 1.0f / exponent;
    const double s = std::sqrt(double(h));
    return float(h < 0.11111111f ? 2.0 * s : (s + 1.0) * 0.5);
}

void ObjMaterialList::setMaterials(const AttributeContainer* settings, const FileName& directory,
                                   std::vector<ObjMaterial> records)
{
    importSettings = settings;
    textureDirectory = directory;
    materials = std::move(records);
}

bool ObjMaterialList::setting(AttributeId id) const
{
    const AttributeValue* value = importSettings != nullptr ? importSettings->find(id) : nullptr;
    if (value != nullptr)
        return value->getBool();
    // Without settings the defaults hold; every switch read here defaults to on except these.
    return id != A_OBJIMP_TEX_DIFFUSE_AS_FLOAT && id != A_OBJIMP_INVERT_OPACITY_VALUE &&
           id != A_OBJIMP_INVERT_OPACITY_TEX;
}

float ObjMaterialList::floatSetting(AttributeId id) const
{
    const AttributeValue* value = importSettings != nullptr ? importSettings->find(id) : nullptr;
    return value != nullptr ? value->getFloat() : 1.0f;
}

void ObjMaterialList::setColourPin(NodePin& pin, const Zizuza::Vec3<float>& colour)
{
    Node* node = pin.createNode(NT_TEX_RGB, objMaterialListDetail::evaluateNoFlush, "", false, true, {0, 0});
    if (node == nullptr)
        return;
    Zizuza::Vec3<float> value = colour;
    const AttributeValue* space = importSettings != nullptr ? importSettings->find(A_OBJIMP_COLOR_SPACE) : nullptr;
    // A plain power of 2.2 serves as the sRGB curve: 0.5 becomes about 0.218, while 0 and 1 stay.
    if (space != nullptr && space->getInt() == objImportColorSpace::SRGB)
        value = {std::pow(value.x, 2.2f), std::pow(value.y, 2.2f), std::pow(value.z, 2.2f)};
    AttributeValue& target = node->attributes().valueById(A_VALUE);
    // Written straight into the attribute, so the write is marked and noted here before the node
    // evaluates.
    target.setFloat3(value);
    target.dirty = true;
    node->attributes().noteWrite(target);
    node->evaluate(false);
}

void ObjMaterialList::setFloatPin(NodePin& pin, NodeType type, float value)
{
    if (pin.createNode(type, objMaterialListDetail::evaluateNoFlush, "", false, true, {0, 0}) != nullptr)
        pin.writeFloat(value, objMaterialListDetail::evaluateNoFlush);
}

// False means the pin still needs a plain value from the caller. The map is a changeable reference
// because finding the image can replace it with the full path.
bool ObjMaterialList::useTexture(NodePin& pin, std::string& map, AttributeId enabled, AttributeId asFloat,
                                 float power, bool alpha)
{
    if (map.empty() || !setting(A_OBJIMP_IMPORT_IMAGE_TEXTURES) || !setting(enabled))
        return false;
    Node* texture = setting(asFloat) ? createFloatImageTexture(pin, map, alpha, power)
                                     : createImageTexture(pin, map, alpha, power);
    return texture != nullptr;
}

NodeType ObjMaterialList::materialType(const ObjMaterial& r) const
{
    using namespace objMaterialListDetail;
    if (!setting(A_OBJIMP_IMPORT_MATERIALS))
        return NT_UNKNOWN;
    Kind kind = Kind::Diffuse;
    // Needs a specular colour that is not black and a shininess of at least 1; a refraction index
    // of 1 then gives glossy, 1.5 specular.
    if (!isBlack(r.specular) && !(r.shininess < 1.0f))
        kind = r.refractionIndex <= 1.0f ? Kind::Glossy : Kind::Specular;
    // A kind that is switched off falls back to diffuse, and only if diffuse is off too is no
    // material made.
    if ((kind == Kind::Glossy && !setting(A_OBJIMP_GLOSSY)) || (kind == Kind::Specular && !setting(A_OBJIMP_SPECULAR)))
        kind = Kind::Diffuse;
    if (kind == Kind::Diffuse)
        return setting(A_OBJIMP_DIFFUSE) ? NT_MAT_DIFFUSE : NT_UNKNOWN;
    return kind == Kind::Glossy ? NT_MAT_GLOSSY : NT_MAT_SPECULAR;
}

Node* ObjMaterialList::createMaterial(uint32_t index, NodePin& pin, bool flush)
{
    using namespace objMaterialListDetail;
    if (index >= materials.size())
        return nullptr;
    ObjMaterial& r = materials[index];
    const NodeType type = materialType(r);
    if (type == NT_UNKNOWN)
        return nullptr;
    const Kind kind = type == NT_MAT_DIFFUSE ? Kind::Diffuse : type == NT_MAT_GLOSSY ? Kind::Glossy : Kind::Specular;
    Node* material = pin.createNode(type, evaluateNoFlush, r.name, false, false, {0, 0});
    if (material == nullptr)
        return nullptr;

    // The diffuse colour feeds the transmission here, and the diffuse, specular and roughness maps
    // are not used.
    if (kind == Kind::Specular)
    {
        setColourPin(material->pin(P_REFLECTION), r.specular);
        setColourPin(material->pin(P_TRANSMISSION), r.diffuse);
        setFloatPin(material->pin(P_INDEX), NT_FLOAT, r.refractionIndex);
    }
    else if (kind == Kind::Glossy)
    {
        const float g = floatSetting(A_OBJIMP_GLOSSY_SPECULAR_SCALE);
        NodePin& diffuse = material->pin(P_DIFFUSE);
        if (!useTexture(diffuse, r.diffuseMap, A_OBJIMP_TEX_DIFFUSE, A_OBJIMP_TEX_DIFFUSE_AS_FLOAT, 1.0f))
            setColourPin(diffuse, r.diffuse);
        NodePin& specular = material->pin(P_SPECULAR);
        // The scale reaches a texture as its power and a colour as a factor: 0.25 at scale 2
        // becomes 0.5.
        if (!useTexture(specular, r.specularMap, A_OBJIMP_TEX_SPECULAR, A_OBJIMP_TEX_SPECULAR_AS_FLOAT, g))
            setColourPin(specular, {r.specular.x * g, r.specular.y * g, r.specular.z * g});
        NodePin& roughness = material->pin(P_ROUGHNESS);
        if (!useTexture(roughness, r.roughnessMap, A_OBJIMP_TEX_ROUGHNESS, A_OBJIMP_TEX_ROUGHNESS_AS_FLOAT, 1.0f))
            setFloatPin(roughness, NT_TEX_FLOAT, roughnessFromShininess(r.shininess));
    }
    else
    {
        NodePin& diffuse = material->pin(P_DIFFUSE);
        if (!useTexture(diffuse, r.diffuseMap, A_OBJIMP_TEX_DIFFUSE, A_OBJIMP_TEX_DIFFUSE_AS_FLOAT, 1.0f))
            setColourPin(diffuse, r.diffuse);
    }

    // findPin() allows for a type without the pin. A missing bump map leaves the pin to
    // configureEmptyPins(), as the record has no value to stand in.
    if (NodePin* bump = material->findPin(P_BUMP))
        useTexture(*bump, r.bumpMap, A_OBJIMP_TEX_BUMP, A_OBJIMP_TEX_BUMP_AS_FLOAT, 1.0f);
    if (NodePin* opacity = material->findPin(P_OPACITY))
    {
        if (useTexture(*opacity, r.opacityMap, A_OBJIMP_TEX_OPACITY, A_OBJIMP_TEX_OPACITY_AS_FLOAT, 1.0f,
                       setting(A_OBJIMP_TEX_AUTO_ALPHA_IMAGE)))
        {
            // Inverting a texture is a pin of the texture node itself; inverting a value is done
            // in numbers, 0.9 becoming 0.1.
            if (setting(A_OBJIMP_INVERT_OPACITY_TEX))
                if (NodePin* invert = static_cast<Node*>(opacity->ownedItem())->findPin(P_INVERT))
                    invert->writeBool(true, evaluateNoFlush);
        }
        else
            setFloatPin(*opacity, NT_TEX_FLOAT, setting(A_OBJIMP_INVERT_OPACITY_VALUE) ? 1.0f - r.opacity : r.opacity);
    }
    // Comes last, so that it meets only the pins left empty above; it is also the one step that
    // may flush.
    material->configureEmptyPins(flush ? evaluateAndFlush : evaluateNoFlush);
    return material;
}
