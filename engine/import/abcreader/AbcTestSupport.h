/*
 * Locates the test archives and turns the contents of one into lines of text that can be compared
 * between reads. Walk::archive() writes the metadata and time samplings, then descends through
 * object(), which takes an object's properties first, then its schema, then its children. Nearly
 * every step runs inside guarded(), so an Exception ends only the innermost guarded step and is
 * added to the errors. Text, errors and counters add up over all calls on one Walk, so separate
 * results need separate walks.
 */
#pragma once
// Shared by the archive reader's tests: where the test archives are, and a walk that reads
// everything an archive holds (objects, properties, samples and the schemas on top of them)
// into a text, carrying on past errors the way the scene loader does.

#include "AbcException.h"
#include "ICameraSchema.h"
#include "ICurvesSchema.h"
#include "IFaceSetSchema.h"
#include "IPolyMeshSchema.h"
#include "ISubDSchema.h"
#include "IXformSchema.h"
#include "MemoryArchive.h"
#include "Visibility.h"

#include <Imath/ImathMatrix.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Has to be a macro used directly in the test body: GTEST_SKIP() returns from the function it
// stands in, so inside a helper it would leave only the helper and the test would run on.
#define SKIP_WITHOUT_ABC_DATA()                                                                                     \
    if (!abcTestSupport::haveData())                                                                                \
    GTEST_SKIP() << "the Alembic test archives are not at " << abcTestSupport::dataDir()                            \
                 << " (the shared data folder beside the checkout)"

namespace abcTestSupport {

using namespace AbcReader;

inline std::string dataDir()
{
    // ZIZUZA_ALEMBIC_DATA has to be defined wherever this header is compiled, as a text without a
    // trailing slash, since the callers add their own.
    return ZIZUZA_ALEMBIC_DATA;
}

inline bool haveData()
{
    // Asks for the valid subfolder, so a data folder that exists but lacks it counts as absent and
    // the tests are skipped.
    return std::filesystem::is_directory(dataDir() + "/valid");
}

inline std::string dataPath(const std::string& relative)
{
    return dataDir() + "/" + relative;
}

// The archives of one folder of the test data, sorted by name.
inline std::vector<std::string> archivesIn(const std::string& folder)
{
    std::vector<std::string> paths;
    // The iterator throws when the folder does not exist, and its order is unspecified, hence the
    // sort afterwards. Subfolders are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(dataPath(folder)))
        if (entry.path().extension() == ".abc")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A file that cannot be opened gives an empty vector, not an error. Binary mode keeps line-end
// bytes from being translated on Windows.
inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Seventeen significant digits identify a double exactly, so different finite values never share a
// text. The longest result, such as -1.7976931348623157e+308, has 24 characters and fits the
// buffer.
inline std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

inline std::string hex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        // The high half comes first: 0x3f gives 3 and then f.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Describes a sample by its extents and a digest of its contents, which keeps the text short
// however large the array is.
inline std::string sampleText(const ArraySample& sample)
{
    std::string text = "dims";
    for (uint64_t extent : sample.getDimensions().extents())
        text += " " + std::to_string(extent);
    // Stays all zero for wide strings, whose contents are not digested: for those only the
    // dimensions tell samples apart.
    uint8_t digest[16] = {};
    if (sample.getDataType().pod == kStringPOD)
    {
        // String samples are std::string objects, whose own bytes hold pointers that change from
        // run to run. The digest is therefore taken over their characters.
        const auto* texts = static_cast<const std::string*>(sample.getData());
        std::string joined;
        // The mark after each text keeps the borders visible: "ab", "c" joins to ab|c| but "a",
        // "bc" to a|bc|. The count is elements times extent, as one element can hold several
        // strings.
        for (size_t i = 0; i < sample.size() * sample.getDataType().extent; ++i)
            joined += texts[i] + '|';
        digestBytes(joined.data(), joined.size(), digest);
    }
    else if (sample.getDataType().pod != kWstringPOD)
        digestBytes(sample.getData(), sample.numBytes(), digest);
    return text + " data " + hex(digest, 16);
}

// Reads everything below an object. Errors are collected and the walk goes on with the next
// property or child, so that one damaged part does not hide the rest.
class Walk
{
public:
    // Sample indices read per property: all by default.
    size_t maxSamples = SIZE_MAX;
    // Without the text, a walk only reads (for measuring what reading allocates).
    bool describe = true;

    // Gets lines only while describe is set, whereas errors and the counters are kept either way.
    std::string text;
    std::vector<std::string> errors;
    // Counted on entry, before anything is read, so objects that turn out damaged are included.
    size_t objects = 0;
    // Counts the samples of scalar and array properties, each before its read. What the schemas
    // read on top is not counted.
    size_t samples = 0;

    // Only the descent from the top object is guarded. An Exception raised by the metadata or a
    // time sampling reaches the caller and ends the walk before any object is read.
    void archive(const IArchive& archive)
    {
        line("archive metadata " + archive.getMetaData().serialize());
        for (size_t i = 0; i < archive.getNumTimeSamplings(); ++i)
        {
            const TimeSampling& sampling = *archive.getTimeSampling(i);
            std::string times;
            for (double time : sampling.getStoredTimes())
                times += " " + number(time);
            line("time sampling " + std::to_string(i) + " per cycle "
                 + std::to_string(sampling.getTimeSamplingType().getNumSamplesPerCycle()) + " period "
                 + number(sampling.getTimeSamplingType().getTimePerCycle()) + " times" + times + " max "
                 + std::to_string(archive.getMaxNumSamplesForTimeSamplingIndex(i)));
        }
        guarded([&] { object(archive.getTop()); });
    }

    // Properties, schema and each child have a guard of their own, so damage in one leaves the
    // others readable. What runs outside them, such as getNumChildren(), is caught one level up,
    // by the guard around this call.
    void object(const IObject& object)
    {
        ++objects;
        line("object " + object.getFullName() + " {" + object.getMetaData().serialize() + "}"
             + (object.isInstanceRoot() ? " instance of " + object.instanceSourcePath() : ""));
        guarded([&] { compound(object.getProperties(), "  "); });
        guarded([&] { schemas(object); });
        // The parameter hides the method of the same name, so the recursive call needs this->.
        for (size_t i = 0; i < object.getNumChildren(); ++i)
            guarded([&] { this->object(object.getChild(i)); });
    }

    // Runs one step and records an Exception as an error and a line of text. Guards nest, and the
    // innermost one takes the error, so it is recorded once; lines written before the failure
    // stay. Other exceptions, such as std::bad_alloc, pass through and end the walk.
    template <class Function>
    void guarded(Function function)
    {
        try
        {
            function();
        }
        catch (const Exception& error)
        {
            errors.push_back(error.what());
            line(std::string("error: ") + error.what());
        }
    }

private:
    void line(const std::string& value)
    {
        if (describe)
            text += value + "\n";
    }

    // With maxSamples at 1, a property of 24 samples is read at index 0 only; with the default all
    // 24 are read.
    size_t sampleCount(size_t available) const { return std::min(available, maxSamples); }

    // A property that fails costs only itself. A header that cannot be fetched lies outside the
    // guard and ends this compound.
    void compound(const ICompoundProperty& compound, const std::string& indent)
    {
        for (size_t i = 0; i < compound.getNumProperties(); ++i)
        {
            const PropertyHeader& header = compound.getPropertyHeader(i);
            guarded([&] { property(compound, header, indent); });
        }
    }

    // The line with name and type is written before the property is opened, so the text still
    // shows which one an error belongs to. Compounds recurse with two more blanks of indent.
    void property(const ICompoundProperty& parent, const PropertyHeader& header, const std::string& indent)
    {
        const std::string what = indent + header.name + " {" + header.getMetaData().serialize() + "}";
        if (header.isCompound())
        {
            line(what + " compound");
            compound(ICompoundProperty(parent, header.name), indent + "  ");
            return;
        }
        line(what + " " + podName(header.dataType.pod) + "[" + std::to_string(header.dataType.extent) + "] ts "
             + std::to_string(header.timeSamplingIndex));
        if (header.isScalar())
            scalar(IScalarProperty(parent, header.name), indent);
        else
            array(IArrayProperty(parent, header.name), indent);
    }

    // The buffer has to match the stored type, because get() fills in as many values as the extent
    // says: string objects for the two text types, plain bytes for the rest.
    void scalar(const IScalarProperty& property, const std::string& indent)
    {
        line(indent + " samples " + std::to_string(property.getNumSamples()) + (property.isConstant() ? " constant" : ""));
        const DataType type = property.getDataType();
        for (size_t i = 0; i < sampleCount(property.getNumSamples()); ++i)
        {
            ++samples;
            if (type.pod == kStringPOD)
            {
                std::vector<std::string> texts(type.extent);
                property.get(texts.data(), ISampleSelector(index_t(i)));
                std::string joined;
                for (const std::string& text : texts)
                    joined += "\"" + text + "\"";
                line(indent + "  " + joined);
            }
            else if (type.pod == kWstringPOD)
            {
                std::vector<std::wstring> texts(type.extent);
                property.get(texts.data(), ISampleSelector(index_t(i)));
                // Wide texts are read, to exercise the reader, but only their number is written.
                line(indent + "  " + std::to_string(texts.size()) + " wide texts");
            }
            else
            {
                std::vector<uint8_t> bytes(type.numBytes());
                property.get(bytes.data(), ISampleSelector(index_t(i)));
                // The bytes appear in memory order, so a 32-bit integer 1 reads 01000000 on a
                // little-endian machine.
                line(indent + "  " + hex(bytes.data(), bytes.size()));
            }
        }
    }

    // Reads each sample in three ways, as key, as dimensions and as data, so that an error in any
    // of these paths shows.
    void array(const IArrayProperty& property, const std::string& indent)
    {
        line(indent + " samples " + std::to_string(property.getNumSamples()) + (property.isConstant() ? " constant" : ""));
        for (size_t i = 0; i < sampleCount(property.getNumSamples()); ++i)
        {
            ++samples;
            const ISampleSelector selector{index_t(i)};
            ArraySampleKey key;
            property.getKey(key, selector);
            Dimensions dimensions;
            property.getDimensions(dimensions, selector);
            ArraySamplePtr sample;
            property.get(sample, selector);
            // Recorded without throwing, so the sample is still described and the later ones are
            // still read.
            if (!(dimensions == sample->getDimensions()))
                errors.push_back("dimensions read alone differ from those of the sample");
            // The digest from the key stands beside the one computed from the data, so a change in
            // either shows in the text.
            line(indent + "  key " + std::to_string(key.numBytes) + " " + hex(key.digest, 16) + " " + sampleText(*sample));
        }
    }

    // A parameter the object does not have is passed over in silence. The loop runs over the
    // schema's sample count, not the parameter's own, so the parameter has to answer for every
    // index of the schema, each under its own guard.
    template <class Param>
    void param(const char* what, const Param& parameter, size_t samplesOfSchema)
    {
        if (!parameter.valid())
            return;
        line(std::string("  ") + what + (parameter.isIndexed() ? " indexed" : "") + " scope "
             + std::to_string(parameter.getScope()));
        for (size_t i = 0; i < sampleCount(samplesOfSchema); ++i)
            guarded([&] { line("    expanded " + sampleText(*parameter.getExpandedValue(index_t(i))->untyped())); });
    }

    // Written row by row. Imath keeps the translation in the last row, so it is found in numbers
    // 13 to 15.
    void matrix(const Imath::M44d& m)
    {
        std::string values;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                values += " " + number(m[row][column]);
        line("    matrix" + values);
    }

    // Writes the visibility and then the details of at most one schema, the first whose name
    // matches. The visibility loop has no guard of its own: a failure there also skips the schema
    // of this object, but not its children.
    void schemas(const IObject& object)
    {
        const ICharProperty visibility = GetVisibilityProperty(object);
        if (visibility.valid())
            for (size_t i = 0; i < sampleCount(visibility.getNumSamples()); ++i)
                line("  visible " + std::to_string(visibility.getValue(index_t(i))));
        // Loosely: an object that only names its schema is read as one, to reach its damage.
        const MetaData& header = object.getMetaData();
        if (namesSchema(header, kPolyMeshInfo))
        {
            const IPolyMeshSchema mesh(object);
            line("  poly mesh topology " + std::to_string(mesh.getTopologyVariance()) + " samples "
                 + std::to_string(mesh.getNumSamples()));
            param("uv", mesh.getUVsParam(), mesh.getNumSamples());
            param("N", mesh.getNormalsParam(), mesh.getNumSamples());
            faceSets(mesh);
        }
        else if (namesSchema(header, kSubDInfo))
        {
            const ISubDSchema subd(object);
            line("  subd topology " + std::to_string(subd.getTopologyVariance()));
            // A scheme property that is absent or has no samples is left out of the text. Without
            // the count test, getValue() would be asked for a sample that is not there.
            if (subd.getSubdivisionSchemeProperty().valid() && subd.getSubdivisionSchemeProperty().getNumSamples() > 0)
                line("  scheme " + subd.getSubdivisionSchemeProperty().getValue());
            param("uv", subd.getUVsParam(), subd.getNumSamples());
            faceSets(subd);
        }
        else if (namesSchema(header, kCurvesInfo))
        {
            const ICurvesSchema curves(object);
            line("  curves topology " + std::to_string(curves.getTopologyVariance()));
            // A guard per sample, so a damaged one hides neither the later samples nor the widths
            // and uvs read after the loop.
            for (size_t i = 0; i < sampleCount(curves.getNumSamples()); ++i)
                guarded([&] {
                    const CurvesSample sample = curves.getValue(index_t(i));
                    line("    type " + std::to_string(sample.getType()) + " wrap " + std::to_string(sample.getWrap())
                         + " basis " + std::to_string(sample.getBasis()));
                });
            param("width", curves.getWidthsParam(), curves.getNumSamples());
            param("uv", curves.getUVsParam(), curves.getNumSamples());
        }
        else if (namesSchema(header, kXformInfo))
        {
            const IXformSchema xform(object);
            line("  xform samples " + std::to_string(xform.getNumSamples()) + " constant identity "
                 + std::to_string(xform.isConstantIdentity()));
            for (size_t i = 0; i < sampleCount(xform.getNumSamples()); ++i)
                guarded([&] {
                    const XformSample sample = xform.getValue(index_t(i));
                    // Written before the matrix is computed, so the operation count still shows
                    // when getMatrix() fails.
                    line("    ops " + std::to_string(sample.getNumOps()) + " inherits "
                         + std::to_string(sample.getInheritsXforms()));
                    matrix(sample.getMatrix());
                });
        }
        else if (namesSchema(header, kCameraInfo))
        {
            const ICameraSchema camera(object);
            for (size_t i = 0; i < sampleCount(camera.getNumSamples()); ++i)
                guarded([&] {
                    // The values are gathered before the line is written, so a camera sample that
                    // fails leaves an error line and no half-filled one.
                    std::string values;
                    const CameraSample sample = camera.getValue(index_t(i));
                    for (double value : sample.values())
                        values += " " + number(value);
                    line("  core" + values);
                });
        }
    }

    // Serves both polygon meshes and subdivision surfaces through their common base. A failure
    // while listing the names skips all face sets of the mesh; a failure within one set ends that
    // set at the bad sample and goes on with the next name.
    void faceSets(const IMeshSchemaBase& mesh)
    {
        std::vector<std::string> names;
        mesh.getFaceSetNames(names);
        for (const std::string& name : names)
            guarded([&] {
                const IFaceSet object = mesh.getFaceSet(name);
                const IFaceSetSchema& faceSet = object.getSchema();
                for (size_t i = 0; i < sampleCount(faceSet.getNumSamples()); ++i)
                    line("  face set " + name + " " + sampleText(*faceSet.getFaces(index_t(i))->untyped()));
            });
    }
};

} // namespace abcTestSupport
