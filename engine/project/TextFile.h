#pragma once
// The text of a file, for graphs whose content comes from a script file. The bytes are kept
// whole (zero bytes included); A_TEXT holds them for the node system, which stores texts up to
// their first zero byte.

#include <string>

#include "nodes/RefCounter.h"
#include "project/FileData.h"

class TextFile : public FileData
{
public:
    // The cached text of the file unless reload is asked; otherwise reads it and replaces the
    // cached item. Null when the file cannot be read, is no regular file, is larger than
    // maxTextFileBytes, or may not be read for the requesting item (FileData::mayRead).
    static RefPtr<TextFile> get(const FileReference& reference, bool reload, const NodeItem* requester = nullptr);

    explicit TextFile(const FileReference& reference);

    bool isMediaFile() const override { return false; }
    void loadContent(ProgressCallback callback, void* userData) override;
    bool saveContent(std::ostream& out, ProgressCallback callback, void* userData) override;
    bool isValid() const override { return loaded; }

    const std::string& text() const { return bytes; }

private:
    bool loaded = false;
    std::string bytes;
};

// Reads a whole file on disk (a regular one of at most maxTextFileBytes) or a whole package
// entry; false when it cannot be read.
bool readReferencedFile(const FileReference& reference, std::string& out);
