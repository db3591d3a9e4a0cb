// What a document node holds beyond the common record. Internal to the host.
#pragma once

#include <memory>
#include <vector>

#include "BaseDraw.h"
#include "BaseTime.h"
#include "DocumentUndo.h"
#include "Filename.h"
#include "NodeRecord.h"

// What the last whole evaluation (ExecutePasses with animation, expressions and caches) met:
// while nothing in the document depends on more than its own counters (no animation, no
// plug-in object or tag, no instance, cloner or emitter), the document's time and its list of
// top-level objects stay, an evaluation builds again only the top-level objects the change
// order shows changed, as a host evaluates what changed.
struct EvaluationMemo
{
    bool valid = false;
    bool independent = false;
    Float time = 0.0;
    UInt32 listDirty = 0;
    UInt64 stamp = 0;
};

struct DocumentRecord
{
    ListHead objects;
    ListHead materials;
    ListHead renderData;
    ListHead sceneHooks;
    ListHead layers;
    BaseTime time;
    BaseTime minTime;
    BaseTime maxTime {90.0, 30.0};
    Int32 fps = 30;
    Filename path;
    Filename name {"Untitled"};
    bool changed = false;
    std::vector<std::unique_ptr<BaseDraw>> draws;
    DocumentUndo undo;
    EvaluationMemo evaluation;
};

class BaseDocument;
// Whether a draw of the document must visit its objects (to draw the plug-in's objects): not
// while its last evaluation is current and met none.
bool hostDrawVisitsObjects(const BaseDocument* doc);

// Every registered scene hook gets its node in the document (in every open document).
void hostAddSceneHooks(BaseDocument* doc);
void hostAddSceneHooksToAllDocuments();
