// Engine material graphs back into plug-in materials, for a MatConverter: a material node and the
// texture, emission, medium, projection and transform nodes that feed it become a plug-in
// material whose slots hold plain values or links to plug-in shaders.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"

class MatConverter;

namespace engineToMaterial {
struct ShaderRow;
}

class EngineToMaterial
{
public:
    explicit EngineToMaterial(MatConverter& converter) : converter_(converter) {}
    EngineToMaterial(const EngineToMaterial&) = delete;
    EngineToMaterial& operator=(const EngineToMaterial&) = delete;

    // A new material in the active document from a material node (or the node a material output
    // linker is fed by); null for other nodes.
    BaseMaterial* createC4DmatFromApiNode(Zizuza::ApiNode* node, String text);
    // Rewrites a plug-in main material from its material node; its old shaders go.
    void modifyC4DmatFromApiNode(BaseMaterial* material, Zizuza::ApiNode* node, String text);
    // 1 when the input went straight into the slot's float, colour and mix; 0 otherwise.
    int convertSlot(BaseMaterial* material, String& text, Zizuza::ApiNode* input, int floatId, int colourId, int mixId, int linkId);
    // The plug-in shader for the node, inserted into the material; null where none stands for
    // it. An internal float with a value target writes the value there instead.
    BaseShader* apiNodeToZizuzaNodes(BaseMaterial* material, BaseContainer* target, Zizuza::ApiNode* node, int valueId);
    void setTexPIN(BaseMaterial* material, BaseContainer* target, Zizuza::ApiNode* input, int floatId, int linkId);
    // The value of the named pin of the node feeding P_TRANSFORM; (1, 1, 1) without one.
    std::array<float, 3> getTransform(Zizuza::ApiNode* node, const char* pinName);

private:
    BaseShader* makeShader(BaseMaterial* material, Zizuza::ApiNode* node, bool internal, BaseContainer* target, int valueId);
    // The node types of one shader and its values are rows; the others have a maker each.
    BaseShader* makeRowShader(BaseMaterial* material, Zizuza::ApiNode* node, const engineToMaterial::ShaderRow& row);
    // Null when the float goes into target's value instead (an internal float with a value id).
    BaseShader* makeFloatShader(Zizuza::ApiNode* node, bool internal, BaseContainer* target, int valueId);
    BaseShader* makeRgbShader(Zizuza::ApiNode* node);
    BaseShader* makeImageShader(BaseMaterial* material, Zizuza::ApiNode* node);
    BaseShader* makeWaveShader(BaseMaterial* material, Zizuza::ApiNode* node);
    BaseShader* makeChecksShader(BaseMaterial* material, Zizuza::ApiNode* node);
    BaseShader* makeFractalShader(BaseMaterial* material, Zizuza::ApiNode* node);
    BaseShader* makeGradientShader(BaseMaterial* material, Zizuza::ApiNode* node);
    BaseShader* makeScatteringShader(BaseMaterial* material, Zizuza::ApiNode* node);
    BaseShader* makeTransformShader(Zizuza::ApiNode* node);
    BaseShader* makeProjectionShader(Zizuza::ApiNode* node);
    // P → L (V): the node at the pin converted with the shader's container as value target.
    void linkPin(BaseMaterial* material, BaseShader* shader, Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 linkId, Int32 valueId = 0,
                 bool throughLinkers = false);
    void gradientKnots(BaseMaterial* material, BaseShader* shader, Zizuza::ApiNode* node);

    // Marks one conversion from the engine for its scope; the outermost one starts the budget
    // and the shared materials anew.
    class ConversionScope
    {
    public:
        explicit ConversionScope(EngineToMaterial& conversion);
        ~ConversionScope() { --conversion_.conversionDepth_; }
        ConversionScope(const ConversionScope&) = delete;
        ConversionScope& operator=(const ConversionScope&) = delete;

    private:
        EngineToMaterial& conversion_;
    };
    // Every material and shader a conversion from the engine makes takes one of the budget; false
    // (with one line per conversion) once it is spent.
    bool claimItem();
    BaseMaterial* allocMaterial(Int32 type);
    BaseShader* allocShader(Int32 type);

    MatConverter& converter_;
    // The engine nodes whose conversion runs, outermost first, and what the conversion made.
    std::vector<const Zizuza::ApiNode*> path_;
    int conversionDepth_ = 0;
    size_t itemsMade_ = 0;
    bool budgetReported_ = false;
    // A material node fed to several inputs (both of a mix, say) is converted once and linked
    // from each.
    std::unordered_map<const Zizuza::ApiNode*, BaseMaterial*> materialsMade_;
};

// The plug-in's Transform shader from an engine transform node, and a projection shader's
// transform from the node feeding a projection.
void setTransformData(BaseShader* shader, Zizuza::ApiNode* node);
void setProjectionTransformData(BaseShader* shader, Zizuza::ApiNode* transformNode);
