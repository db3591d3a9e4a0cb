/*
 * Shows the details of a node or graph type as styled text beside a list of types.
 * showNodeTypeInfo and showGraphTypeInfo empty the pane, look the type up in NodeTypeRegistry and
 * write its head, its attributes and, for a node, its pins. The writers share the pane's state:
 * setStyle decides how text inserted later looks, and insert adds at the caret, so the order of
 * the calls is the order of the text. IdNameRegistry supplies the names for ids and types.
 */
#include "lua/browser/NodeItemBrowser.h"

#include <cstdarg>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/browser/NodeItemListModel.h"
#include "nodes/AttributeInfo.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "ui/AppLookAndFeel.h"

namespace {

// The endVersion of an entry that has no end.
constexpr uint32_t openVersionEnd = 0xffffffffu;

// Lets optional texts of the info records go to std::string and "%s", neither of which may be
// given null.
const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// The category path after its first "|"; a path without one whole.
std::string categoryText(const char* path)
{
    // "A|B|C" gives "B|C", since the cut is at the first bar; a null path gives an empty text.
    const std::string whole = orEmpty(path);
    const size_t bar = whole.find('|');
    return bar == std::string::npos ? whole : whole.substr(bar + 1);
}

// printf's "%f" in every locale.
std::string floatsText(const float* values, int count)
{
    std::ostringstream text;
    // The global locale could bring a decimal comma or digit grouping; with the classic one 0.5 is
    // "0.500000".
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(6);
    for (int i = 0; i < count; ++i)
        text << (i > 0 ? " " : "") << values[i];
    return text.str();
}

std::string intsText(const int32_t* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? " " : "") + std::to_string(values[i]);
    return text;
}

// Formats in two passes, one to measure and one to write, so the result has no fixed size limit.
// The caller keeps ownership of arguments and has to call va_end on it.
std::string formatted(const char* format, va_list arguments)
{
    // vsnprintf uses up the list it is given, so the measuring pass works on a copy and leaves the
    // original for the second.
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Zero is an empty result and a negative length a formatting error; both give an empty string.
    if (length <= 0)
        return {};
    // One byte more for the terminating zero, which the returned string leaves out.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

} // namespace

NodeItemBrowser::NodeItemBrowser()
    : model(std::make_unique<NodeItemListModel>(*this)),
      itemsLabel(std::make_unique<juce::Label>("items", "Items")),
      list(std::make_unique<juce::ListBox>("itemslist", model.get())),
      descriptionLabel(std::make_unique<juce::Label>("description", "Description")),
      pane(std::make_unique<juce::TextEditor>("descriptiontext"))
{
    pane->setFont(AppLookAndFeel::get().getUiFont());
    pane->setReadOnly(true);
    pane->setMultiLine(true, true);
    // After the read-only flag, which sets the normal cursor: the text can still be selected.
    pane->setMouseCursor(juce::MouseCursor::IBeamCursor);
    // The list counts its rows only when told to.
    list->updateContent();
    addAndMakeVisible(*itemsLabel);
    addAndMakeVisible(*list);
    addAndMakeVisible(*descriptionLabel);
    addAndMakeVisible(*pane);
}

NodeItemBrowser::~NodeItemBrowser()
{
    // The list holds a plain pointer to the model. Clearing it here keeps the list from calling a
    // model that is already destroyed, whatever the order of the members.
    list->setModel(nullptr);
}

void NodeItemBrowser::resized()
{
    // A 600 by 400 area puts the pane at x 212 with width 384 and height 372, which leaves a
    // margin of 4 at the right and at the bottom.
    const int width = getWidth();
    const int height = getHeight();
    itemsLabel->setBounds(4, 4, 200, 20);
    list->setBounds(4, 24, 200, height - 28);
    descriptionLabel->setBounds(212, 4, width - 216, 20);
    pane->setBounds(212, 24, width - 216, height - 28);
}

void NodeItemBrowser::showTarget(NodeType nodeType, NodeGraphType graphType)
{
    // A node type of 0 means that the target is a graph type. With both given, the node type wins.
    const int row = nodeType != 0 ? model->rowOfNodeType(nodeType) : model->rowOfGraphType(graphType);
    // The flags let the list scroll to the row and drop an earlier selection.
    list->selectRow(row, false, true);
}

// The text editor applies a new font and text colour to text added afterwards and leaves what is
// there alone. A style therefore has to be set before the insert it is meant for, and it holds
// until the next call.
void NodeItemBrowser::setStyle(Style style)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    struct Look
    {
        juce::Font font;
        juce::Colour colour;
    };
    const Look chosen = [&]() -> Look {
        switch (style)
        {
        case Style::typeTitle: return {look.getMonospacedFont(1.25f).boldened(), look.accentColour};
        case Style::lines: return {look.getMonospacedFont(1.0f), look.textColour};
        case Style::sectionHeading: return {look.getMonospacedFont(1.15f).boldened(), juce::Colour(0xffffffff)};
        case Style::entryName: return {look.getMonospacedFont(1.0f), look.accentColour};
        // Leaves the switch for the return below it, which also serves a value outside the
        // enumeration.
        case Style::body: break;
        }
        return {look.getUiFont(), look.textColour};
    }();
    pane->setFont(chosen.font);
    pane->setColour(juce::TextEditor::textColourId, chosen.colour);
}

// Appends in practice: clear() puts the caret at the start and each insertion moves it behind the
// new text.
void NodeItemBrowser::insert(const std::string& text)
{
    pane->insertTextAtCaret(utf8ToJuceString(text.data(), static_cast<int>(text.size())));
}

// Writes one "label: value" line in the current style. Texts from the records are passed as
// arguments to "%s" and not as the format, so a percent sign in a description is printed as it is.
void NodeItemBrowser::writeInfoLine(int indent, const char* label, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string value = utf8Prefix(formatted(format, arguments), maxInfoValueBytes);
    va_end(arguments);
    // The label is padded to 15 bytes as "%-15s" would, and never cut.
    std::string label15 = orEmpty(label);
    // "Pin Name" has 8 bytes and gets 7 spaces, which lines up the colons in a monospaced font.
    // The count is in bytes, so a label outside ASCII would get too few.
    if (label15.size() < 15)
        label15.append(15 - label15.size(), ' ');
    // A negative indent counts as 0; converted to size_t unchanged it would ask for a huge string.
    insert(std::string(static_cast<size_t>(std::max(0, indent)), ' ') + " \xE2\x80\xA2 " + label15 + ": " + value + "\n");
}

// The pane is cleared before the lookup, so an unknown type leaves it empty instead of showing the
// previous type's text.
void NodeItemBrowser::showNodeTypeInfo(NodeType type)
{
    pane->clear();
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(type);
    if (info == nullptr)
    {
        reportError("No info found for node type %d", static_cast<int>(type));
        return;
    }
    writeTypeHead(IdNameRegistry::instance().nodeTypeName(type), info->outType, info->categoryPath, info->defaultName);
    // Ordinary nodes get no linker line at all, rather than one that says no.
    if (info->isLinker)
        writeInfoLine(0, "Linker Node", "%s", info->isOutputLinker ? "Output Linker" : "Input Linker");
    writeInfoLine(0, "#Attributes", "%u", info->attributeCount);
    writeInfoLine(0, "#Static Pins", "%u", info->pinCount);
    writeAttributeSection(info->attributeInfos);
    if (info->pinInfos.infos != nullptr && info->pinInfos.count > 0)
    {
        writeSectionHeading("  Pins");
        for (uint32_t i = 0; i < info->pinInfos.count; ++i)
            writePinInfo(info->pinInfos.infos[i]);
    }
    // The insertions left the caret at the end; this brings the start of the text back into view
    // without selecting anything.
    pane->moveCaretToTop(false);
}

// Follows the same path as showNodeTypeInfo, with a line on inspectability in place of the linker
// and pin parts.
void NodeItemBrowser::showGraphTypeInfo(NodeGraphType type)
{
    pane->clear();
    const NodeGraphInfo* info = NodeTypeRegistry::instance().graphInfo(type);
    if (info == nullptr)
    {
        reportError("No info found for graph type %d", static_cast<int>(type));
        return;
    }
    writeTypeHead(IdNameRegistry::instance().graphTypeName(type), info->outType, info->categoryPath,
                  info->defaultName);
    writeInfoLine(0, "Inspectable", "%s", boolText(info->isInspectable));
    writeInfoLine(0, "#Attributes", "%u", info->attributeCount);
    writeAttributeSection(info->attributeInfos);
}

// Writes the part that nodes and graphs have in common. The text starts with the type name and a
// blank line, and the style is left at lines for the info lines the callers add next.
void NodeItemBrowser::writeTypeHead(const char* typeName, NodePinType outType, const char* categoryPath,
                                    const char* defaultName)
{
    setStyle(Style::typeTitle);
    insert(typeName);
    setStyle(Style::lines);
    insert("\n\n");
    writeInfoLine(0, "Output Type", "%s", IdNameRegistry::instance().pinTypeName(outType));
    writeInfoLine(0, "Category", "%s", categoryText(categoryPath).c_str());
    writeInfoLine(0, "Default Name", "%s", orEmpty(defaultName));
}

// Leaves the body style behind, so an entry that follows has to set its own.
void NodeItemBrowser::writeSectionHeading(const char* heading)
{
    insert("\n\n");
    setStyle(Style::sectionHeading);
    insert(heading);
    setStyle(Style::body);
    insert("\n");
}

void NodeItemBrowser::writeAttributeSection(const AttributeInfoSet& attributes)
{
    // Without attributes the heading is left out too.
    if (attributes.count() == 0)
        return;
    writeSectionHeading("  Attributes");
    for (uint32_t i = 0; i < attributes.count(); ++i)
        writeAttributeInfo(attributes.data()[i]);
}

// The name is in the accent style, the details below it are indented by 8, and an empty line
// separates the entry from the next.
void NodeItemBrowser::writeAttributeInfo(const AttributeInfo& info)
{
    const IdNameRegistry& names = IdNameRegistry::instance();
    setStyle(Style::entryName);
    insert(std::string("    ") + names.attributeIdName(info.id) + "\n");
    setStyle(Style::lines);
    writeInfoLine(8, "Description", "%s", orEmpty(info.description));
    writeInfoLine(8, "Type", "%s", names.attributeTypeName(info.type));
    writeInfoLine(8, "Array", "%s", boolText(info.isArray));
    writeVersions(info.minVersion, info.endVersion);
    // Arrays get no default line.
    if (!info.isArray)
        writeDefaultValue(info);
    insert("\n");
}

// The type tells which default field of the record is read. A type without a case writes nothing.
void NodeItemBrowser::writeDefaultValue(const AttributeInfo& info)
{
    const IdNameRegistry& names = IdNameRegistry::instance();
    const auto line = [&](const std::string& value) { writeInfoLine(8, "Default Value", "%s", value.c_str()); };
    switch (info.type)
    {
    // A bool has its default in the first of the integer values.
    case AT_BOOL: line(boolText(info.defaultInts[0] != 0)); break;
    case AT_INT:
    case AT_INT2:
    case AT_INT3:
    // Relies on the enumerators of a group being consecutive: AT_INT3 - AT_INT is 2, so three
    // values are written. A type inserted between them would change the count. The float group
    // works the same way.
    case AT_INT4: line(intsText(info.defaultInts, 1 + (info.type - AT_INT))); break;
    case AT_FLOAT:
    case AT_FLOAT2:
    case AT_FLOAT3:
    case AT_FLOAT4: line(floatsText(info.defaultFloats, 1 + (info.type - AT_FLOAT))); break;
    case AT_STRING: line(orEmpty(info.defaultString)); break;
    case AT_FILENAME:
        line(orEmpty(info.defaultString));
        // An id of 0 means that no such attribute is linked, and the line is dropped.
        if (info.packageAttributeId != 0)
            writeInfoLine(8, "<-> Package", "%s", names.attributeIdName(info.packageAttributeId));
        if (info.fileAttributeId != 0)
            writeInfoLine(8, "<-> File Name", "%s", names.attributeIdName(info.fileAttributeId));
        break;
    default: break;
    }
}

// Laid out like an attribute entry, with the pin's name and label in place of the array and
// default lines.
void NodeItemBrowser::writePinInfo(const NodePinInfo& info)
{
    const IdNameRegistry& names = IdNameRegistry::instance();
    setStyle(Style::entryName);
    insert(std::string("    ") + names.pinIdName(info.id) + "\n");
    setStyle(Style::lines);
    writeInfoLine(8, "Description", "%s", orEmpty(info.description));
    writeInfoLine(8, "Pin Name", "%s", orEmpty(info.name));
    writeInfoLine(8, "Type", "%s", names.pinTypeName(info.type));
    writeInfoLine(8, "Label", "%s", orEmpty(info.label));
    writeVersions(info.minVersion, info.endVersion);
    insert("\n");
}

void NodeItemBrowser::writeVersions(uint32_t firstVersion, uint32_t endVersion)
{
    // An entry present from version 0 with an open end has no limits worth a line.
    if (firstVersion == 0 && endVersion == openVersionEnd)
        return;
    // The end is the first version without the entry; the last one with it is shown.
    writeInfoLine(8, "Versions", "%s - %s", versionText(firstVersion).c_str(), versionText(endVersion - 1).c_str());
}

// Splits the number by decimal places: 2150003 is 2, 15 and 3, shown as "2.15.0003", and 2150000
// is "2.15".
std::string NodeItemBrowser::versionText(uint32_t version)
{
    // writeVersions subtracts 1 from the end, so an open end arrives here as 0xfffffffe. An end of
    // 0 wraps round to 0xffffffff and reads "current" as well.
    if (version >= 0xfffffffeu)
        return "current";
    // Has to come before the arithmetic, which would turn 0 into "0.00".
    if (version == 0)
        return "1.00";
    char text[32];
    int length = std::snprintf(text, sizeof text, "%u.%02u", version / 1000000u, (version % 1000000u) / 10000u);
    // The last four digits are added when they are not zero, written behind the length so far and
    // limited to the space left in the buffer.
    if (version % 10000u != 0)
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%04u", version % 10000u);
    return std::string(text, static_cast<size_t>(length));
}
