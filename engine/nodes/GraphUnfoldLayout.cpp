/*
 * Places the items of a node graph in horizontal rows: readers at the bottom, their sources above
 * them and the input linkers on top. The layout runs on temporary records that hold size, place
 * and links; the bottom row is packed first, then each higher row is pulled over the readers
 * already placed below it, and the results are written back to the items at the end. Nested graphs
 * are laid out by recursion. A second entry point leaves items that have a place alone and puts
 * the others in rows below them.
 */
#include "nodes/GraphUnfoldLayout.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NodeBoxMeasure.h"

namespace graphUnfoldLayoutDetail
{
constexpr float packedGap = 80.0f;
// The smallest gap that removeOverlaps leaves between neighbours; it is narrower than the packed
// gap so that boxes can stay close to their readers.
constexpr float placedGap = 10.0f;
// Above zero so that a block of unlinked records still has a total weight to divide by, and small
// so that a linked neighbour hardly moves for them: against a weight of 1, a wish 100 away shifts
// the block by about 0.1.
constexpr float unlinkedWeight = 0.001f;
// Places beyond this are no editor places; bounding the start keeps every sum of the layout far
// from the float range, so no row is handed an infinite or NaN place.
constexpr float farthestPlace = 1e30f;

Vec2f boundedPlace(Vec2f place)
{
    return Vec2f{std::clamp(place.x, -farthestPlace, farthestPlace),
                 std::clamp(place.y, -farthestPlace, farthestPlace)};
}

struct Record;

// One connection, stored twice: in the reader's in list and in the source's out list, with the
// same output and slot in both.
struct Link
{
    Record* other; // the source of an in-link, the reader of an out-link
    // Index among the outputs of the source; slot is the index among the inputs of the reader.
    int output;
    int slot;
};

// Working copy of one item during a layout. The position is the centre of the box, and nothing
// reaches the item until the layout is finished.
struct Record
{
    NodeItem* item;
    // Row 0 is the bottom one; a source normally has a higher row than its reader.
    unsigned row = 0;
    int slots = 0;
    int outputs = 0;
    Vec2f size{0.0f, 0.0f};
    Vec2f position{0.0f, 0.0f};
    std::vector<Link> in;
    std::vector<Link> out;

    float half() const { return size.x / 2.0f; }
    // Spreads the slots evenly inside the box: for a width of 120 and two slots they lie 20 to the
    // left and 20 to the right of the centre.
    float slotX(int slot) const { return position.x - half() + float(slot + 1) * size.x / float(slots + 1); }
    float outputX(int output) const
    {
        return position.x - half() + float(output + 1) * size.x / float(outputs + 1);
    }
};

using Row = std::vector<Record*>;

void sortByX(Row& row)
{
    // Stable, so records with the same x keep the order in which the row was filled.
    std::stable_sort(row.begin(), row.end(), [](const Record* a, const Record* b) {
        return a->position.x < b->position.x;
    });
}

void pack(Row& row)
{
    float previousRight = 0.0f;
    bool first = true;
    for (Record* record : row)
    {
        // The first box starts at x = 0. Widths of 100 and 60 give centres at 50 and at 100 + 80 +
        // 30 = 210.
        record->position.x = first ? record->half() : previousRight + packedGap + record->half();
        previousRight = record->position.x + record->half();
        first = false;
    }
}

// Rows of boxes packed from x = 0 with the packed gap, each row a pitch below the one before
// from y = top; a box that would end beyond the width starts the next row.
template <typename Width, typename Place>
void wrapInRows(size_t count, float rowWidth, float top, float pitch, Width width, Place place)
{
    float right = 0.0f;
    float y = top;
    bool rowEmpty = true;
    for (size_t i = 0; i < count; ++i)
    {
        const float w = width(i);
        float left = rowEmpty ? 0.0f : right + packedGap;
        // The test is skipped for an empty row, so a box wider than the limit still gets placed,
        // in a row of its own. With a limit of 300 and boxes of 100, two fit (0 to 100, 180 to
        // 280) and the third wraps.
        if (!rowEmpty && left + w > rowWidth)
        {
            y += pitch;
            left = 0.0f;
        }
        place(i, Vec2f{left + w / 2.0f, y});
        right = left + w;
        rowEmpty = false;
    }
}

// A link to a reader in the same row or above closes a cycle (a node reading itself, or a
// back edge that the levels cut): its weight would be infinite or negative.
bool isBackEdge(const Record& record, const Link& out)
{
    return out.other->row >= record.row;
}

// The weighted mean place under the readers; weight is the total link weight. Back edges are
// left out, so a record read only through them keeps its place like one without readers.
float barycentre(const Record& record, float& weight)
{
    float sum = 0.0f;
    weight = 0.0f;
    for (const Link& link : record.out)
    {
        if (isBackEdge(record, link))
            continue;
        // Nearer readers pull harder: one row below counts 1, two rows below 0.5. The back edge
        // test above keeps the difference at 1 or more.
        const float w = 1.0f / (float(record.row) - float(link.other->row));
        // Taking off the output's distance from the centre brings the output itself, not the
        // middle of the box, above the reader's slot.
        const float offset = record.outputX(link.output) - record.position.x;
        sum += w * (link.other->slotX(link.slot) - offset);
        weight += w;
    }
    if (weight == 0.0f)
    {
        weight = unlinkedWeight;
        return record.position.x;
    }
    return sum / weight;
}

// Places the row's records at their desired places, left to right, pushing overlapping ones
// into blocks that sit at the weighted mean of their members' wishes.
void removeOverlaps(Row& row)
{
    const size_t count = row.size();
    std::vector<float> desired(count);
    std::vector<float> weight(count);
    // The wishes are gathered before anything moves, because an unlinked record's wish is its
    // current place and the pushing below would change it.
    for (size_t i = 0; i < count; ++i)
        desired[i] = barycentre(*row[i], weight[i]);
    for (size_t i = 0; i < count; ++i)
    {
        row[i]->position.x = desired[i];
        size_t leftmost = i;
        float shift = 0.0f;
        auto leftEdge = [&]() { return row[leftmost]->position.x - row[leftmost]->half(); };
        while (leftmost > 0)
        {
            Record& neighbour = *row[leftmost - 1];
            // The shift is only tried out here: the block stays put while its shifted left edge is
            // compared, so a shift that would run into the next neighbour takes that one into the
            // block too.
            if (!(neighbour.position.x + neighbour.half() > leftEdge() - placedGap + shift))
                break;
            neighbour.position.x = leftEdge() - placedGap - neighbour.half();
            --leftmost;
            float weighted = 0.0f;
            float total = 0.0f;
            for (size_t k = leftmost; k <= i; ++k)
            {
                // Two boxes of width 100 that both want x = 0 with equal weight: the left one is
                // set to -110, the shift becomes (110 + 0) / 2 = 55, and they end at -55 and 55
                // with a gap of 10.
                weighted += weight[k] * (desired[k] - row[k]->position.x);
                total += weight[k];
            }
            shift = weighted / total;
        }
        row[leftmost]->position.x += shift;
        // The members are lined up again from the shifted leftmost one, which closes the block
        // with the placed gap throughout.
        for (size_t k = leftmost + 1; k <= i; ++k)
            row[k]->position.x = row[k - 1]->position.x + row[k - 1]->half() + placedGap + row[k]->half();
    }
}

// The record a connection from source comes from: an output linker stands for its graph.
Record* sourceRecord(Node* source, std::map<NodeItem*, Record*>& records, int& output)
{
    output = 0;
    NodeItem* item = source;
    if (source->isOutputLinker() && source->owner() != nullptr && !source->owner()->isPin)
    {
        const NodeGraph& graph = static_cast<const NodeGraph&>(*source->owner());
        const auto& outputs = graph.outputLinkers();
        // The place of the linker among its graph's outputs tells where on the graph's box the
        // connection starts.
        output = int(std::find(outputs.begin(), outputs.end(), source) - outputs.begin());
        item = static_cast<NodeGraph*>(source->owner());
    }
    auto found = records.find(item);
    // Null means that the source has no box in this layout, for instance because it lies outside
    // the graph; link then leaves the connection out.
    return found == records.end() ? nullptr : found->second;
}

void link(Record& reader, const NodePin& pin, int slot, std::map<NodeItem*, Record*>& records)
{
    if (pin.ownedItem() != nullptr || pin.connectedItem() == nullptr)
        return;
    int output = 0;
    Record* source = sourceRecord(pin.connectedItem(), records, output);
    if (source == nullptr)
        return;
    reader.in.push_back(Link{source, output, slot});
    source->out.push_back(Link{&reader, output, slot});
}
// The bottom row in rows no wider than the width, going down from where it lies: what takes
// part in connections first (its feeders sit above it), then the items that take part in none.
void wrapBottomRow(Row& row, float rowWidth, float pitch)
{
    // Needs a row that is not empty, as the first record gives the starting y. The partition is
    // stable, so both halves keep their order from left to right.
    std::stable_partition(row.begin(), row.end(), [](const Record* record) {
        return record->item->isLinker() || !record->in.empty() || !record->out.empty();
    });
    wrapInRows(row.size(), rowWidth, row.front()->position.y, pitch, [&](size_t i) { return row[i]->size.x; },
               [&](size_t i, Vec2f place) { row[i]->position = place; });
}
} // namespace graphUnfoldLayoutDetail

// The row width limits the bottom row alone, and zero or less turns wrapping off.
void GraphUnfoldLayout::layoutItems(NodeGraph& graph, float rowWidth)
{
    using namespace graphUnfoldLayoutDetail;
    if (!graph.isInspectable() || graph.ownedItems().empty())
        return;
    NodeGraph::Levels levels;
    graph.outputDistanceLevels(levels);

    // Links and rows hold plain pointers to records, so each record is allocated on its own and
    // stays where it is while the vector grows.
    std::vector<std::unique_ptr<Record>> storage;
    std::map<NodeItem*, Record*> records;
    std::vector<Row> rows;
    for (const auto& level : levels)
    {
        rows.emplace_back();
        for (NodeItem* item : level)
        {
            storage.push_back(std::make_unique<Record>());
            Record* record = storage.back().get();
            record->item = item;
            record->size = nodeBoxSize(item);
            record->position = boundedPlace(item->position());
            records[item] = record;
            // Input linkers get a record here but no place in the level's row; they are gathered
            // in the top row below.
            if (!item->isInputLinker())
                rows.back().push_back(record);
        }
    }
    if (!graph.inputLinkers().empty())
    {
        // A last row left empty is used for the input linkers instead of adding another one above
        // it.
        if (rows.empty() || !rows.back().empty())
            rows.emplace_back();
        for (Node* linker : graph.inputLinkers())
            rows.back().push_back(records[linker]);
    }
    if (!graph.outputLinkers().empty() && !rows.empty())
    {
        Row bottom;
        // Output linkers go first, in the graph's order. The later sort by x is stable, so this
        // order decides between equal places. The lookup relies on the levels having listed the
        // linkers.
        for (Node* linker : graph.outputLinkers())
            bottom.push_back(records[linker]);
        for (Record* record : rows.front())
            if (!record->item->isOutputLinker())
                bottom.push_back(record);
        rows.front() = std::move(bottom);
    }
    // Row numbers are set once the rows are final, since the link weights and the back edge test
    // depend on them.
    for (unsigned r = 0; r < rows.size(); ++r)
        for (Record* record : rows[r])
            record->row = r;

    // Linking needs a second pass: a reader's source may come later in storage and must already
    // have its record.
    for (const auto& owned : storage)
    {
        Record& record = *owned;
        if (record.item->isNode())
        {
            Node& node = static_cast<Node&>(*record.item);
            record.slots = int(node.pinCount());
            record.outputs = node.outType() != PT_UNKNOWN ? 1 : 0;
            // An input linker's own pin reads from outside this graph, so it makes no link.
            if (!node.isInputLinker())
                for (uint32_t i = 0; i < node.pinCount(); ++i)
                    link(record, *node.pinByIndex(i), int(i), records);
        }
        else
        {
            NodeGraph& sub = static_cast<NodeGraph&>(*record.item);
            record.slots = int(sub.inputLinkers().size());
            record.outputs = int(sub.outputLinkers().size());
            for (size_t k = 0; k < sub.inputLinkers().size(); ++k)
                if (NodePin* pin = sub.inputLinkers()[k]->findPin(P_INPUT))
                    link(record, *pin, int(k), records);
        }
    }

    for (Row& row : rows)
        sortByX(row);
    const float pitch = 4.0f * nodeBoxSize(&graph).y;
    const size_t n = rows.size();
    // Larger y is further down. With three rows and a pitch of 100, rows 0, 1 and 2 get 200, 100
    // and 0.
    for (size_t r = 0; r < n; ++r)
        for (Record* record : rows[r])
            record->position.y = float(n - 1 - r) * pitch;
    if (n > 0)
    {
        pack(rows[0]);
        if (rowWidth > 0.0f && !rows[0].empty() && rows[0].back()->position.x + rows[0].back()->half() > rowWidth)
            wrapBottomRow(rows[0], rowWidth, pitch);
    }
    // Goes upwards from the bottom, because a row's wishes are computed from the final x of the
    // rows below it.
    for (size_t r = 1; r < n; ++r)
    {
        Row& row = rows[r];
        // The input row keeps its order from left to right instead of being sorted by its readers;
        // packing supplies the place for linkers that nobody reads.
        if (r == n - 1 && !graph.inputLinkers().empty())
            pack(row);
        else
        {
            for (Record* record : row)
            {
                float weight = 0.0f;
                record->position.x = barycentre(*record, weight);
            }
            // removeOverlaps pushes against the left neighbour only, so the row has to be in the
            // order of the wishes first.
            sortByX(row);
        }
        removeOverlaps(row);
    }

    double meanX = 0.0;
    double meanY = 0.0;
    for (const auto& record : storage)
    {
        meanX += double(record->position.x);
        meanY += double(record->position.y);
    }
    const double count = double(graph.ownedItems().size());
    meanX /= count;
    meanY /= count;
    // With one record per owned item the mean place becomes the origin: x values of 0, 100 and 200
    // turn into -100, 0 and 100.
    for (const auto& record : storage)
        record->item->setPosition(
            Vec2f{float(double(record->position.x) - meanX), float(double(record->position.y) - meanY)});
}

void GraphUnfoldLayout::unfold(NodeGraph& graph)
{
    if (!graph.isInspectable() || graph.ownedItems().empty())
        return;
    std::vector<NodeGraph*> subGraphs;
    for (const auto& entry : graph.ownedItems())
        if (entry.first->isGraph())
            subGraphs.push_back(static_cast<NodeGraph*>(entry.first));
    // Nested graphs are finished before the graph that holds them.
    for (NodeGraph* sub : subGraphs)
        unfold(*sub);
    layoutItems(graph);
}

void GraphUnfoldLayout::placeItemsWithoutPlace(NodeGraph& graph, float rowWidth)
{
    using namespace graphUnfoldLayoutDetail;
    if (!graph.isInspectable() || graph.ownedItems().empty())
        return;
    std::vector<NodeItem*> unplaced;
    std::vector<NodeGraph*> subGraphs;
    bool anyPlaced = false;
    float left = 0.0f;
    float bottom = 0.0f;
    for (const auto& entry : graph.ownedItems())
    {
        NodeItem* item = entry.first;
        if (item->isGraph())
            subGraphs.push_back(static_cast<NodeGraph*>(item));
        if (!item->hasPlace())
        {
            unplaced.push_back(item);
            continue;
        }
        const Vec2f half{nodeBoxSize(item).x / 2.0f, nodeBoxSize(item).y / 2.0f};
        // The first placed item sets the bounds and later ones widen them; the initial zeros must
        // not count as a place.
        left = anyPlaced ? std::min(left, item->position().x - half.x) : item->position().x - half.x;
        bottom = anyPlaced ? std::max(bottom, item->position().y + half.y) : item->position().y + half.y;
        anyPlaced = true;
    }
    // Runs before the early return, so nested graphs are handled even if this level has nothing
    // left to place.
    for (NodeGraph* sub : subGraphs)
        placeItemsWithoutPlace(*sub, rowWidth);
    if (unplaced.empty())
        return;
    // With no placed item to keep clear of, the whole graph gets the full layout.
    if (!anyPlaced)
    {
        layoutItems(graph, rowWidth);
        return;
    }
    const float pitch = 4.0f * nodeBoxSize(&graph).y;
    const float width = rowWidth > 0.0f ? rowWidth : std::numeric_limits<float>::max();
    // The first row is centred one pitch below the lowest edge of the placed items; for a bottom
    // of 50 and a pitch of 100 that is y = 150.
    wrapInRows(unplaced.size(), width, boundedPlace({0.0f, bottom}).y + pitch, pitch,
               [&](size_t i) { return nodeBoxSize(unplaced[i]).x; },
               [&](size_t i, Vec2f place) {
                   // Rows are built from x = 0, so adding left lines them up with the leftmost
                   // placed edge: for left = -200 a first box of width 100 is centred at -150.
                   unplaced[i]->setPosition(boundedPlace(Vec2f{place.x + left, place.y}));
               });
}
