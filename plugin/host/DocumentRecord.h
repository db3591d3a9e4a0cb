// What a document node holds beyond the common record. Internal to the host.
#pragma once

#include <memory>
#include <vector>

#include "BaseDraw.h"
#include "BaseTime.h"
#include "DocumentUndo.h"
#include "Filename.h"
#include "NodeRecord.h"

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
};

class BaseDocument;
// Every registered scene hook gets its node in the document (in every open document).
void hostAddSceneHooks(BaseDocument* doc);
void hostAddSceneHooksToAllDocuments();
