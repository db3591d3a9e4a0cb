/*
 * Assembles the browser window from a tab component that fills it and a search box that floats
 * hidden in its centre. While the search is open the tabs are disabled, and each way out of it, by
 * a chosen result, a dismissal or the close button, runs through closeSearch, which restores both.
 * The index behind the box is filled by a separate call after construction; each entry carries a
 * target and the tabs that are to show it.
 */
#include "lua/browser/LuaApiBrowserWindow.h"

#include <string>
#include <vector>

#include "lua/LuaApiRegistry.h"
#include "lua/browser/BrowserSearchIndexEntry.h"
#include "lua/browser/LuaApiTabComponent.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodeTypeRegistry.h"
#include "ui/AppLookAndFeel.h"
#include "ui/SearchBox.h"
#include "ui/SearchIndex.h"

namespace {

const juce::Colour browserWindowBackground{0xff484848};

// For getPinCount of the module node this gives "getPinCount [zizuza.node.getPinCount]". The
// global module is not treated specially, so its nodeType reads "[zizuza.zizuza.nodeType]".
std::string memberDisplayText(const std::string& module, const std::string& member)
{
    return member + " [zizuza." + module + "." + member + "]";
}

} // namespace

LuaApiBrowserWindow::LuaApiBrowserWindow()
    : juce::DocumentWindow("Lua API Browser", browserWindowBackground, juce::DocumentWindow::closeButton, true),
      index(SearchIndex::create())
{
    AppLookAndFeel::setUpDocumentWindow(*this, true);
    tabComponent = std::make_unique<LuaApiTabComponent>();
    content.addAndMakeVisible(*tabComponent);
    // The content component is a member of this class, so the window must not own or delete it.
    setContentNonOwned(&content, false);
    search = std::make_unique<SearchBox>(*index);
    // Only the size matters here; resized() moves the box to the centre.
    search->setBounds(10, 10, 400, 200);
    search->setListener(this);
    content.addChildComponent(*search);
    // Comes after both children exist, so that the layout this triggers reaches them.
    setSize(initialWidth, initialHeight);
    setResizeLimits(800, 400, 20000, 20000);
}

LuaApiBrowserWindow::~LuaApiBrowserWindow()
{
    // The search box works on the index and therefore goes before it. The window lets go of the
    // content last, while that member is still alive.
    search.reset();
    tabComponent.reset();
    SearchIndex::destroy(std::move(index));
    clearContentComponent();
}

void LuaApiBrowserWindow::addSearchEntry(std::string key, std::string displayText, LuaApiBrowserTarget target)
{
    index->addEntry(RefPtr<SearchIndexEntry>(
        new BrowserSearchIndexEntry(std::move(key), std::move(displayText), std::move(target), *tabComponent)));
}

void LuaApiBrowserWindow::fillSearchIndex()
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    for (const std::string& module : registry.moduleNames())
    {
        const char* name = module.c_str();
        // Names are taken as registered, so metamethods are searchable although the member list
        // has no row for them.
        for (const auto& members : {registry.functionNames(name), registry.enumNames(name),
                                    registry.propertiesNames(name), registry.variableNames(name)})
            for (const std::string& member : members)
                addSearchEntry(member, memberDisplayText(module, member), LuaApiBrowserTarget(module, member));
    }
    const NodeTypeRegistry& types = NodeTypeRegistry::instance();
    const IdNameRegistry& names = IdNameRegistry::instance();
    std::vector<NodeType> nodeTypes;
    types.nodeTypes(nodeTypes);
    for (NodeType type : nodeTypes)
        if (const NodeInfo* info = types.nodeInfo(type))
            addTypeEntry(info->defaultName, names.nodeTypeName(type), LuaApiBrowserTarget(type));
    std::vector<NodeGraphType> graphTypes;
    types.graphTypes(graphTypes);
    for (NodeGraphType type : graphTypes)
        if (const NodeGraphInfo* info = types.graphInfo(type))
            addTypeEntry(info->defaultName, names.graphTypeName(type), LuaApiBrowserTarget(type));
}

// Only the default name becomes the key; the constant appears in the text alone, so "Displacement"
// finds NT_DISPLACEMENT but the constant's own name does not. A null name counts as empty, since a
// std::string cannot be built from null.
void LuaApiBrowserWindow::addTypeEntry(const char* defaultName, const char* typeName, LuaApiBrowserTarget target)
{
    const std::string name = defaultName != nullptr ? defaultName : "";
    addSearchEntry(name, name + " [zizuza." + (typeName != nullptr ? typeName : "") + "]", std::move(target));
}

void LuaApiBrowserWindow::resized()
{
    juce::DocumentWindow::resized();
    // The toolkit lays the window out while it is built, before the tabs exist.
    if (tabComponent != nullptr)
        tabComponent->setBounds(content.getLocalBounds());
    if (search != nullptr)
        search->setCentrePosition(content.getWidth() / 2, content.getHeight() / 2);
}

bool LuaApiBrowserWindow::keyPressed(const juce::KeyPress& key)
{
    // Setting bit 0x20 turns 'F' (0x46) into 'f' (0x66), so either case of the key code matches.
    // Other keys are reported as unused.
    if (!key.getModifiers().isCommandDown() || (key.getKeyCode() | 0x20) != 'f')
        return false;
    tabComponent->setEnabled(false);
    // The box has to be visible before its field asks for the focus, because a hidden component
    // cannot take it.
    search->setVisible(true);
    search->textField().grabKeyboardFocus();
    return true;
}

void LuaApiBrowserWindow::closeButtonPressed()
{
    // The tabs are enabled again here too: a window closed during a search would otherwise come
    // back with dead tabs and no search box to end it.
    closeSearch();
    setVisible(false);
}

void LuaApiBrowserWindow::searchResultChosen(RefPtr<SearchIndexEntry> entry)
{
    // The entry may be null, in which case the search just closes.
    if (entry)
        entry->activate();
    closeSearch();
}

void LuaApiBrowserWindow::searchDismissed()
{
    closeSearch();
}

// Harmless when no search is open, which the close button relies on.
void LuaApiBrowserWindow::closeSearch()
{
    search->setVisible(false);
    tabComponent->setEnabled(true);
}
