/*
 * Shows the registered Lua API in three columns: modules, the members of the chosen module, and a
 * read-only text pane with the documentation. Choosing a module replaces the model of the member
 * list; a row of that model and its kind then decide which document is written. The documents are
 * put together from the LuaApiRegistry entry each time and pass through write, which sets font and
 * colour before it inserts text. The order of the writes therefore matters, as a style may inherit
 * the colour of the one before.
 */
#include "lua/browser/LuaApiBrowserComponent.h"

#include <cstdio>

#include "base/Utf8Text.h"
#include "lua/LuaApiRegistry.h"
#include "lua/browser/LuaDocText.h"
#include "ui/AppLookAndFeel.h"

namespace {

// Has to be UTF-8, because write passes its text through utf8ToJuceString.
const char* const docListBullet = " \u2022 ";

enum class StyleColour
{
    // Keeps the colour of the preceding write, so such a style looks different after a title than
    // after body text.
    UNCHANGED,
    TEXT,
    ACCENT,
};

struct StyleSpec
{
    bool monospaced;
    float sizeFactor;
    bool bold;
    StyleColour colour;
};

// The pane's styles, in the order of LuaApiBrowserComponent::Style: body, half line, title,
// code, name, value name.
const StyleSpec styleSpecs[] = {
    {false, 1.0f, false, StyleColour::TEXT},     {false, 0.5f, false, StyleColour::UNCHANGED},
    {true, 1.25f, true, StyleColour::ACCENT},    {true, 1.0f, false, StyleColour::UNCHANGED},
    {true, 1.0f, true, StyleColour::ACCENT},     {true, 1.0f, true, StyleColour::UNCHANGED},
};

// Changes ASCII letters alone, whatever the locale, and leaves the bytes of other UTF-8 characters
// as they are.
std::string lowerCaseTypeText(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// "integer", "string[]" and so on: what a script puts under the key.
std::string propertyTypeText(const LuaProperties::Property& property)
{
    if (property.isArray())
        return lowerCaseTypeText(std::string(LuaValue::typeName(property.arrayValue().type())) + "[]");
    // A property that is neither an array nor a single value has no value to ask, so it gets the
    // name of the type numbered 0.
    if (property.kind() != LuaProperties::Property::SINGLE_VALUE)
        return lowerCaseTypeText(LuaValue::typeName(LuaValue::Type(0)));
    return lowerCaseTypeText(LuaValue::typeName(property.value().type()));
}

// Starts with a space, since the text follows directly after the property's name.
const char* accessText(const LuaProperties::Property& property)
{
    if (property.isWritable())
        return property.isBindable() ? " (writable, bindable)" : " (writable)";
    return property.isBindable() ? " (read-only, bindable)" : " (read-only)";
}

// The default of a single plain value; nothing for arrays, functions and handles, whose
// defaults say nothing to a reader.
std::string defaultLine(const LuaProperties::Property& property)
{
    if (property.kind() != LuaProperties::Property::SINGLE_VALUE)
        return {};
    const LuaValue& value = property.value();
    std::string text;
    switch (value.type())
    {
    case LuaValue::BOOLEAN:
        text = value.getBool() ? "true" : "false";
        break;
    case LuaValue::INTEGER:
        text = std::to_string(value.getInt());
        break;
    case LuaValue::FLOAT:
    {
        // Room enough for any float: the largest takes 39 digits, and with a sign, the point, six
        // decimals and the terminator that makes 48 characters.
        char number[64];
        std::snprintf(number, sizeof number, "%f", double(value.getFloat()));
        text = number;
        break;
    }
    case LuaValue::STRING:
        text = std::string("\"") + value.getString() + "\"";
        break;
    default:
        // Returns before the line is put together, so other types do not leave a "default:" with
        // nothing behind it.
        return {};
    }
    // Indented by four spaces like the description above it. A float of 0.5 gives "    default:
    // 0.500000".
    return "    default: " + text + "\n";
}

} // namespace

LuaApiBrowserComponent::LuaApiBrowserComponent() : moduleModel(std::make_unique<LuaModuleListModel>(*this))
{
    modules.setModel(moduleModel.get());
    pane.setMultiLine(true, true);
    pane.setReadOnly(true);
    // Read-only editors show the arrow; the I-beam tells the user the text can be selected.
    pane.setMouseCursor(juce::MouseCursor::IBeamCursor);
    // The casts give the list one element type; the pointers are of different classes, and a
    // braced list cannot deduce a common one.
    for (juce::Component* child : {static_cast<juce::Component*>(&modulesLabel), static_cast<juce::Component*>(&modules),
                                   static_cast<juce::Component*>(&membersLabel), static_cast<juce::Component*>(&members),
                                   static_cast<juce::Component*>(&helpLabel), static_cast<juce::Component*>(&pane)})
        addAndMakeVisible(child);
}

// The lists hold plain pointers to the models. Detaching both first means that no list can reach a
// deleted model, in whatever order the members are destroyed.
LuaApiBrowserComponent::~LuaApiBrowserComponent()
{
    members.setModel(nullptr);
    modules.setModel(nullptr);
}

// The two lists have a fixed width and the pane takes what is left. In a width of 900 it starts at
// 420, is 476 wide and ends 4 short of the edge; the 28 taken off the height is 24 above and 4
// below.
void LuaApiBrowserComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    modulesLabel.setBounds(4, 4, 200, 20);
    modules.setBounds(4, 24, 200, h - 28);
    membersLabel.setBounds(212, 4, 200, 20);
    members.setBounds(212, 24, 200, h - 28);
    helpLabel.setBounds(420, 4, w - 424, 20);
    pane.setBounds(420, 24, w - 424, h - 28);
}

void LuaApiBrowserComponent::selectModule(const std::string& module)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    // An unknown module leaves the lists and the pane as they are.
    if (!registry.hasModule(module.c_str()))
        return;
    // JUCE reports changes of the selection only. If row 0 stayed selected from the previous
    // module, selecting it below would report nothing.
    members.deselectAllRows();
    auto model = std::make_unique<LuaModuleContentModel>(module, registry.module(module.c_str()), *this);
    // The list gets the new model while memberModel still owns the old one, so it does not point
    // to a deleted model in between.
    members.setModel(model.get());
    // Deletes the old model. This has to come before the selection below, because
    // showDocumentation reads memberModel.
    memberModel = std::move(model);
    members.selectRow(0);
}

void LuaApiBrowserComponent::showMember(const std::string& module, const std::string& member)
{
    selectModule(module);
    // selectModule does nothing for an unknown module; without this test the member would be
    // looked up in the module shown before.
    if (memberModel == nullptr || memberModel->moduleName() != module)
        return;
    const int row = memberModel->rowOf(member);
    // Row 0 is already selected by selectModule, so a result of 0 or less leaves that selection in
    // place.
    if (row > 0)
        members.selectRow(row);
}

void LuaApiBrowserComponent::showDocumentation(int row, int kind)
{
    pane.clear();
    // The pane is already cleared, so a row outside the list, such as -1 for no selection, leaves
    // it empty.
    if (memberModel == nullptr || row < 0 || size_t(row) >= memberModel->rows().size())
        return;
    const LuaModuleDoc& module = memberModel->module();
    const std::string& moduleName = memberModel->moduleName();
    const std::string& name = memberModel->rows()[size_t(row)].name;
    const std::string prefix = luaMemberPrefix(moduleName);
    // Every document starts in the body style, whatever the last one ended in.
    write("", Style::BODY);
    // The kind picks the map in which the name is looked up, so row and kind must belong to the
    // same entry.
    switch (kind)
    {
    case LuaModuleContentModel::DESCRIPTION:
        // The module "zizuza" gets no prefix, or its title would read "zizuza.zizuza".
        writeTitle(moduleName == "zizuza" ? "" : "zizuza", moduleName);
        write(module.description, Style::BODY);
        break;
    case LuaModuleContentModel::FUNCTION:
        writeFunctionDoc(prefix, name, module.functions.at(name));
        break;
    case LuaModuleContentModel::PROPERTIES:
        writePropertiesDoc(prefix, name, module.properties.at(name));
        break;
    case LuaModuleContentModel::VARIABLE:
        writeVariableDoc(prefix, name, module.variables.at(name));
        break;
    case LuaModuleContentModel::CONSTANTS:
        writeEnumDoc(prefix, name, module.enums.at(name));
        break;
    default:
        break;
    }
    // Inserting text moves the caret to the end, so a long document would otherwise open at its
    // bottom.
    pane.setCaretPosition(0);
}

void LuaApiBrowserComponent::write(const std::string& text, Style style)
{
    // The numeric value of the style is the index, so a new style needs its row at the same
    // position in the table.
    const StyleSpec& spec = styleSpecs[size_t(style)];
    const AppLookAndFeel& look = AppLookAndFeel::get();
    const juce::Font font = spec.monospaced ? look.getMonospacedFont(spec.sizeFactor) : look.getUiFont(spec.sizeFactor);
    // In a JUCE text editor this applies to text inserted from now on; what is already there keeps
    // its font.
    pane.setFont(spec.bold ? font.boldened() : font);
    if (spec.colour != StyleColour::UNCHANGED)
        pane.setColour(juce::TextEditor::textColourId,
                       spec.colour == StyleColour::ACCENT ? look.accentColour : look.textColour);
    // An empty text still sets font and colour, which showDocumentation uses to reset the style.
    if (!text.empty())
        pane.insertTextAtCaret(utf8ToJuceString(text.c_str(), int(text.size())));
}

void LuaApiBrowserComponent::writeTitle(const std::string& prefix, const std::string& title)
{
    // Inserted without write, so the prefix takes the style in force: body, as showDocumentation
    // has just set it.
    if (!prefix.empty())
        pane.insertTextAtCaret(utf8ToJuceString((prefix + ".").c_str()));
    write(title, Style::TITLE);
    write("\n\n", Style::BODY);
}

void LuaApiBrowserComponent::writeBulletEntry(const std::string& type, const std::string& name,
                                              const std::string& after)
{
    // A line break in the half-size font, which makes the gap between entries smaller than a full
    // empty line.
    write("\n", Style::HALF_LINE);
    write(docListBullet + type + " ", Style::BODY);
    write(name, Style::NAME);
    // Going back to body also restores the text colour after the accent of the name.
    write(after, Style::BODY);
}

void LuaApiBrowserComponent::writeFunctionDoc(const std::string& prefix, const std::string& name,
                                              const LuaFunctionDoc& function)
{
    writeTitle(prefix, name);
    // The code style sets no colour; the signature appears in the text colour because writeTitle
    // ends in body style.
    write(formatLuaSignature(function), Style::CODE);
    write("\n\n" + function.description + "\n", Style::BODY);
    // Pairs each heading with a pointer to its list, so one loop writes both sections without
    // copying them.
    for (const auto& [heading, list] : {std::make_pair("\nParameters:\n", &function.params),
                                        std::make_pair("\nReturns:\n", &function.returns)})
    {
        // Skips the heading as well, so a function without parameters shows no empty section.
        if (list->empty())
            continue;
        write(heading, Style::BODY);
        for (const LuaArgDoc& arg : *list)
            writeBulletEntry(arg.type, arg.name, "\n    " + arg.description + "\n");
    }
}

void LuaApiBrowserComponent::writePropertiesDoc(const std::string& prefix, const std::string& name,
                                                const LuaPropertiesDoc& doc)
{
    writeTitle(prefix, name);
    write(doc.description + "\n\nMembers:\n", Style::BODY);
    // Without a prototype the document ends after the "Members:" heading.
    if (doc.prototype == nullptr)
        return;
    for (const auto& [key, property] : doc.prototype->map())
        writeBulletEntry(propertyTypeText(property), key,
                         accessText(property) + std::string("\n    ") + property.description() + "\n" +
                             defaultLine(property));
}

void LuaApiBrowserComponent::writeVariableDoc(const std::string& prefix, const std::string& name,
                                              const LuaVariableDoc& doc)
{
    writeTitle(prefix, name);
    write(doc.description, Style::BODY);
}

void LuaApiBrowserComponent::writeEnumDoc(const std::string& prefix, const std::string& name, const LuaEnumDoc& doc)
{
    writeTitle(prefix, name);
    write(doc.description + "\n\nValues:\n", Style::BODY);
    for (const auto& [valueName, value] : doc.values)
    {
        write(docListBullet, Style::BODY);
        // This style sets no colour either, so value names are bold but keep the text colour of
        // the bullet.
        write(valueName, Style::VALUE_NAME);
        write(" = " + std::to_string(value) + "\n", Style::BODY);
    }
}
