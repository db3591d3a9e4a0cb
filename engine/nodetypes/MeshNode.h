#pragma once
// The scene's polygon and hair geometry: attribute arrays set by a client, or loaded from a
// geometry file (then a copy of the file's attributes, re-applied on every evaluation). One
// material pin per material name and, when object layers are imported, one object layer pin
// per object name. A geometry key shares the compiled geometry with every mesh of the same
// arrays.

#include "geometry/scene/MeshGeometryKey.h"
#include "nodes/ItemFileData.h"
#include "nodes/Node.h"

class FileMesh;

class MeshNode : public Node
{
public:
    // The factory: with the interactive flag it asks for a file and creates no node when none is
    // chosen or the file cannot be loaded.
    static Node* createInteractively(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                     bool interactive, bool configurePins, Vec2f position);

    MeshNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
             Vec2f position);
    ~MeshNode() override;

    // The file name, the package and the import settings show; the arrays only while they are
    // the node's own (no file names them), so that a scene file holds them whole.
    bool isAttributeVisible(AttributeId id) const override;
    FileName chooseFile(const std::string& titleSuffix) override;
    bool onEvaluate() override;
    // Only polygons a file gave: arrays of the node's own are written with the scene, since an
    // OBJ file would drop their hair, second and third UV sets, speeds, unused material names
    // and precision.
    bool needsFileData() const override;
    RefPtr<ItemFileData> createFileData(std::string& name) override;
    NodePin* createDynamicPin(NodePinType type, const std::string& name) override;
    bool followsFileData() const override { return true; }
    void fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem) override;

    // Holds the mesh (or none) and takes over its attributes, pins and materials.
    void setMesh(const RefPtr<FileMesh>& mesh);
    FileMesh* mesh() const;
    void rebuildPins();
    const MeshGeometryKey& geometryKey() const { return key; }

private:
    bool evaluateFileBacked();
    void evaluateAttributeBacked();
    // Back to the file loaded last (or all defaults without one).
    void restore(FileMesh* current);
    bool importSettingsEdited() const;
    void updateGeometryKey();

    MeshGeometryKey key;
};
