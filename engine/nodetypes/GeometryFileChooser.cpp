/*
 * Builds the request for an open-file dialog from a geometry node and returns the browser's
 * answer.
 */
#include "nodetypes/GeometryFileChooser.h"

#include "base/FileBrowser.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/NodeItem.h"

FileName chooseGeometryFile(const NodeItem& item, const char* title, const char* patterns,
                            const std::string& titleSuffix)
{
    FileBrowseRequest request;
    // "Select mesh file" with the suffix "Tree" becomes "Select mesh file: Tree"; an empty suffix
    // adds no colon.
    request.title = std::string(title) + (titleSuffix.empty() ? std::string() : ": " + titleSuffix);
    request.patterns = patterns;
    request.open = true;
    request.directoryPreference = A_LAST_GEOMETRY_DIRECTORY;
    // An item without A_FILENAME leaves the initial file unset.
    if (const AttributeValue* file = item.attributes().find(A_FILENAME))
        request.initialFile = FileName(file->getString());
    return browseForFile(request);
}
