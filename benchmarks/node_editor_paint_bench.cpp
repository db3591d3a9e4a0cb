// The plug-in's node editor painting a material's shader tree of 40, 600 and 3,000 boxes (or
// the counts given as arguments), in the host stand-in with the plug-in started: the material's
// diffuse pin reads a binary tree of multiply textures whose leaves are marble textures with
// their preview pictures in place. The editor opens on the material as the user opens it and its
// graph area is painted alone, at its size, into an image: the first paint after opening, a
// repaint with nothing changed, and a repaint after one box was selected, at the opening view
// (zoom 1) and zoomed out to the editor's smallest wheel zoom (0.2) over the middle of the
// tree. The cost per box should not grow with the tree: the last line gives the cost per box of
// the largest tree over the smallest's (goal <= 1.3) and the slowest repaint at 600 boxes (goal <=
// 30 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "HostCanvas.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "materials/MatManager.h"
#include "nodeeditor/NodeEditorDlg.h"
#include "testing/PluginTestFixture.h"

namespace {

constexpr int kRepeats = 15;
constexpr Int32 kMultiplyInputs[2] = {1140, 1141};
constexpr Int32 kDiffuse = 2517;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

BaseShader* newShader(Int32 type, int index)
{
    BaseShader* s = BaseShader::Alloc(type);
    s->SetName(String((type == ID_MARBLE_TEXTURE ? "Marble " : "Multiply ") + std::to_string(index)));
    return s;
}

// A material whose tree holds boxes - 1 shaders: shader i reads shaders 2i + 1 and 2i + 2.
BaseMaterial* treeMaterial(BaseDocument* doc, int boxes)
{
    BaseMaterial* material = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    material->SetName(String("Tree " + std::to_string(boxes)));
    doc->InsertMaterial(material);
    const int shaders = boxes - 1;
    std::vector<BaseShader*> made;
    for (int i = 0; i < shaders; ++i)
    {
        const bool leaf = 2 * i + 1 >= shaders;
        BaseShader* s = newShader(leaf ? ID_MARBLE_TEXTURE : ID_MULTIPLY_TEXTURE, i);
        BaseList2D* owner = i == 0 ? static_cast<BaseList2D*>(material) : made[size_t((i - 1) / 2)];
        owner->InsertShader(s);
        owner->GetDataInstance()->SetLink(i == 0 ? kDiffuse : kMultiplyInputs[(i - 1) % 2], s);
        made.push_back(s);
    }
    doc->SetActiveMaterial(material);
    return material;
}

// The preview pictures as the preview thread hands them over, for every box that shows one.
void givePreviews(NodeGraphArea& area)
{
    if (area.preview() != nullptr)
    {
        area.preview()->resetQueue();
        while (area.preview()->isBusy())
            GeSleep(5);
    }
    for (cFuncBox* box : area.boxes)
    {
        // As big as the preview thread renders it: the box's preview edge at the zoom.
        const Int32 edge = std::max(Int32(box->zoom * box->previewSize), 2);
        BaseBitmap* picture = BaseBitmap::Alloc();
        picture->Init(edge, edge, 24);
        for (Int32 y = 0; y < edge; ++y)
            for (Int32 x = 0; x < edge; ++x)
                picture->SetPixel(x, y, 255 * x / edge, 255 * y / edge, 128);
        if (box->previewVisible && box->claimPreview())
            area.finishPreview(box, picture);
        BaseBitmap::Free(picture);
    }
}

struct Paints
{
    double first = 0, repaint = 0, selected = 0;
};

Paints paintTimes(NodeGraphArea& area, HostCanvas& canvas)
{
    Paints p;
    Clock::time_point start = Clock::now();
    area.HostPaint(canvas);
    p.first = millisecondsSince(start);
    std::vector<double> repaints, afterSelection;
    for (int r = 0; r < kRepeats; ++r)
    {
        start = Clock::now();
        area.HostPaint(canvas);
        repaints.push_back(millisecondsSince(start));
    }
    // One box in view changes its look: the root's neighbours are in view at the opening view.
    for (int r = 0; r < kRepeats; ++r)
    {
        const GraphPoint centre = area.s2p({area.viewSize.x / 2, area.viewSize.y / 2});
        cFuncBox* nearest = nullptr;
        double best = 1e300;
        for (cFuncBox* b : area.boxes)
            if (b->shown)
            {
                const double d = (b->pos + b->size * 0.5).distance(centre);
                if (d < best)
                    best = d, nearest = b;
            }
        area.selectAll(0);
        if (nearest != nullptr)
            nearest->selectBox(r % 2);
        start = Clock::now();
        area.HostPaint(canvas);
        afterSelection.push_back(millisecondsSince(start));
    }
    area.selectAll(0);
    p.repaint = median(repaints);
    p.selected = median(afterSelection);
    return p;
}

// The middle of the boxes' extent in view at the zoom.
void viewMiddle(NodeGraphArea& area, double zoom)
{
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (cFuncBox* b : area.boxes)
        if (b->shown)
        {
            minX = std::min(minX, b->pos.x), minY = std::min(minY, b->pos.y);
            maxX = std::max(maxX, b->pos.x + b->size.x), maxY = std::max(maxY, b->pos.y + b->size.y);
        }
    area.zoom = zoom;
    area.pan = {area.viewSize.x / 2 - zoom * (minX + maxX) / 2, area.viewSize.y / 2 - zoom * (minY + maxY) / 2};
}

struct Row
{
    int boxes;
    Paints open, zoomedOut;
};

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::unique_ptr<HostSession> session = plugintest::benchmarkPluginSession([] { return matManager != nullptr && rvlPrefs != nullptr; });
    if (!session)
        return 1;
    rvlPrefs->nodePreviews = true;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {40, 600, 3000};
    std::vector<Row> rows;
    for (int boxes : counts)
    {
        BaseDocument* doc = session->newDocument();
        SetActiveDocument(doc);
        BaseMaterial* material = treeMaterial(doc, boxes);
        if (!openNodeEditor(material) || nodeDlg == nullptr || nodeDlg->graphArea == nullptr)
        {
            std::printf("the node editor did not open\n");
            return 1;
        }
        nodeDlg->HostPaint();
        NodeGraphArea& area = *nodeDlg->graphArea;
        Int32 shownBoxes = 0;
        for (cFuncBox* b : area.boxes)
            shownBoxes += b->shown;
        if (shownBoxes != boxes)
        {
            std::printf("the editor shows %d boxes of %d\n", shownBoxes, boxes);
            return 1;
        }
        givePreviews(area);
        HostCanvas canvas(area.GetWidth(), area.GetHeight());
        Row row {boxes, {}, {}};
        area.zoom = 1;
        area.pan = {};
        row.open = paintTimes(area, canvas);
        viewMiddle(area, 0.2);
        row.zoomedOut = paintTimes(area, canvas);
        rows.push_back(row);
        if (boxes == counts.front())
            std::printf("graph area %d x %d\n", area.GetWidth(), area.GetHeight());
        closeNodeEditor();
        session->runPending();
    }
    std::printf("paint ms (first after opening / repaint / after one selection change), median of %d, and repaint us per box\n", kRepeats);
    std::printf("%8s | %9s %9s %9s %12s | %9s %9s %9s %12s\n", "boxes", "first", "repaint", "select", "us/box", "first", "repaint",
                "select", "us/box");
    std::printf("%8s | %44s | %44s\n", "", "opening view (zoom 1)", "zoomed out (0.2, middle)");
    for (const Row& r : rows)
        std::printf("%8d | %9.2f %9.2f %9.2f %12.3f | %9.2f %9.2f %9.2f %12.3f\n", r.boxes, r.open.first, r.open.repaint, r.open.selected,
                    1000.0 * r.open.repaint / r.boxes, r.zoomedOut.first, r.zoomedOut.repaint, r.zoomedOut.selected,
                    1000.0 * r.zoomedOut.repaint / r.boxes);
    const Row& small = rows.front();
    for (const Row& r : rows)
        std::printf("per-box repaint cost, %d boxes against %d: %.2f at the opening view, %.2f zoomed out\n", r.boxes, small.boxes,
                    (r.open.repaint / r.boxes) / (small.open.repaint / small.boxes),
                    (r.zoomedOut.repaint / r.boxes) / (small.zoomedOut.repaint / small.boxes));
    const Row& large = rows.back();
    const Row& middle = *std::min_element(rows.begin(), rows.end(),
                                          [](const Row& a, const Row& b) { return std::abs(a.boxes - 600) < std::abs(b.boxes - 600); });
    const auto worst = [](const Row& r) {
        return std::max({r.open.repaint, r.open.selected, r.zoomedOut.repaint, r.zoomedOut.selected});
    };
    std::printf("per-box cost %d against %d: %.2f (goal <= 1.3); %d boxes painted in %.1f ms at most (goal <= 30)\n", large.boxes,
                small.boxes,
                std::max((large.open.repaint / large.boxes) / (small.open.repaint / small.boxes),
                         (large.zoomedOut.repaint / large.boxes) / (small.zoomedOut.repaint / small.boxes)),
                middle.boxes, worst(middle));
    closeZizuzaLive();
    return 0;
}
