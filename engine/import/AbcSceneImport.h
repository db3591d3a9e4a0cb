#pragma once
// The step that turns an open Alembic archive into the content of a geometry archive graph.
// The scene loader installs itself here; without one every import fails, so a geometry archive
// keeps its previous content and file name.

#include <string>

#include "nodes/RefCounter.h"

class AlembicArchive;
class NodeGraph;

// True when the graph now shows the archive; name is the archive file's name.
using AbcSceneImporter = bool (*)(NodeGraph& target, const std::string& name, const RefPtr<AlembicArchive>& archive);

// Replaces the installed importer (null removes it) and returns the previous one.
AbcSceneImporter setAbcSceneImporter(AbcSceneImporter importer);
bool importAbcScene(NodeGraph& target, const std::string& name, const RefPtr<AlembicArchive>& archive);
