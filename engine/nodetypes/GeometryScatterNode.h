#pragma once
// Instances its geometry at a list of transforms, set directly or loaded from a scatter
// transform file named by A_FILENAME and A_PACKAGE.

#include "nodes/ItemFileData.h"
#include "nodes/Node.h"

class ScatterFile;

class GeometryScatterNode : public Node
{
public:
    GeometryScatterNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                        Vec2f position);
    ~GeometryScatterNode() override;

    // A_RELOAD never shows; A_TRANSFORMS only while the transforms are the node's own.
    bool isAttributeVisible(AttributeId id) const override;
    FileName chooseFile(const std::string& titleSuffix) override;
    // Loads the named file when it changed or a reload is asked for; a failed load restores
    // the name of the file loaded last and keeps its transforms.
    bool onEvaluate() override;
    bool followsFileData() const override { return true; }
    void fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem) override;

    // Holds the file and takes over its transforms and settings.
    void setScatterFile(const RefPtr<ScatterFile>& file);
    ScatterFile* scatterFile() const;
};
