#include "shaders/MediumCompilers.h"

#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "shaders/MaterialCompilers.h"
#include "shaders/ShaderSystem.h"

namespace mediumCompilersDetail
{

// The flags (the media share code 0), absorption and scale.
void compileCommonWords(ShaderSystem& system, ShaderInfo& entry)
{
    const ShaderDefaultIndices& d = system.defaults();
    system.setWord(entry.index, mediumWord::flags, shaderCode::medium);
    system.setWord(entry.index, mediumWord::absorption,
                   system.compileTextureFlagged(entry, P_ABSORPTION, d.absorption, mediumWord::flags,
                                                mediumBit::absorption, 0.0f));
    system.setWord(entry.index, mediumWord::scale, system.compileFloatValue(heldItem(*entry.node, P_SCALE), d.scale));
}
} // namespace mediumCompilersDetail

uint16_t MediumCompilers::compileMedium(ShaderSystem& system, Node* item)
{
    ShaderInfo* entry = nullptr;
    if (system.prepareNode(item, entry, false))
    {
        const NodeType type = entry->node->type();
        if (type == NT_MED_ABSORPTION)
            compileAbsorptionMedium(system, *entry);
        else if (type == NT_MED_SCATTERING)
            compileScatteringMedium(system, *entry);
        else
            // Every later reference to this node gets none as well.
            entry->index = noneOperand;
    }
    return entry->node ? entry->index : noneOperand;
}

void MediumCompilers::compileAbsorptionMedium(ShaderSystem& system, ShaderInfo& entry)
{
    mediumCompilersDetail::compileCommonWords(system, entry);
}

void MediumCompilers::compileScatteringMedium(ShaderSystem& system, ShaderInfo& entry)
{
    mediumCompilersDetail::compileCommonWords(system, entry);
    const ShaderDefaultIndices& d = system.defaults();
    system.setWord(entry.index, mediumWord::scattering,
                   system.compileTextureFlagged(entry, P_SCATTERING, d.scattering, mediumWord::flags,
                                                mediumBit::scattering, 0.0f));
    system.setWord(entry.index, mediumWord::emission,
                   MaterialCompilers::compileEmissionPin(system, entry, P_EMISSION, nullptr));
    // A re-wired phase function is a structural change: the phase node and the linkers before it
    // are observed for that alone.
    Node* phase = nullptr;
    if (ChangeManager* changes = ChangeManager::instance())
    {
        NodeItem* reached = nullptr;
        changes->observeThroughLinkers(heldItem(*entry.node, P_PHASE), reached, &system,
                                       ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED, nullptr, &system,
                                       ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED, nullptr);
        phase = static_cast<Node*>(reached);
    }
    else
        phase = entry.node->pin(P_PHASE).inputNode();
    const uint16_t direction = phase ? system.compileFloatValue(heldItem(*phase, P_SCATTERING_DIRECTION), noneOperand)
                                     : d.floatValue;
    system.setWord(entry.index, mediumWord::direction, direction);
}
