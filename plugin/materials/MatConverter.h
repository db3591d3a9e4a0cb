// The material converter: host materials (the standard material, another firm's renderer's
// materials) into the plug-in's own main material with a tree of the plug-in's shaders; engine
// material graphs back into plug-in materials; and DRUX packages imported as plug-in materials.
// A converter is made on the stack for one call and owns nothing it makes: that belongs to the
// host document or to the material or shader it is inserted under. The conversion from the
// engine (EngineToMaterial) and the DRUX import (DruxImport) are classes of their own.
#pragma once

#include <array>
#include <vector>

#include "DruxImport.h"
#include "EngineToMaterial.h"
#include "api/zizuza.h"
#include "c4d.h"

class MatConverter
{
public:
    MatConverter() = default;
    MatConverter(const MatConverter&) = delete;
    MatConverter& operator=(const MatConverter&) = delete;

    static int findIndex(std::vector<BaseMaterial*> list, BaseMaterial* material);

    // Host to plug-in. The selected materials of doc become plug-in materials (the plug-in's own
    // are left alone); the pairs are appended, and the texture tags of the active document take
    // the new materials.
    void convertSelectedMaterials(BaseDocument* doc, std::vector<BaseMaterial*>& oldMaterials, std::vector<BaseMaterial*>& newMaterials);
    BaseMaterial* stdMaterialToZizuzaMat(BaseMaterial* source);
    BaseMaterial* vrayToStandart(BaseMaterial* source);
    // The plug-in shader (or a copy of the host shader) that stands for the host shader, not yet
    // inserted anywhere; null for none.
    BaseShader* convertC4dShaders(BaseMaterial* newMaterial, BaseMaterial* sourceMaterial, BaseList2D* hostShader, int channelId, int alphaImage);

    // Engine to plug-in, by EngineToMaterial.
    BaseMaterial* createC4DmatFromApiNode(Zizuza::ApiNode* node, String text) { return engine_.createC4DmatFromApiNode(node, text); }
    void modifyC4DmatFromApiNode(BaseMaterial* material, Zizuza::ApiNode* node, String text)
    {
        engine_.modifyC4DmatFromApiNode(material, node, text);
    }
    int convertSlot(BaseMaterial* material, String& text, Zizuza::ApiNode* input, int floatId, int colourId, int mixId, int linkId)
    {
        return engine_.convertSlot(material, text, input, floatId, colourId, mixId, linkId);
    }
    BaseShader* apiNodeToZizuzaNodes(BaseMaterial* material, BaseContainer* target, Zizuza::ApiNode* node, int valueId)
    {
        return engine_.apiNodeToZizuzaNodes(material, target, node, valueId);
    }
    void setTexPIN(BaseMaterial* material, BaseContainer* target, Zizuza::ApiNode* input, int floatId, int linkId)
    {
        engine_.setTexPIN(material, target, input, floatId, linkId);
    }
    std::array<float, 3> getTransform(Zizuza::ApiNode* node, const char* pinName) { return engine_.getTransform(node, pinName); }

    // DRUX packages, by DruxImport.
    BaseMaterial* importDRUX(Filename file, String targetFolder) { return DruxImport(*this).importDRUX(file, targetFolder); }
    static Zizuza::ApiNode* findMatNodeFromNodeGraph(Zizuza::ApiNodeGraph* graph) { return DruxImport::findMatNodeFromNodeGraph(graph); }

    // A host COLORSPACETRANSFORMATION applied to the colours written; set by
    // convertSelectedMaterials only.
    Int32 colourTransform = 0;
    String prefix;

    // The colour under colourTransform.
    Vector64 tc(const Vector64& colour) const;

private:
    struct StandardChannels;

    BaseShader* convertedShader(BaseMaterial* newMaterial, BaseMaterial* source, Int32 linkId, Int32 instanceType, Int32 channelId, Int32 alphaImage);
    void linkShader(BaseMaterial* material, Int32 id, BaseShader* shader);

    EngineToMaterial engine_ {*this};
};
