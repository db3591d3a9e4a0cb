/*
 * The model keeps two collections side by side: the target's latest pass figures, which are the
 * rows, and a tick for each pass id, which outlives every replacement of the figures. A new image
 * only posts a message; handling it calls refresh(), which rereads the figures and adds a tick for
 * passes first seen with samples. Painting and clicks find the pass by row and then its tick by
 * id, so a tick follows its pass when rows move. No lock guards this state.
 */
#include "ui/RenderPassesTableModel.h"

#include "base/Log.h"
#include "render/RenderTarget.h"
#include "ui/AppLookAndFeel.h"

namespace renderPassesTable
{
struct Column
{
    int id;
    const char* title;
    int width;
};

const Column columns[] = {
    {RenderPassesTableModel::nameColumn, "Render pass name", 200},
    {RenderPassesTableModel::samplesColumn, "Samples/px", 100},
    {RenderPassesTableModel::exportColumn, "Export", 50},
};

constexpr int minimumColumnWidth = 30;
constexpr int tickBoxSize = 16;

// Full passes are tested first, so 64 of 64 is green and so is 0 of 0; 10 of 64 is orange and 0 of
// 64 red.
juce::Colour samplesColour(const Zizuza::RenderPassStats& pass)
{
    if (pass.calculatedSamples >= pass.maxSamples)
        return juce::Colour(0xff00ff00);
    return pass.calculatedSamples > 0.0f ? juce::Colour(0xffffa500) : juce::Colour(0xffff0000);
}

// Sample figures shown as whole numbers; negative or non-finite figures show as 0.
unsigned wholeSamples(float samples)
{
    // Converting a float outside the unsigned range is undefined, hence both bounds; NaN fails the
    // comparisons too. 63.7 gives 63, 0.9 gives 0, and figures from the upper bound on also give
    // 0.
    return samples >= 1.0f && samples < 4294967040.0f ? unsigned(samples) : 0u;
}
} // namespace renderPassesTable

RenderPassesTableModel::RenderPassesTableModel(juce::TableListBox& tableBox, RenderTarget& target)
    : table(tableBox), renderTarget(target)
{
    juce::TableHeaderComponent& header = table.getHeader();
    header.removeAllColumns();
    for (const renderPassesTable::Column& column : renderPassesTable::columns)
        header.addColumn(column.title, column.id, column.width, renderPassesTable::minimumColumnWidth);
    refresh();
    renderTarget.addRenderingConsumer(this);
}

RenderPassesTableModel::~RenderPassesTableModel()
{
    // The target holds a plain pointer to this model, so it must still exist here and must drop
    // the pointer before the model is gone.
    renderTarget.removeRenderingConsumer(this);
}

void RenderPassesTableModel::refresh()
{
    Zizuza::Vec2<std::uint32_t> size{0, 0};
    std::uint64_t level = 0;
    renderTarget.allRenderPassesStatistics(size, level, statistics);
    // emplace leaves an existing entry alone, so a pass the user unticked stays unticked. Entries
    // are never erased, so a tick also survives a restart that takes the samples back to zero.
    for (const Zizuza::RenderPassStats& pass : statistics)
        if (pass.calculatedSamples > 0.0f)
            exportFlags.emplace(RenderPassId(pass.renderPassId), true);
    repaintTable();
}

void RenderPassesTableModel::selectAllPasses()
{
    // Only passes that have had samples own an entry; one that starts rendering after "Unselect
    // all" still comes in ticked.
    for (auto& flag : exportFlags)
        flag.second = true;
    repaintTable();
}

void RenderPassesTableModel::selectNoPasses()
{
    for (auto& flag : exportFlags)
        flag.second = false;
    repaintTable();
}

void RenderPassesTableModel::repaintTable()
{
    // updateContent() makes the table ask for the row count again; the repaint is for figures that
    // changed while the count did not.
    table.updateContent();
    table.repaint();
}

void RenderPassesTableModel::exportSelection(const RenderPassesExporter& exporter,
                                             std::vector<RenderPassExport>& selection) const
{
    selection.clear();
    for (const auto& [pass, ticked] : exportFlags)
        if (ticked)
            selection.push_back({pass, exporter.exportName(pass)});
}

int RenderPassesTableModel::getNumRows()
{
    return int(statistics.size());
}

bool RenderPassesTableModel::rendersRow(int row) const
{
    return row >= 0 && row < int(statistics.size()) && statistics[size_t(row)].calculatedSamples > 0.0f;
}

void RenderPassesTableModel::paintRowBackground(juce::Graphics& g, int, int width, int height, bool selected)
{
    if (selected)
        AppLookAndFeel::get().drawListRowBackground(g, width, height, true, nullptr);
}

juce::String RenderPassesTableModel::cellText(const Zizuza::RenderPassStats& pass, int columnId, juce::Colour& colour)
{
    switch (columnId)
    {
    case nameColumn:
        return renderPassName(RenderPassId(pass.renderPassId));
    case samplesColumn:
        colour = renderPassesTable::samplesColour(pass);
        return juce::String(renderPassesTable::wholeSamples(pass.calculatedSamples)) + "/" +
               juce::String(renderPassesTable::wholeSamples(pass.maxSamples));
    case exportColumn:
        return {};
    default:
        reportError("invalid columnId %d", columnId);
        return {};
    }
}

void RenderPassesTableModel::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // The table may ask for rows beyond the last one.
    if (row < 0 || row >= int(statistics.size()))
        return;
    const Zizuza::RenderPassStats& pass = statistics[size_t(row)];
    juce::Colour colour = AppLookAndFeel::get().textColour;
    const juce::String text = cellText(pass, columnId, colour);
    // Passes without samples get no box, matching the rows that cellClicked() ignores. In a row 22
    // high the box starts at (22 - 16) / 2 = 3.
    if (columnId == exportColumn && pass.calculatedSamples > 0.0f)
    {
        const bool ticked = exportFlags.emplace(RenderPassId(pass.renderPassId), false).first->second;
        table.getLookAndFeel().drawTickBox(g, table, 3.0f, float((height - renderPassesTable::tickBoxSize) / 2),
                                           float(renderPassesTable::tickBoxSize),
                                           float(renderPassesTable::tickBoxSize), ticked, true, false, false);
    }
    g.setColour(colour);
    g.setFont(13.0f);
    g.drawText(text, 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void RenderPassesTableModel::cellClicked(int row, int columnId, const juce::MouseEvent&)
{
    if (columnId != exportColumn || !rendersRow(row))
        return;
    bool& flag = exportFlags.emplace(RenderPassId(statistics[size_t(row)].renderPassId), false).first->second;
    flag = !flag;
    table.repaintRow(row);
}

void RenderPassesTableModel::onNewImage()
{
    // Refreshing touches the table component, so it has to wait for the message thread.
    postAsyncMessage(0);
}

void RenderPassesTableModel::handleAsyncMessage(std::int64_t)
{
    refresh();
}
