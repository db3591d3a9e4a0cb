/*
 * Runs a Lua script as a node graph. An evaluation takes in a changed or reloaded source, rebuilds
 * the graph when asked to, and then lets the script evaluate; what is due is read from dirty
 * flags, A_RELOAD and A_EXECUTE. The hidden input node carries changes from the input linkers back
 * to the graph while it is locked, and stays quiet while unlocked, which is its state during a
 * script's run. inputPinInfos runs parallel to that node's pins, so the two have to change
 * together. A script can drop or replace itself from its own callbacks, so the script pointer is
 * compared again after a call into it.
 */
#include "lua/ScriptedGraph.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <set>

#include "base/FileBrowser.h"
#include "base/FileName.h"
#include "base/IconSet.h"
#include "base/Log.h"
#include "image/ImageBuffer.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaGraphScript.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaScriptInfo.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfo.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/ColorRGBA.h"
#include "nodes/DynamicPins.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/PinValueRange.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"
#include "project/FileReference.h"
#include "project/TextFile.h"

namespace {

constexpr int32_t scriptedIconId = 48;
// 1 / 2.2, handed to the color conversion in colour().
constexpr float displayGamma = 0.4545455f;

NodeGraph* createScriptedGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                               Vec2f position)
{
    return new ScriptedGraph(info, owner, name, position);
}

Node* createScriptedGraphInputNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                                   bool configurePins, Vec2f position)
{
    return new ScriptedGraphInputNode(info, owner, name, configurePins, position);
}

// A_SCRIPT holds the text that runs even when A_FILENAME is set, because readScriptSource copies
// the file's text into it. A_EXECUTE takes the values of ScriptedGraph::Request.
const AttributeInfo scriptedGraphAttributes[] = {
    AttributeInfo::makeString(A_SCRIPT,
                              "The script inside this node. The script should be structured like a module, returning a "
                              "table containing the callbacks described in the zizuza.scriptgraph module.",
                              ""),
    AttributeInfo::makeFloat3(A_COLOR,
                              "Node color to display in the GUI. If set to the default value, the default node graph "
                              "color is used.",
                              {0.0f, 0.0f, 0.0f}),
    AttributeInfo::makeFilename(A_PACKAGE, "The package containing the script, if any.", A_UNKNOWN),
    AttributeInfo::makeFilename(A_FILENAME, "The file name of the script.", A_PACKAGE),
    AttributeInfo::makeInt(A_EXECUTE,
                           "Set this to execute the script inside this graph again, even if no inputs have changed. You "
                           "can either just run the onEvaluate function or reinitialize the script.",
                           0),
    AttributeInfo::makeBool(A_RELOAD,
                            "Set it to true if the file needs a reload. This will reload the file if any, and then "
                            "reinitialize the graph. After the node is evaluated the attribute will be false again.",
                            false),
    AttributeInfo::makeString(A_SCRIPT_STORAGE,
                              "Data stored by the script for this graph. Should only be modified by the script by "
                              "modifying the _storage table.",
                              ""),
};

// Set by the animator that setEvaluateTimeChanges installs, and cleared by
// ScriptedGraph::onEvaluate once the script has seen it.
const AttributeInfo inputNodeAttributes[] = {
    AttributeInfo::makeBool(A_TIME, "Bool attribute which is set to true when time changes.", false),
};

// -FLT_MAX is the lowest finite float. FLT_MIN would be the smallest positive normal one, unlike
// INT_MIN in the integer range below.
FloatRangeInfo wholeFloatRange()
{
    FloatRangeInfo range;
    range.setScalar(0, 0.0f, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, 0.0f);
    return range;
}

IntRangeInfo wholeIntRange()
{
    IntRangeInfo range;
    range.setScalar(0, INT_MIN, INT_MAX, 0, INT_MIN, INT_MAX);
    return range;
}

// The built-in pin infos of inputs whose script gave none; null for types without one.
const NodePinInfo* defaultInputPinInfo(NodePinType type)
{
    // Static, so the returned pointers stay valid after the call; pinInfoFor hands them on as
    // references.
    static const NodePinInfo boolPin = NodePinInfo::makeBoolPin(PinId(0), "", "", NT_BOOL, false);
    static const NodePinInfo floatPin = NodePinInfo::makeFloatPin(PinId(0), "", "", NT_FLOAT, wholeFloatRange());
    static const NodePinInfo intPin = NodePinInfo::makeIntPin(PinId(0), "", "", NT_INT, wholeIntRange());
    static const NodePinInfo enumPin = NodePinInfo::makeEnumPin(PinId(0), "", "", NT_ENUM, EnumPinInfo());
    static const NodePinInfo texturePin =
        NodePinInfo::makeTexturePin(PinId(0), "", "", false, TexturePinDefault());
    static const NodePinInfo stringPin(PinId(0), PT_STRING, "", "", NT_STRING);
    static const NodePinInfo transformPin(PinId(0), PT_TRANSFORM, "", "", NT_TRANSFORM_VALUE);
    switch (type)
    {
    case PT_BOOL: return &boolPin;
    case PT_FLOAT: return &floatPin;
    case PT_INT: return &intPin;
    case PT_ENUM: return &enumPin;
    case PT_TEXTURE: return &texturePin;
    case PT_STRING: return &stringPin;
    case PT_TRANSFORM: return &transformPin;
    default: return nullptr;
    }
}

// Setting the value and noting the write with the container belong together. These helpers keep
// one from happening without the other.
void writeInt(NodeItem& item, AttributeId id, int32_t value)
{
    AttributeValue& attribute = item.attributes().valueById(id);
    attribute.setInt(value);
    item.attributes().noteWrite(attribute);
}

void writeBool(NodeItem& item, AttributeId id, bool value)
{
    AttributeValue& attribute = item.attributes().valueById(id);
    attribute.setBool(value);
    item.attributes().noteWrite(attribute);
}

void writeString(NodeItem& item, AttributeId id, const std::string& value)
{
    AttributeValue& attribute = item.attributes().valueById(id);
    attribute.setString(value.c_str());
    item.attributes().noteWrite(attribute);
}

// With 64 graphs under way the next evaluation is turned away, so the 64th nested one still runs
// and the 65th does not.
constexpr size_t maxNestedEvaluations = 64;

// One stack for all scripted graphs, innermost last. It has no lock, which relies on evaluation
// staying on the message thread.
std::vector<const ScriptedGraph*>& evaluatingGraphs()
{
    static std::vector<const ScriptedGraph*> graphs;
    return graphs;
}

// Holds a graph on the stack for the length of a scope, so that every return from onEvaluate takes
// it off again. The destructor removes the last entry, whichever it is, so marks must end in
// reverse order of their start; a copy would remove one entry too many.
class EvaluatingMark
{
public:
    explicit EvaluatingMark(const ScriptedGraph* graph) { evaluatingGraphs().push_back(graph); }
    ~EvaluatingMark() { evaluatingGraphs().pop_back(); }
    EvaluatingMark(const EvaluatingMark&) = delete;
    EvaluatingMark& operator=(const EvaluatingMark&) = delete;
};

// The records register the types while the library loads.
const NodeGraphInfo& scriptedGraphInfo = ScriptedGraph::typeInfo();
const NodeInfo& scriptedInputInfo = ScriptedGraphInputNode::typeInfo();

} // namespace

const NodeInfo& ScriptedGraphInputNode::typeInfo()
{
    static const NodeInfo info(NT_SCRIPT_INPUT, PT_UNKNOWN, "Scripted input", "Scripted input", scriptedIconId,
                               NodeInfo::EVALUATES_PINS | NodeInfo::INTERNAL, &createScriptedGraphInputNode, nullptr,
                               0, inputNodeAttributes, uint32_t(std::size(inputNodeAttributes)));
    return info;
}

const NodeGraphInfo& ScriptedGraph::typeInfo()
{
    static const NodeGraphInfo info(GT_SCRIPTED, PT_UNKNOWN, "|Other|Scripted graph", "Scripted graph", scriptedIconId,
                                    NodeGraphInfo::NOT_INSPECTABLE, &createScriptedGraph, scriptedGraphAttributes,
                                    uint32_t(std::size(scriptedGraphAttributes)));
    return info;
}

// An unlocked node means that the graph is running its script or syncing its pins, and calling it
// from here would start it again from inside. When locked, the node asks for RUN_EVALUATE and
// evaluates the graph itself.
bool ScriptedGraphInputNode::onEvaluate()
{
    if (!locked)
        return false;
    NodeItemOwner* graphOwner = owner();
    // The owner can also be a pin, for which the cast to NodeGraph below would be invalid.
    if (graphOwner == nullptr || graphOwner->isPin)
        return false;
    NodeGraph& graph = static_cast<NodeGraph&>(*graphOwner);
    // Written before the time check, so the request also waits in the graph when the evaluation is
    // left to the time update.
    writeInt(graph, A_EXECUTE, ScriptedGraph::RUN_EVALUATE);
    const AttributeValue* time = attributes().find(A_TIME);
    // A time change reaches the graph through the time update.
    if (time == nullptr || !time->dirty)
        graph.evaluate(false);
    return false;
}

// The connection is what ties a pin to its linker: inputPinOf, syncInputs and setInputPinInfo find
// pins by the connected item, not by name.
NodePin* ScriptedGraphInputNode::addInputPin(const NodePinInfo& info, Node& linker)
{
    NodePin* pin = addDynamicPin(info, linker.name(), false, false);
    pin->connectTo(&linker, 0);
    return pin;
}

// Name and source are taken from the old pin before it is deleted, and the slot already holds the
// new pin by then, so the list is not left with a pointer to a deleted pin. The notice goes out
// last, when the new pin is connected. An index past the end changes nothing.
void ScriptedGraphInputNode::replaceInputPin(uint32_t index, const NodePinInfo& info)
{
    if (index >= dynamicPins.size())
        return;
    NodePin* old = dynamicPins[index];
    Node* source = old->connectedItem();
    const std::string name = old->name();
    NodePin* pin = new DynamicNodePin(info, name, *this, false);
    dynamicPins[index] = pin;
    delete old;
    if (source != nullptr)
        pin->connectTo(source, 0);
    ChangeManager::sendPinsChanged(this);
}

bool ScriptedGraphInputNode::rearrangeInputPins(const std::vector<uint32_t>& order)
{
    return reorderDynamicPins(order, false);
}

ScriptedGraph::ScriptedGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, Vec2f position)
    : NodeGraph(info, owner, name, position)
{
}

// Done here and not left to the members' destructors, because the script's shutdown is given this
// graph and needs it whole.
ScriptedGraph::~ScriptedGraph()
{
    dropScript();
}

uint32_t ScriptedGraph::colour() const
{
    const AttributeValue* value = attributes().find(A_COLOR);
    const Zizuza::Vec3<float> rgb = value != nullptr ? value->getFloat3() : Zizuza::Vec3<float>{0.0f, 0.0f, 0.0f};
    // Black, the attribute's default, means that no color was chosen.
    if (rgb.x == 0.0f && rgb.y == 0.0f && rgb.z == 0.0f)
        return info().colour;
    return ColorRGBA(rgb).toJuceColourGamma(displayGamma).getARGB();
}

juce::Image ScriptedGraph::icon() const
{
    // An icon set by the script goes before the type's own. Without an icon set the result is an
    // empty image.
    if (iconImage.isValid())
        return iconImage;
    const IconSet* icons = IconSet::instance();
    return icons != nullptr ? icons->icon(info().iconId) : juce::Image();
}

FileName ScriptedGraph::chooseFile(const std::string& name)
{
    const std::string title = name.empty() ? "Select script file" : "Select script file: " + name;
    const AttributeValue* current = attributes().find(A_FILENAME);
    return browseForFile(title, "*.lua", true, A_LAST_GEOMETRY_DIRECTORY,
                         FileName(current != nullptr ? current->getString() : ""));
}

// The text is hidden while a file name is set: it then mirrors the file, and an edit of it would
// make readScriptSource clear the file name.
bool ScriptedGraph::isAttributeVisible(AttributeId id) const
{
    if (id == A_EXECUTE || id == A_RELOAD)
        return false;
    if (id == A_SCRIPT)
    {
        const AttributeValue* file = attributes().find(A_FILENAME);
        return file == nullptr || file->getString()[0] == '\0';
    }
    return true;
}

// A missing preferences node or attribute counts as developer mode being off.
bool ScriptedGraph::isInspectable() const
{
    Node* local = localPreferencesNode();
    const AttributeValue* mode = local != nullptr ? local->attributes().find(A_SCRIPT_DEVELOPER_MODE) : nullptr;
    return mode != nullptr && mode->getBool();
}

// Linkers form the graph's connection to the outside and are kept; other items are left to the
// script to build.
bool ScriptedGraph::isItemSaved(const NodeItem* item) const
{
    return item != nullptr && item->isLinker();
}

// The input node is protected at all times, input linkers only while it is locked. A running
// script finds it unlocked and may therefore remove or replace its own inputs. The null test comes
// first because a null item would otherwise compare equal to a missing input node.
bool ScriptedGraph::isProtected(const NodeItem* item) const
{
    if (item == nullptr)
        return false;
    const ScriptedGraphInputNode* inputs = input();
    if (item == inputs)
        return true;
    return item->isInputLinker() && inputs != nullptr && inputs->isLocked();
}

void ScriptedGraph::destroyItem(NodeItem* item, bool flush)
{
    if (!isProtected(item))
        NodeGraph::destroyItem(item, flush);
}

// Null tells the caller that the item was protected and is still in place.
Node* ScriptedGraph::replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra, bool copyValues)
{
    return isProtected(item) ? nullptr : NodeGraph::replaceItemWithNode(item, type, flush, extra, copyValues);
}

NodeGraph* ScriptedGraph::replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra)
{
    return isProtected(item) ? nullptr : NodeGraph::replaceItemWithGraph(item, type, flush, extra);
}

// The script object is not shared with the copy. REINITIALIZE makes the copy's next evaluation
// start one of its own. The pin infos can be shared, since they are const and reference counted.
void ScriptedGraph::copyInternalState(const NodeItem& source)
{
    if (const ScriptedGraph* other = dynamic_cast<const ScriptedGraph*>(&source))
    {
        inputPinInfos = other->inputPinInfos;
        loadedFromFile = other->loadedFromFile;
    }
    writeInt(*this, A_EXECUTE, REINITIALIZE);
}

void ScriptedGraph::upgradeFromVersion(int32_t oldVersion, const AttributeContainer& oldAttributes)
{
    loadedFromFile = true;
    NodeGraph::upgradeFromVersion(oldVersion, oldAttributes);
}

bool ScriptedGraph::canRearrangeInputs() const
{
    const ScriptedGraphInputNode* inputs = input();
    return inputs == nullptr || !inputs->isLocked();
}

// Searched anew on each call, as the node may have come or gone while a script ran; onEvaluate
// asks again for that reason.
ScriptedGraphInputNode* ScriptedGraph::input() const
{
    return dynamic_cast<ScriptedGraphInputNode*>(findFirstNode(NT_SCRIPT_INPUT));
}

void ScriptedGraph::clearItems()
{
    // Collected first, because destroying items while walking the owned items would change the
    // container under the loop. Linkers stay, and with them the connections to the outside.
    std::vector<NodeItem*> doomed;
    const ScriptedGraphInputNode* inputs = input();
    for (const auto& entry : ownedItems())
        if (entry.first != inputs && !entry.first->isLinker())
            doomed.push_back(entry.first);
    for (NodeItem* item : doomed)
        NodeGraph::destroyItem(item, false);
}

// Null goes back to the type's icon. An image of another type is refused and leaves the present
// icon as it was.
bool ScriptedGraph::setIcon(const ImageBuffer* image)
{
    if (image == nullptr)
    {
        iconImage = juce::Image();
        return true;
    }
    if (image->type() != LDR_RGBA)
    {
        Log::error("Need a LDR RGBA image");
        return false;
    }
    const int width = int(image->width());
    const int height = int(image->height());
    juce::Image converted(juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData pixels(converted, juce::Image::BitmapData::writeOnly);
    const unsigned char* source = image->pixels();
    for (int y = 0; y < height; ++y)
    {
        // Turns the image upside down: with a height of 4, y = 0 reads source row 3 and y = 3
        // reads row 0.
        const unsigned char* row = source + size_t(height - 1 - y) * image->rowBytes();
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* p = row + size_t(x) * 4;
            // juce::PixelARGB holds premultiplied color, so each channel is scaled by alpha: red
            // 200 with alpha 128 becomes 200 * 128 / 255 = 100.
            const unsigned alpha = p[3];
            reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y))
                ->setARGB(uint8_t(alpha), uint8_t(p[0] * alpha / 255), uint8_t(p[1] * alpha / 255),
                          uint8_t(p[2] * alpha / 255));
        }
    }
    iconImage = converted;
    return true;
}

NodePin* ScriptedGraph::inputPinOf(const Node* linker) const
{
    const ScriptedGraphInputNode* inputs = input();
    if (inputs == nullptr || linker == nullptr)
        return nullptr;
    for (NodePin* pin : inputs->dynamicPinList())
        if (pin->connectedItem() == linker)
            return pin;
    return nullptr;
}

// A linker without a pin, or a null one, counts as unchanged.
bool ScriptedGraph::inputWasChanged(const Node* linker) const
{
    const NodePin* pin = inputPinOf(linker);
    return pin != nullptr && pin->isChanged();
}

// Meaningful during the script's evaluate, because onEvaluate clears the flag right after it.
bool ScriptedGraph::timeWasChanged() const
{
    const ScriptedGraphInputNode* inputs = input();
    const AttributeValue* time = inputs != nullptr ? inputs->attributes().find(A_TIME) : nullptr;
    return time != nullptr && time->getBool();
}

// Takes the script's info first, then the built-in one for the type, then that of the linker's own
// input pin. A reference to the script's info lasts only as long as its shared pointer, which
// setInputPinInfo keeps in inputPinInfos.
const NodePinInfo& ScriptedGraph::pinInfoFor(const Node& linker, const std::shared_ptr<const NodePinInfo>& info) const
{
    if (info)
        return *info;
    if (const NodePinInfo* builtIn = defaultInputPinInfo(linker.outType()))
        return *builtIn;
    return const_cast<Node&>(linker).pin(P_INPUT).info();
}

// Brings the pins into the order of the input linkers; order[j] is the present pin index for
// linker j. Example: pins for A and B, linkers now B and C. B's pin gives order[0] = 1, C gets a
// new pin at index 2, so order[1] = 2. Rearranging by {1, 2} leaves B and C, and A's pin goes
// because no entry names it.
void ScriptedGraph::syncInputs()
{
    ScriptedGraphInputNode* inputs = input();
    if (inputs == nullptr)
        return;
    const std::vector<Node*>& linkers = inputLinkers();
    std::vector<uint32_t> order(linkers.size(), 0);
    std::set<Node*, ItemIdLess> fresh(linkers.begin(), linkers.end());
    const std::vector<NodePin*>& pins = inputs->dynamicPinList();
    // One entry per pin from here on. A null entry stands for a pin with default info.
    inputPinInfos.resize(pins.size());
    for (uint32_t i = 0; i < pins.size(); ++i)
    {
        const auto at = std::find(linkers.begin(), linkers.end(), pins[i]->connectedItem());
        // Skips pins whose linker is gone, and also a second pin on a linker already matched;
        // neither gets into the order.
        if (at == linkers.end() || fresh.count(*at) == 0)
            continue;
        order[size_t(at - linkers.begin())] = i;
        fresh.erase(*at);
    }
    // New inputs in creation order, so that the same scene gives the same pins on every run.
    for (Node* linker : fresh)
    {
        const size_t index = size_t(std::find(linkers.begin(), linkers.end(), linker) - linkers.begin());
        // The infos and the pins have the same length here, so this is the index the new pin is
        // about to get.
        order[index] = uint32_t(inputPinInfos.size());
        inputPinInfos.push_back(nullptr);
        inputs->addInputPin(pinInfoFor(*linker, nullptr), *linker);
    }
    std::vector<std::shared_ptr<const NodePinInfo>> reordered;
    for (uint32_t position : order)
        reordered.push_back(inputPinInfos[position]);
    // The infos follow only when the pins report the new order as taken; otherwise entry i would
    // describe a different pin than pin i.
    if (inputs->rearrangeInputPins(order))
        inputPinInfos.swap(reordered);
}

// A null info puts the pin back to the default for its type. The result is false when nothing was
// changed.
bool ScriptedGraph::setInputPinInfo(Node* linker, const std::shared_ptr<const NodePinInfo>& info)
{
    const std::vector<Node*>& linkers = inputLinkers();
    const auto at = std::find(linkers.begin(), linkers.end(), linker);
    if (linker == nullptr || at == linkers.end())
    {
        Log::error("Not a linker node owned by this graph");
        return false;
    }
    if (info && info->type != linker->outType())
    {
        Log::error("Type mismatch");
        return false;
    }
    ScriptedGraphInputNode* inputs = input();
    if (inputs == nullptr)
        return false;
    const NodePinInfo& use = pinInfoFor(*linker, info);
    const std::vector<NodePin*>& pins = inputs->dynamicPinList();
    const auto pin = std::find_if(pins.begin(), pins.end(), [linker](NodePin* p) { return p->connectedItem() == linker; });
    // A linker the last sync did not know yet. Its pin goes to the end, whatever the linker's
    // position, and the next syncInputs moves it into place.
    if (pin == pins.end())
    {
        inputPinInfos.resize(pins.size());
        inputPinInfos.push_back(info);
        inputs->addInputPin(use, *linker);
        return true;
    }
    const uint32_t index = uint32_t(pin - pins.begin());
    // The changed state is asked of the pin object, so replacing the pin now could lose a change
    // before the script asks inputWasChanged about it.
    if ((*pin)->isChanged())
    {
        reportWarning("Ignoring attempt to update an input pin with a changed value on a scripted graph at index %u",
                     uint32_t(at - linkers.begin()));
        return false;
    }
    // The pin is replaced before its entry is overwritten, so the old info is let go only after
    // the pin made from it is deleted.
    inputs->replaceInputPin(index, use);
    inputPinInfos.resize(pins.size());
    inputPinInfos[index] = info;
    return true;
}

bool ScriptedGraph::setInputPinInfoAt(uint32_t index, const std::shared_ptr<const NodePinInfo>& info)
{
    const std::vector<Node*>& linkers = inputLinkers();
    // An index past the end becomes a null linker, which setInputPinInfo reports and refuses.
    return setInputPinInfo(index < linkers.size() ? linkers[index] : nullptr, info);
}

void ScriptedGraph::setEvaluateTimeChanges(bool on, Zizuza::Vec2<float> interval)
{
    ScriptedGraphInputNode* inputs = input();
    if (inputs == nullptr)
        return;
    if (on)
    {
        // The RefPtr holds its own reference for the length of the call.
        RefPtr<AttributeAnimator> animator(new SetTrueAnimator(interval));
        inputs->setAnimator(A_TIME, animator.get(), 0);
    }
    else
        inputs->setAnimator(A_TIME, nullptr, 0);
}

// During a script's run the input node is unlocked, so evaluating it updates the pins without
// starting the graph again.
void ScriptedGraph::syncInputsAndEvaluate()
{
    syncInputs();
    if (ScriptedGraphInputNode* inputs = input())
        inputs->evaluate(false);
}

void ScriptedGraph::dropScript()
{
    if (!script)
        return;
    // Moved out of the member first, so a dropScript reached from within shutdown finds no script
    // and returns at once.
    std::unique_ptr<LuaGraphScript> dropped = std::move(script);
    dropped->shutdown(*this);
    // A callback of the script may be what dropped it: its state closes once that returns, and
    // until then it runs without this graph, which may be gone by then.
    if (LuaApiContext* context = dropped->apiContext())
        context->setScriptGraph(nullptr);
    LuaScript::release(std::move(dropped));
}

// Settles which source wins. Edited text with an unchanged file name cuts the tie to the file,
// even when a reload was asked for. A new file name wins over edited text. If the file cannot be
// read, the text in A_SCRIPT stays as it was.
void ScriptedGraph::readScriptSource(bool reload, bool filenameChanged, bool scriptChanged)
{
    if (!filenameChanged && scriptChanged)
    {
        writeString(*this, A_FILENAME, "");
        writeString(*this, A_PACKAGE, "");
        return;
    }
    if (!reload && !filenameChanged)
        return;
    const FileName file(attributes().valueById(A_FILENAME).getString());
    const FileName package(attributes().valueById(A_PACKAGE).getString());
    if (file.isEmpty())
        return;
    const RefPtr<TextFile> text = TextFile::get(FileReference(file, package), reload, this);
    if (!text || !text->isValid())
        return;
    setFileData(RefPtr<ItemFileData>(text.get()));
    // onEvaluate looks at the dirty flag of A_SCRIPT again after this call, and so learns that new
    // text has arrived.
    writeString(*this, A_SCRIPT, text->text());
}

// The script is shut down before its items are destroyed, so they still exist during shutdown. An
// empty text ends here and leaves the graph without a script.
void ScriptedGraph::reinitialize()
{
    dropScript();
    clearItems();
    if (ScriptedGraphInputNode* inputs = input())
    {
        // Must come before the evaluation below, or the input node would call this graph again.
        inputs->setLocked(false);
        syncInputs();
        inputs->evaluate(false);
    }
    // A copy, because the attribute can be written while the script runs.
    const std::string text = attributes().valueById(A_SCRIPT).getString();
    if (text.empty())
        return;
    LuaScriptInfo header;
    parseScriptHeader(text, header);
    // Stored in the member before init runs, so that scriptObject() already answers for calls made
    // from init.
    script = std::make_unique<LuaGraphScript>(text, header.scriptId);
    LuaGraphScript* started = script.get();
    // The graph may have dropped or replaced the script while it ran.
    if (!started->init(*this) && script.get() == started)
        LuaScript::release(std::move(script));
}

const std::vector<const ScriptedGraph*>& ScriptedGraph::graphsEvaluating()
{
    return evaluatingGraphs();
}

// Order matters throughout: read the requests, take in the source, make sure the input node
// exists, rebuild if needed, run the script, then sync and lock the inputs. The result is what the
// script reported as changed, or true on the paths that end early.
bool ScriptedGraph::onEvaluate()
{
    // Each evaluation inside another holds C stack: a script that makes a graph with its own
    // script would otherwise nest them until the stack ends.
    if (evaluatingGraphs().size() >= maxNestedEvaluations)
    {
        Log::error("scripted graph \"%s\" not run: scripted graphs evaluate inside each other at most %d deep",
                   name().c_str(), int(maxNestedEvaluations));
        writeInt(*this, A_EXECUTE, NOTHING_REQUESTED);
        return true;
    }
    const EvaluatingMark mark(this);
    // Loading, starting and evaluating the script are one stretch of the message thread.
    const LuaSandbox::Stretch stretch;
    if (RootNodeGraph::isConverting())
        loadedFromFile = true;
    const bool reload = attributes().valueById(A_RELOAD).getBool();
    // A reload outranks A_EXECUTE: with RUN_EVALUATE pending it still reinitializes. The flag is
    // cleared before the script runs, so one set during the run stays for the next evaluation.
    const int32_t request = reload ? int32_t(REINITIALIZE) : attributes().valueById(A_EXECUTE).getInt();
    if (reload)
        writeBool(*this, A_RELOAD, false);
    const bool filenameChanged = attributes().valueById(A_FILENAME).dirty;
    // Read on both sides of readScriptSource, which writes A_SCRIPT itself. With only a new file
    // name this is false, the file's text is then written, and scriptChanged below turns true and
    // leads to reinitialize.
    const bool scriptChangedBefore = attributes().valueById(A_SCRIPT).dirty;
    readScriptSource(reload, filenameChanged, scriptChangedBefore);
    const bool scriptChanged = attributes().valueById(A_SCRIPT).dirty;

    // Has to exist before reinitialize, which gives it its pins before the script starts.
    if (input() == nullptr)
        createNode(NT_SCRIPT_INPUT, 0, ScriptedGraphInputNode::nodeName, false, true, {100.0f, -70.0f});
    if (request == REINITIALIZE || scriptChanged)
        reinitialize();

    // Reached with an empty text or after a failed init. The request is cleared, as there is
    // nothing to run it.
    if (!script)
    {
        writeInt(*this, A_EXECUTE, NOTHING_REQUESTED);
        return true;
    }
    ScriptedGraphInputNode* inputs = input();
    if (inputs != nullptr)
        inputs->setLocked(false);
    bool changed = false;
    // Remembered because evaluate may drop or replace the script. In that case the steps below are
    // skipped, since they belong to a script that is no longer this graph's.
    LuaGraphScript* evaluated = script.get();
    const bool succeeded = evaluated->evaluate(*this, changed);
    if (script.get() != evaluated)
        return true;
    // The input node stays unlocked, so later input changes do not call the graph until new text
    // or a REINITIALIZE request brings a script back.
    if (!succeeded)
    {
        dropScript();
        return true;
    }
    writeInt(*this, A_EXECUTE, NOTHING_REQUESTED);
    if ((inputs = input()) != nullptr)
    {
        // Gives pins to linkers the script added. The time flag is cleared only now that the
        // script has seen it, and the node is evaluated while still unlocked so that it does not
        // call back. Locking comes last: from then on a change at an input runs the script again.
        syncInputs();
        writeBool(*inputs, A_TIME, false);
        inputs->evaluate(false);
        inputs->setLocked(true);
    }
    return changed;
}
