#pragma once
// What a work pane shows, as the A_TYPE attribute of its layout node stores it; the work-pane
// registry files the open panes under the same numbers.

#include <cstdint>

enum WorkPaneType : int32_t
{
    WORK_PANE_GRAPH_EDITOR = 1,
    WORK_PANE_NODE_INSPECTOR = 2,
    WORK_PANE_RENDER_VIEWPORT = 3,
    WORK_PANE_OUTLINER = 4,
};
