#pragma once
// Exports every chosen pass as a file of its own (EXR or PNG) in one directory, named from a
// template ("%l" the pass's display name, "%e" the extension, "%t" the time of day). Names that
// leave the directory or that two passes share are refused before anything is fetched.

#include <string>
#include <vector>

#include "base/FileName.h"
#include "image/ExrWriter.h"
#include "render/RenderPassesExporter.h"

class DiscreteFileExporter : public RenderPassesExporter
{
public:
    // compression and half apply to EXR files only.
    DiscreteFileExporter(RenderTarget& target, const FileName& directory, std::string fileTemplate,
                         std::uint32_t tonemapType, bool writeExr, ExrCompressionType compression, bool half,
                         bool queueSaves);

    // The pass's display name, the beauty pass's ("Beauty") included.
    std::string exportName(RenderPassId pass) const override;

protected:
    bool collect(const std::vector<RenderPassExport>& entries) override;

private:
    // One file per entry, all with the same time of day; false (with error set) when a name
    // leaves the directory or names the file of another entry.
    bool planFiles(const std::vector<RenderPassExport>& entries, std::vector<FileName>& files);
    RefPtr<ImageSaveJob> makeJob(const RefPtr<RenderResult>& result, const FileName& file) const;

    FileName directory;
    std::string fileTemplate;
    bool writeExr;
    ExrCompressionType compression;
    bool half;
};
