#pragma once
// Transforms for a scatter node from a text file: every twelve numbers are one 3x4 matrix, row
// by row, with the translation in the fourth column in the unit of A_GEOIMP_SCALE_UNIT. Loaded
// files are shared through the file data cache by file reference.

#include "project/FileData.h"

class ScatterFile : public FileData
{
public:
    // The cached file of the reference unless bypassed, otherwise a fresh read that takes the
    // matching settings (scale unit, inherit flag) first. Null when nothing could be read, or
    // when the file may not be read for the requesting item (FileData::mayRead).
    static RefPtr<ScatterFile> load(const FileReference& reference, const AttributeContainer& settings,
                                    bool bypassCache, const NodeItem* requester = nullptr);

    explicit ScatterFile(const FileReference& reference);

    bool isMediaFile() const override { return false; }
    void loadContent(ProgressCallback callback, void* userData) override;
    // Scatter files are never written into packages.
    bool saveContent(std::ostream& out, ProgressCallback callback, void* userData) override;
    // At least one matrix.
    bool isValid() const override;
};
