#pragma once
// The model of the pass table in the pass export dialog: one row per render pass of a render
// target with its name, its samples and an export check box. It follows the target's new
// images (posted to the message thread) and keeps the user's ticks across refreshes: a pass
// that starts rendering later comes in ticked.

#include <cstdint>
#include <map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "image/RenderPassCatalogue.h"
#include "render/RenderPassStats.h"
#include "render/RenderPassesExporter.h"
#include "render/RenderingConsumer.h"
#include "ui/AsyncMessageComponent.h"

class RenderTarget;

class RenderPassesTableModel : public juce::TableListBoxModel, public RenderingConsumer, public AsyncMessageComponent
{
public:
    enum ColumnId
    {
        nameColumn = 1,
        samplesColumn = 2,
        exportColumn = 3,
    };

    // Sets up the table's columns and registers with the target (neither is owned).
    RenderPassesTableModel(juce::TableListBox& table, RenderTarget& target);
    ~RenderPassesTableModel() override;

    void refresh();
    void selectAllPasses();
    void selectNoPasses();
    void repaintTable();
    // The ticked passes in pass id order, each with the exporter's name for it.
    void exportSelection(const RenderPassesExporter& exporter, std::vector<RenderPassExport>& selection) const;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent& event) override;

    void onRenderFailure() override {}
    void onNewImage() override;
    void onRenderTargetDetached() override {}
    void handleAsyncMessage(std::int64_t code) override;

    // The figures of the rows, in the target's pass order.
    const std::vector<Zizuza::RenderPassStats>& passStatistics() const { return statistics; }

private:
    bool rendersRow(int row) const;
    // The text and its colour of a cell; an unknown column is reported and stays empty.
    juce::String cellText(const Zizuza::RenderPassStats& pass, int columnId, juce::Colour& colour);

    juce::TableListBox& table;
    RenderTarget& renderTarget;
    std::vector<Zizuza::RenderPassStats> statistics;
    std::map<RenderPassId, bool> exportFlags;
};
