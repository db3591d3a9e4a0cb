/*
 * Fills the static type records from constructor arguments, turning flag bits into separate fields
 * and null strings into empty ones, and enters records that have a factory in the type registry.
 */
#include "NodeInfo.h"

#include <juce_graphics/juce_graphics.h>

#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"

// OUTPUT_LINKER alone also makes the type a linker: flags 10, which is 2 plus 8, sets isLinker,
// isOutputLinker and evaluatesPins. The strings are kept as pointers, so they must live as long as
// the record.
NodeInfo::NodeInfo(NodeType nodeType, NodePinType outputType, const char* path, const char* name, int32_t icon,
                   uint32_t flags, NodeFactory nodeFactory, const NodePinInfo* pins, uint32_t pinTotal,
                   const AttributeInfo* attributes, uint32_t attributeTotal)
    : type(nodeType), outType(outputType), isLinker((flags & (INPUT_LINKER | OUTPUT_LINKER)) != 0),
      isOutputLinker((flags & OUTPUT_LINKER) != 0), initWithPinDefaults((flags & INIT_WITH_PIN_DEFAULTS) != 0),
      evaluatesPins((flags & EVALUATES_PINS) != 0), isInternal((flags & INTERNAL) != 0),
      categoryPath(path != nullptr ? path : ""), defaultName(name != nullptr ? name : ""), attributeCount(0),
      pinCount(0), iconId(icon), colour(pinTypeColour(outputType).toJuceColour().getARGB()), factory(nodeFactory),
      attributeInfos(attributes, attributeTotal), pinInfos(pins, pinTotal)
{
    // The counts are declared before the sets they come from and are initialised earlier, so they
    // can only be filled in here, ahead of the registration.
    attributeCount = attributeInfos.count();
    pinCount = pinInfos.count;
    if (factory != nullptr)
        NodeTypeRegistry::instance().registerNodeInfo(*this);
}

// NOT_INSPECTABLE works inverted: flags 0 gives an inspectable graph type. The colour does not
// depend on the output type.
NodeGraphInfo::NodeGraphInfo(NodeGraphType graphType, NodePinType outputType, const char* path, const char* name,
                             int32_t icon, uint32_t flags, NodeGraphFactory graphFactory,
                             const AttributeInfo* attributes, uint32_t attributeTotal)
    : type(graphType), outType(outputType), categoryPath(path != nullptr ? path : ""),
      defaultName(name != nullptr ? name : ""), isInspectable((flags & NOT_INSPECTABLE) == 0),
      isInternal((flags & INTERNAL) != 0), attributeCount(0), iconId(icon),
      colour(juce::Colour(uint8_t(139), uint8_t(0), uint8_t(0)).withSaturation(0.75f).getARGB()),
      factory(graphFactory), attributeInfos(attributes, attributeTotal)
{
    attributeCount = attributeInfos.count();
    if (factory != nullptr)
        NodeTypeRegistry::instance().registerGraphInfo(*this);
}
