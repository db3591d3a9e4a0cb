/*
 * Shows a node's transform matrices as a file name and a count, or as editable text. The text is
 * made from A_TRANSFORMS by matrixListText and goes back through parseMatrixList into one
 * ItemEdit. refresh derives the view from the held file name and runs at each item change, while
 * showList opens the list without touching the node. Whether the list is visible is the state that
 * the height, the layout and the edit button's action depend on.
 */
#include "ui/inspector/GeometryScatterComponent.h"

#include <charconv>
#include <cstring>

#include "nodes/AttributeContainer.h"
#include "nodes/ConstRefArray.h"
#include "nodes/Node.h"
#include "ui/AppLookAndFeel.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/FileButtonIcons.h"
#include "ui/inspector/ItemEdit.h"
#include "ui/inspector/NodeStackItemComponent.h"

namespace geometryScatterComponentDetail
{
constexpr int scatterListTop = 21;
constexpr int scatterListHeight = 112;
constexpr int scatterRowWithList = 136;
constexpr int scatterRowWithoutList = 21;
// Three rows of four floats. The memcpy calls below rely on these values lying one after another
// from m[0].
constexpr int scatterValuesPerMatrix = 12;

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The locale plays no part: the decimal point is always '.'.
float readNumber(const char* begin, const char* end)
{
    // std::from_chars takes a leading minus but no plus, so "+1.5" is read from the 1 on.
    if (begin != end && *begin == '+')
        ++begin;
    float value = 0.0f;
    // Reads the longest valid start of the run and ignores the rest: "1.5-2" is one run and gives
    // 1.5. A lone "-" or a value outside the range of float sets an error and gives 0, so the run
    // still fills its place in the matrix.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0f;
}
} // namespace geometryScatterComponentDetail

using namespace geometryScatterComponentDetail;

std::vector<Zizuza::Matrix<float>> GeometryScatterComponent::parseMatrixList(const std::string& text)
{
    std::vector<float> numbers;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end)
    {
        if (!isNumberCharacter(*at))
        {
            ++at;
            continue;
        }
        const char* runEnd = at;
        while (runEnd != end && isNumberCharacter(*runEnd))
            ++runEnd;
        numbers.push_back(readNumber(at, runEnd));
        at = runEnd;
    }
    // Integer division drops the incomplete group: 30 numbers give 30 / 12 = 2 matrices and the
    // last 6 are ignored.
    std::vector<Zizuza::Matrix<float>> matrices(numbers.size() / scatterValuesPerMatrix);
    for (size_t i = 0; i < matrices.size(); ++i)
        std::memcpy(&matrices[i].m[0], &numbers[i * scatterValuesPerMatrix], sizeof(float) * scatterValuesPerMatrix);
    return matrices;
}

std::string GeometryScatterComponent::matrixListText(const std::vector<Zizuza::Matrix<float>>& matrices)
{
    std::string text;
    for (const Zizuza::Matrix<float>& matrix : matrices)
    {
        float values[scatterValuesPerMatrix];
        std::memcpy(values, &matrix.m[0], sizeof(values));
        for (int i = 0; i < scatterValuesPerMatrix; ++i)
        {
            char digits[32];
            // The longest result has 15 characters, as in "-1.17549435e-38", so the buffer cannot
            // run out and the error code needs no test.
            const auto written = std::to_chars(digits, digits + sizeof(digits), values[i], std::chars_format::general, 9);
            if (i > 0)
                text += ' ';
            text.append(digits, written.ptr);
        }
        text += '\n';
    }
    return text;
}

GeometryScatterComponent::GeometryScatterComponent(Node* node) : ItemSubComponent(node)
{
    setOpaque(false);
    load = createIconButton(fileButtonIcons::load, "Load transform matrices from file", this);
    addAndMakeVisible(*load);
    reload = createIconButton(fileButtonIcons::reload, "Reload current file", this);
    addAndMakeVisible(*reload);
    file = createLabel("File name", juce::Justification::centredLeft);
    addAndMakeVisible(*file);
    list = std::make_unique<juce::TextEditor>(juce::String(), juce::juce_wchar(0));
    list->setFont(AppLookAndFeel::get().getUiFont());
    list->setMultiLine(true, true);
    list->setReturnKeyStartsNewLine(true);
    list->setTextToShowWhenEmpty("No transforms", juce::Colour(0xff808080));
    list->addListener(this);
    // Added hidden, unlike the other children; updateFileState decides whether it shows.
    addChildComponent(*list);
    edit = std::make_unique<juce::TextButton>(juce::String());
    edit->addListener(this);
    addAndMakeVisible(*edit);
    count = createLabel("Transform count", juce::Justification::centredLeft);
    addAndMakeVisible(*count);
    // Comes last because it writes to the labels, the list and the buttons, which must all exist.
    refresh();
}

GeometryScatterComponent::~GeometryScatterComponent()
{
    count.reset();
    edit.reset();
    list.reset();
    file.reset();
    reload.reset();
    load.reset();
}

int GeometryScatterComponent::getPreferredHeight() const
{
    // The top of the edit row plus its 16 pixels: 136 + 16 with the list, 21 + 16 without it.
    return list->isVisible() ? 152 : 37;
}

void GeometryScatterComponent::resized()
{
    const int width = getWidth();
    const int y = list->isVisible() ? scatterRowWithList : scatterRowWithoutList;
    load->setBounds(5, 0, 18, 18);
    reload->setBounds(26, 0, 18, 18);
    file->setBounds(47, 0, width - 47, 18);
    list->setBounds(43, scatterListTop, width - 43, scatterListHeight);
    edit->setBounds(43, y, 77, 16);
    count->setBounds(123, y, width - 123, 16);
}

size_t GeometryScatterComponent::transformCount() const
{
    return item().attributes().valueById(A_TRANSFORMS).getMatrixArray()->size();
}

// Shows the list exactly when no file is held, so it also closes a list that showList opened over
// a file. It calls resized itself because the edit row moves with the list even when the editor's
// size stays the same.
void GeometryScatterComponent::updateFileState()
{
    juce::String text;
    const bool held = heldFileName(item(), text);
    // Taken from the look and feel, not from the label, whose own colour is replaced below;
    // otherwise the faded colour would remain once a file is held.
    const juce::Colour labelText = file->getLookAndFeel().findColour(juce::Label::textColourId);
    file->setText(held ? text : juce::String("No file."), juce::dontSendNotification);
    file->setColour(juce::Label::textColourId, held ? labelText : labelText.withAlpha(0.6f));
    list->setVisible(!held);
    reload->setVisible(held);
    edit->setButtonText(held ? "Edit" : "Update");
    edit->setTooltip(held ? "Edit the list of transforms" : "Update transforms");
    resized();
}

void GeometryScatterComponent::refresh()
{
    updateFileState();
    count->setText(juce::String(juce::uint64(transformCount())) + " transforms", juce::dontSendNotification);
    // updateFileState has just settled the visibility. A hidden list keeps its old text until
    // showList fills it.
    if (list->isVisible())
        fillText();
}

void GeometryScatterComponent::fillText()
{
    const RefPtr<ConstRefArray<Zizuza::Matrix<float>>> stored =
        item().attributes().valueById(A_TRANSFORMS).getMatrixArray();
    // Kept for applyText, which compares the list with it to tell an edited text from an untouched
    // one.
    filledText = juce::String(matrixListText({stored->begin(), stored->end()}));
    list->setText(filledText, juce::dontSendNotification);
}

void GeometryScatterComponent::itemChanged(const ChangeEvent&)
{
    refresh();
    relayoutRow();
}

// Inside an inspector row the whole stack is laid out again; an editor without such a parent just
// takes its own preferred height.
void GeometryScatterComponent::relayoutRow()
{
    if (auto* row = dynamic_cast<NodeStackItemComponent*>(getParentComponent()))
        NodeStackItemComponent::relayoutStack(row);
    else
        setSize(getWidth(), getPreferredHeight());
}

// Changes the view alone: the file name stays stored, so an item change while the list is open
// runs refresh and hides it again.
void GeometryScatterComponent::showList()
{
    fillText();
    list->setVisible(true);
    edit->setButtonText("Update");
    edit->setTooltip("Update transforms");
    resized();
    relayoutRow();
}

void GeometryScatterComponent::applyText()
{
    // A text left as it was filled holds the node's own values: storing it would only detach
    // the node from its file.
    if (list->getText() == filledText)
    {
        refresh();
        relayoutRow();
        return;
    }
    // Text with fewer than 12 numbers gives no matrix, and an empty list is then stored.
    const std::vector<Zizuza::Matrix<float>> parsed = parseMatrixList(list->getText().toStdString());
    const size_t parsedCount = parsed.size();
    // Hides the button member of the same name until the end of this method.
    ItemEdit edit(item());
    edit.setMatrices(A_TRANSFORMS, RefPtr<ConstRefArray<Zizuza::Matrix<float>>>(
                                       new ConstRefArray<Zizuza::Matrix<float>>(parsed.data(), parsed.size())));
    edit.setFixedString(A_PACKAGE, "").setFixedString(A_FILENAME, "");
    updateFileState();
    // The evaluation refreshes this editor (the node drops its file); the editor lives on.
    edit.finish();
    // Written after finish, so it replaces the count that a refresh during the evaluation put
    // there.
    count->setText(juce::String(juce::uint64(parsedCount)) + " transforms", juce::dontSendNotification);
}

void GeometryScatterComponent::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    applyText();
}

void GeometryScatterComponent::buttonClicked(juce::Button* button)
{
    if (button == edit.get())
    {
        // The visible list is also what makes the button read "Update", so its caption and its
        // action stay in step.
        if (list->isVisible())
            applyText();
        else
            showList();
    }
    else if (button == reload.get())
        ItemEdit::reloadFile(item());
    else if (button == load.get())
        ItemEdit::loadChosenFile(item(), true);
}
