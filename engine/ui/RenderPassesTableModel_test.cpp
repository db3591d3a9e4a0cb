/*
 * These tests run the model against a real render target with three rendered passes and a table
 * that is never put on screen. Clicks are handed straight to the model, and the outcome is read
 * back through exportSelection(), the same path an export takes. An exporter is needed only to
 * name the passes; nothing is written to disk.
 */
#include "ui/RenderPassesTableModel.h"

#include <gtest/gtest.h>

#include <utility>

#include "render/DiscreteFileExporter.h"
#include "render/MultiLayerExrExporter.h"
#include "render/RenderedPassesTestSupport.h"

namespace renderPassesTableModelTest
{
using Selection = std::vector<std::pair<RenderPassId, std::string>>;

class RenderPassesTableModelTest : public renderedPassesTest::RenderedPassesTest
{
protected:
    // The list starts with a stale entry, so every comparison also proves that exportSelection()
    // clears what it is given. The result is turned into pairs, which compare with ==.
    static Selection selection(const RenderPassesTableModel& model, const RenderPassesExporter& exporter)
    {
        std::vector<RenderPassExport> entries{{RENDER_PASS_SSS, "left from before"}};
        model.exportSelection(exporter, entries);
        Selection pairs;
        for (const RenderPassExport& entry : entries)
            pairs.emplace_back(entry.id, entry.exportName);
        return pairs;
    }

    // Gives -1 for a pass without a row; callers must check, because the model silently ignores a
    // click on row -1.
    static int rowOf(const RenderPassesTableModel& model, RenderPassId pass)
    {
        const auto& rows = model.passStatistics();
        for (size_t row = 0; row < rows.size(); ++row)
            if (rows[row].renderPassId == pass)
                return int(row);
        return -1;
    }

    // A click as the table hands it on; the model reads only the row and the column.
    static void click(RenderPassesTableModel& model, juce::Component& table, int row, int column)
    {
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &table, &table, juce::Time::getCurrentTime(), {},
                                     juce::Time::getCurrentTime(), 1, false);
        model.cellClicked(row, column, event);
    }
};

TEST_F(RenderPassesTableModelTest, TheTableShowsTheRenderedPassesTickedForExport)
{
    RenderTarget& target = renderedTarget();
    juce::TableListBox table;
    // Declared after the table and the target, since it refers to both and unregisters from the
    // target when destroyed.
    RenderPassesTableModel model(table, target);
    table.setModel(&model);

    const juce::TableHeaderComponent& header = table.getHeader();
    ASSERT_EQ(header.getNumColumns(false), 3);
    const std::pair<const char*, int> columns[] = {{"Render pass name", 200}, {"Samples/px", 100}, {"Export", 50}};
    for (int index = 0; index < 3; ++index)
    {
        // The header is asked by column id, not position; the ids run from 1 to 3, hence index +
        // 1.
        EXPECT_EQ(header.getColumnName(index + 1), columns[index].first);
        EXPECT_EQ(header.getColumnWidth(index + 1), columns[index].second);
    }
    EXPECT_EQ(model.getNumRows(), 3);

    const DiscreteFileExporter discrete(target, FileName("/tmp"), "", RenderPassesExporter::LDR_TONEMAP, false,
                                        ExrCompressionType::ZIP, false, false);
    const MultiLayerExrExporter layers(target, FileName("/tmp/x.exr"), false, ExrCompressionType::ZIP, false, {},
                                       false);
    // The same ticks give different names by exporter: the discrete one calls the beauty pass
    // "Beauty", while the multi-layer one leaves its name empty. The order is that of the pass
    // ids.
    EXPECT_EQ(selection(model, discrete), (Selection{{RENDER_PASS_BEAUTY, "Beauty"},
                                                     {RENDER_PASS_DIFFUSE_DIRECT, "Diffuse direct"},
                                                     {RENDER_PASS_REFLECTION_DIRECT, "Reflection direct"}}));
    EXPECT_EQ(selection(model, layers), (Selection{{RENDER_PASS_BEAUTY, ""},
                                                   {RENDER_PASS_DIFFUSE_DIRECT, "Diffuse direct"},
                                                   {RENDER_PASS_REFLECTION_DIRECT, "Reflection direct"}}));
}

TEST_F(RenderPassesTableModelTest, ClicksOnTheExportColumnToggleAndSurviveNewImages)
{
    RenderTarget& target = renderedTarget();
    juce::TableListBox table;
    RenderPassesTableModel model(table, target);
    table.setModel(&model);
    const DiscreteFileExporter names(target, FileName("/tmp"), "", RenderPassesExporter::LDR_TONEMAP, false,
                                     ExrCompressionType::ZIP, false, false);
    const int diffuse = rowOf(model, RENDER_PASS_DIFFUSE_DIRECT);
    ASSERT_GE(diffuse, 0);

    // Clicks on other columns or outside the rows change nothing.
    click(model, table, diffuse, RenderPassesTableModel::nameColumn);
    click(model, table, diffuse, RenderPassesTableModel::samplesColumn);
    // Three passes fill rows 0 to 2, so row 3 is the first one past the end and -1 lies before the
    // start.
    click(model, table, 3, RenderPassesTableModel::exportColumn);
    click(model, table, -1, RenderPassesTableModel::exportColumn);
    EXPECT_EQ(selection(model, names).size(), 3u);

    click(model, table, diffuse, RenderPassesTableModel::exportColumn);
    const Selection withoutDiffuse{{RENDER_PASS_BEAUTY, "Beauty"}, {RENDER_PASS_REFLECTION_DIRECT, "Reflection direct"}};
    EXPECT_EQ(selection(model, names), withoutDiffuse);

    // A new render announces new images; the model refreshes on the message thread and keeps the
    // user's choice.
    const int imagesBefore = consumer.images.load();
    // The image count is read before the restart, so an image that arrives at once still counts as
    // new.
    target.restart();
    ASSERT_TRUE(consumer.waitForImageAfter(imagesBefore));
    // The model has only posted its refresh by now. Pumping the messages lets it run; without this
    // the checks below could still see the figures and ticks from before the restart.
    renderEngineTest::pumpMessages(100);
    EXPECT_EQ(model.getNumRows(), 3);
    EXPECT_EQ(selection(model, names), withoutDiffuse);

    // Unselecting sets the ticks to false but keeps their entries, which is why selecting all can
    // bring back all three, including the diffuse pass unticked earlier.
    model.selectNoPasses();
    EXPECT_TRUE(selection(model, names).empty());
    model.selectAllPasses();
    EXPECT_EQ(selection(model, names).size(), 3u);
    // Two clicks take the tick from true to false and back, so the count ends at three again.
    click(model, table, diffuse, RenderPassesTableModel::exportColumn);
    click(model, table, diffuse, RenderPassesTableModel::exportColumn);
    EXPECT_EQ(selection(model, names).size(), 3u);
}
} // namespace renderPassesTableModelTest
