/*
 * Lets the user edit two attributes of a settings node, the background image's path and whether it
 * is used. The constructor copies both into the controls, and choosing a file changes just the
 * controls and chosenPath. Apply writes the pair back and has the node evaluated. Apply and Cancel
 * then share one ending, which refreshes the backgrounds from the node and leaves the modal loop
 * that showDialog is waiting in.
 */
#include "ui/viewport/SetBackgroundComponent.h"

#include "base/FileBrowser.h"
#include "base/FileName.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "ui/AppLookAndFeel.h"
#include "ui/viewport/RenderingComponent.h"

namespace setBackgroundDetail
{
// The file browser's filter, as wildcards separated by semicolons. chooseFile does not compare the
// answer with it, just checks that the file exists.
constexpr const char* imagePatterns =
    "*.jpg;*.bmp;*.ico;*.jpg;*.jpeg;*.jng;*.lbm;*.mng;*.pbm;*.pbm;*.pcd;*.pcx;*.pgm;*.png;*.ppm;*.ras;*.tga;*.targa;"
    "*.tif;*.tiff;*.wbmp;*.psd;*.cut;*.xbm;*.xpm;*.dds;*.gif;*.hdr;*.sgi;*.exr;*.j2k;*.jp2;*.pfm;*.pic;*.pict;*.raw";
} // namespace setBackgroundDetail

using namespace setBackgroundDetail;

// settings is never null after this, so the other methods use it unchecked. The node is not owned
// and has to outlive the component.
SetBackgroundComponent::SetBackgroundComponent(Node* projectSettings)
    : settings(projectSettings != nullptr ? projectSettings : &NullNode::instance())
{
    setName("SetBackgroundComponent");
    const AttributeValue* path = settings->attributes().find(A_BACKGROUND_IMAGE_PATH);
    const AttributeValue* use = settings->attributes().find(A_USE_BACKGROUND_IMAGE);
    // A missing attribute and a null string both become an empty path, as a missing flag below
    // becomes an unticked toggle.
    chosenPath = juce::String::fromUTF8(path != nullptr && path->getString() != nullptr ? path->getString() : "");

    chooseButton = std::make_unique<juce::TextButton>("setbutton");
    chooseButton->setButtonText("...");
    applyButton = std::make_unique<juce::TextButton>("applybutton");
    applyButton->setButtonText("Apply");
    cancelButton = std::make_unique<juce::TextButton>("cancelbutton");
    cancelButton->setButtonText("Cancel");
    useToggle = std::make_unique<juce::ToggleButton>("Use background image");
    useToggle->setName("usetickbox");
    useToggle->setToggleState(use != nullptr && use->getBool(), juce::dontSendNotification);
    pathLabel = std::make_unique<juce::Label>("pathlabel", "Background image:   " + chosenPath);
    pathLabel->setJustificationType(juce::Justification::centredLeft);
    pathLabel->setEditable(false);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             pathLabel.get(), chooseButton.get(), useToggle.get(), applyButton.get(), cancelButton.get()})
        addAndMakeVisible(child);
    for (juce::Button* button : std::initializer_list<juce::Button*>{chooseButton.get(), applyButton.get(),
                                                                      cancelButton.get(), useToggle.get()})
        button->addListener(this);
    // This comes last because setting the size calls resized(), which uses the label and all the
    // buttons.
    setSize(560, 74);
}

SetBackgroundComponent::~SetBackgroundComponent() = default;

void SetBackgroundComponent::showDialog(Node* projectSettings, juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions options;
    // The window takes ownership of the content and deletes it when it is itself deleted.
    options.content.setOwned(new SetBackgroundComponent(projectSettings));
    options.dialogTitle = "Set Background image";
    options.dialogBackgroundColour = AppLookAndFeel::get().darkBackgroundColour;
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    const std::unique_ptr<juce::DialogWindow> window(options.create());
    AppLookAndFeel::setUpDocumentWindow(*window, false);
    // Blocks until the modal state ends; the unique_ptr then deletes the window.
    window->runModalLoop();
}

void SetBackgroundComponent::resized()
{
    const int w = getWidth();
    // At the width of 560 the label ends at 510, where the "..." button begins, and both that
    // button and Cancel end at 540.
    pathLabel->setBounds(10, 10, w - 60, 24);
    chooseButton->setBounds(w - 50, 10, 30, 24);
    useToggle->setBounds(10, 40, 150, 24);
    applyButton->setBounds(w - 230, 40, 100, 24);
    cancelButton->setBounds(w - 120, 40, 100, 24);
}

// The toggle matches no branch: its state stays in the button until apply() reads it.
void SetBackgroundComponent::buttonClicked(juce::Button* button)
{
    if (button == applyButton.get())
        apply();
    else if (button == cancelButton.get())
        refreshAndClose();
    else if (button == chooseButton.get())
        chooseFile();
}

void SetBackgroundComponent::apply()
{
    AttributeContainer& attributes = settings->attributes();
    // Each value is changed first and then reported with noteWrite. Both are in place before
    // evaluate, so the node does not see a new flag with an old path.
    AttributeValue& use = attributes.valueById(A_USE_BACKGROUND_IMAGE);
    use.setBool(useToggle->getToggleState());
    attributes.noteWrite(use);
    AttributeValue& path = attributes.valueById(A_BACKGROUND_IMAGE_PATH);
    path.setString(chosenPath.toRawUTF8());
    attributes.noteWrite(path);
    settings->evaluate(false);
    refreshAndClose();
}

void SetBackgroundComponent::refreshAndClose()
{
    RenderingComponent::refreshBackgrounds(settings);
    // Without a dialog window around it, as when a test creates the component directly, there is
    // nothing to close and just the refresh happens.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(0);
}

void SetBackgroundComponent::chooseFile()
{
    const FileName chosen =
        browseForFile("Load Background Image\xe2\x80\xa6", imagePatterns, true, A_LAST_IMAGE_DIRECTORY, FileName());
    if (chosen.isEmpty())
        return;
    const std::string name = chosen.toString();
    // The check comes before any change, so a missing file leaves the earlier path and toggle as
    // they were. The message box is asynchronous, and this dialog stays open behind it.
    if (!chosen.existsAsFile())
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, "File Error",
                                               "Could not find file '" + juce::String::fromUTF8(name.c_str()) + "'.");
        return;
    }
    chosenPath = juce::String::fromUTF8(name.c_str());
    pathLabel->setText("Background image:  " + chosenPath, juce::dontSendNotification);
    // Choosing an image also ticks its use; the user can still untick it before Apply.
    useToggle->setToggleState(true, juce::dontSendNotification);
}
