#pragma once
// OpenEXR writes a file through this stream, so that a write that fails anywhere, the line
// offsets OpenEXR writes while it closes the file included, is known to the caller (OpenEXR's own
// file stream reports no error from its close, and its output file swallows those of its close).

#include <cstdint>
#include <string>

#include <OpenEXR/ImfIO.h>

#include "image/ImageFileOutput.h"

class ExrFileOStream : public Imf::OStream
{
public:
    explicit ExrFileOStream(const std::string& path) : Imf::OStream(path.c_str()), file(path) {}

    bool isOpen() const { return file.isOpen(); }
    // Throws on failure, as OpenEXR expects.
    void write(const char c[], int n) override;
    uint64_t tellp() override { return uint64_t(file.tell()); }
    void seekp(uint64_t pos) override;
    // After OpenEXR has closed its output: false, with the file removed, when anything failed.
    bool finish() { return file.finish(); }

private:
    ImageFileOutput file;
};
