#include "render/DiscreteFileExporter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "image/ImageSaveJob.h"
#include "image/RenderResult.h"
#include "render/FileNameTemplate.h"

namespace discreteFileExport
{
// A name made from a template must stay a file inside the chosen directory: the template and
// the pass names are not trusted to be free of absolute paths or "..".
bool staysInside(const FileName& relative)
{
    const std::vector<std::string>& parts = relative.tokens();
    return !relative.isAbsolute() && !parts.empty() &&
           std::none_of(parts.begin(), parts.end(), [](const std::string& part) { return part == ".."; });
}
} // namespace discreteFileExport

DiscreteFileExporter::DiscreteFileExporter(RenderTarget& target, const FileName& outputDirectory,
                                           std::string nameTemplate, std::uint32_t tonemap, bool exr,
                                           ExrCompressionType exrCompression, bool halfFloats, bool queueSaves)
    : RenderPassesExporter(target, tonemap, queueSaves),
      directory(outputDirectory),
      fileTemplate(std::move(nameTemplate)),
      writeExr(exr),
      compression(exrCompression),
      half(halfFloats)
{
}

std::string DiscreteFileExporter::exportName(RenderPassId pass) const
{
    return renderPassName(pass);
}

bool DiscreteFileExporter::planFiles(const std::vector<RenderPassExport>& entries, std::vector<FileName>& files)
{
    const std::string timeStamp = FileNameTemplate::timeStampString();
    for (const RenderPassExport& entry : entries)
    {
        const std::string resolved =
            FileNameTemplate(fileTemplate, {{'l', entry.exportName}, {'e', writeExr ? "exr" : "png"}, {'t', timeStamp}})
                .resolve();
        const FileName relative(resolved);
        if (!discreteFileExport::staysInside(relative))
        {
            error = "the file name '" + resolved + "' of " + renderPassName(entry.id) +
                    " does not name a file inside the output directory";
            return false;
        }
        FileName file(directory, relative);
        const auto taken = std::find(files.begin(), files.end(), file);
        if (taken != files.end())
        {
            error = std::string("the render passes ") + renderPassName(entries[size_t(taken - files.begin())].id) +
                    " and " + renderPassName(entry.id) + " would both be saved as " + file.toString();
            return false;
        }
        files.push_back(std::move(file));
    }
    return true;
}

bool DiscreteFileExporter::collect(const std::vector<RenderPassExport>& entries)
{
    std::vector<FileName> files;
    if (!planFiles(entries, files))
        return false;
    for (size_t at = 0; at < entries.size(); ++at)
    {
        beginPass(entries[at].id);
        RefPtr<RenderResult> result(new RenderResult());
        if (!fetchPass(*result))
            return false;
        jobs.push_back(makeJob(result, files[at]));
    }
    return true;
}

RefPtr<ImageSaveJob> DiscreteFileExporter::makeJob(const RefPtr<RenderResult>& result, const FileName& file) const
{
    if (!writeExr)
        return RefPtr<ImageSaveJob>(
            new ImageSaveJob(result->pixels(), result->size(), result->pitch(), result->type(), false, -1, file));
    auto writer = std::make_unique<ExrWriter>(result->size(), compression);
    // A writer without the layer writes no file: the save then fails and says so.
    if (!writer->addRenderResult("", result, half))
        writer.reset();
    return RefPtr<ImageSaveJob>(new ImageSaveJob(std::move(writer), file, result));
}
