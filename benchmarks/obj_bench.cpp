// The OBJ reader against tinyobjloader on the same files in the same run: the largest OBJ of the
// assimp test models and a generated OBJ of about 200 MB (positions, texture coordinates,
// normals and quads, written as exporters write them). Each parse runs in a child process of its
// own, so that its peak resident memory is its own; the best of several parses counts. Then a
// mesh written by the engine's OBJ writer is read back by both readers and compared bit for bit,
// and files of 10,000 to 80,000 distinct material and group names show the time per name.
// Prints Markdown tables.
//
//   obj_bench [models folder] [work folder] [names]
//   (defaults: /usr/share/assimp/models and the system's temporary folder; "names" runs only the
//   names part)

#include "import/FileMesh.h"
#include "import/ObjFileMesh.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"

#include <tiny_obj_loader.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace objBench
{

namespace fs = std::filesystem;
using Vec3f = Zizuza::Vec3<float>;

struct Counts
{
    size_t vertices = 0, normals = 0, uvs = 0, faces = 0;
};

struct Run
{
    double seconds = 0;
    long peakKilobytes = 0;
    Counts counts;
    bool ok = false;
};

Counts parseOurs(const std::string& path)
{
    RefPtr<FileMesh> mesh = FileMesh::load(FileReference(FileName(path), FileName()), "", nullptr, false);
    Counts counts;
    if (!mesh)
        return counts;
    AttributeContainer& a = mesh->attributes();
    counts.vertices = a.valueById(A_VERTICES).getFloat3Array()->size();
    counts.normals = a.valueById(A_NORMALS).getFloat3Array()->size();
    counts.uvs = a.valueById(A_UVWS).getFloat3Array()->size();
    counts.faces = a.valueById(A_VERTICES_PER_POLY).getIntArray()->size();
    return counts;
}

Counts parseTinyObj(const std::string& path)
{
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    tinyobj::ObjReader reader;
    Counts counts;
    if (!reader.ParseFromFile(path, config))
        return counts;
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    counts.vertices = attrib.vertices.size() / 3;
    counts.normals = attrib.normals.size() / 3;
    counts.uvs = attrib.texcoords.size() / 2;
    for (const tinyobj::shape_t& shape : reader.GetShapes())
        counts.faces += shape.mesh.num_face_vertices.size();
    return counts;
}

// Repeated parses in a child process: the best time, the counts and the child's peak resident
// memory (the largest single parse, as each parse frees what it built).
Run runInChild(Counts (*parse)(const std::string&), const std::string& path, int repeats)
{
    int channel[2];
    Run run;
    if (pipe(channel) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        Run result;
        for (int i = 0; i < repeats; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            result.counts = parse(path);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (i == 0 || seconds < result.seconds)
                result.seconds = seconds;
        }
        result.ok = true;
        const ssize_t written = write(channel[1], &result, sizeof(result));
        _exit(written == ssize_t(sizeof(result)) ? 0 : 1);
    }
    close(channel[1]);
    const ssize_t got = read(channel[0], &run, sizeof(run));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.ok = got == ssize_t(sizeof(run)) && run.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

Counts nothing(const std::string&)
{
    return Counts();
}

std::string largestObj(const std::string& folder)
{
    std::string largest;
    uintmax_t size = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && extension == ".obj" && entry.file_size() > size)
        {
            size = entry.file_size();
            largest = entry.path().string();
        }
    }
    return largest;
}

void appendFixed(std::string& out, float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    out.append(text, result.ptr);
}

// A wavy grid of quads with a position, texture coordinate and normal per grid point, in the
// "%f" form of common exporters, until the file reaches about the wanted size.
void generateObj(const std::string& path, uintmax_t wantedBytes)
{
    std::error_code error;
    if (fs::exists(path, error) && fs::file_size(path, error) >= wantedBytes)
        return;
    // About 172 bytes per grid point: v, vt and vn lines and one quad.
    const int side = int(std::sqrt(double(wantedBytes) / 172.0)) + 1;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    const auto flush = [&] {
        out.write(block.data(), std::streamsize(block.size()));
        block.clear();
    };
    out << "# generated grid of " << side << " x " << side << " points\nmtllib none.mtl\no grid\ng surface\n";
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            const float fx = float(x) * 0.01f, fy = float(y) * 0.01f;
            block += "v ";
            appendFixed(block, fx);
            block += ' ';
            appendFixed(block, std::sin(fx) * std::cos(fy));
            block += ' ';
            appendFixed(block, -fy);
            block += "\nvt ";
            appendFixed(block, float(x) / float(side));
            block += ' ';
            appendFixed(block, float(y) / float(side));
            block += "\nvn ";
            appendFixed(block, -std::cos(fx) * std::cos(fy));
            block += ' ';
            appendFixed(block, 1.0f);
            block += ' ';
            appendFixed(block, std::sin(fx) * std::sin(fy));
            block += '\n';
        }
        if (block.size() > (1 << 20))
            flush();
    }
    block += "usemtl grid\ns 1\n";
    for (int y = 0; y + 1 < side; ++y)
    {
        for (int x = 0; x + 1 < side; ++x)
        {
            const int corners[4] = {y * side + x + 1, y * side + x + 2, (y + 1) * side + x + 2, (y + 1) * side + x + 1};
            block += 'f';
            for (int c : corners)
            {
                const std::string index = std::to_string(c);
                block += ' ';
                block += index;
                block += '/';
                block += index;
                block += '/';
                block += index;
            }
            block += '\n';
        }
        if (block.size() > (1 << 20))
            flush();
    }
    flush();
}

// A mesh with awkward floats written by the engine's writer, read back by both readers.
void roundTrip(const std::string& path)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<Vec3f> positions, normals;
    const int count = 200000;
    for (int i = 0; i < count; ++i)
    {
        positions.push_back({value(random) * 1000.0f, value(random) * 1e-5f, value(random) * 3e7f});
        normals.push_back({value(random), value(random), 1.0f / float(i + 1)});
    }
    std::vector<int> sizes(count / 4, 4), corners(count);
    for (int i = 0; i < count; ++i)
        corners[size_t(i)] = i;
    std::string fileName;
    RefPtr<FileMesh> mesh = FileMesh::createObjForExport(nullptr, fileName);
    AttributeContainer& m = mesh->attributes();
    m.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(positions.data(), positions.size()));
    m.valueById(A_NORMALS).setFloat3Array(ConstRefArray<Vec3f>::copyOf(normals.data(), normals.size()));
    m.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(sizes.data(), sizes.size()));
    m.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(corners.data(), corners.size()));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!mesh->saveContent(out, nullptr, nullptr))
        {
            std::printf("round trip: the writer failed\n");
            return;
        }
    }

    RefPtr<FileMesh> ours = FileMesh::load(FileReference(FileName(path), FileName()), "", nullptr, false);
    size_t oursDiffer = 0;
    if (ours)
    {
        const auto p = ours->attributes().valueById(A_VERTICES).getFloat3Array();
        const auto n = ours->attributes().valueById(A_NORMALS).getFloat3Array();
        for (size_t i = 0; i < positions.size(); ++i)
            oursDiffer += (i >= p->size() || std::memcmp(&(*p)[i], &positions[i], sizeof(Vec3f)) != 0) +
                          (i >= n->size() || std::memcmp(&(*n)[i], &normals[i], sizeof(Vec3f)) != 0);
    }
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    tinyobj::ObjReader reader;
    const bool tinyOk = reader.ParseFromFile(path, config);
    size_t tinyDiffer = 0;
    const auto& attrib = reader.GetAttrib();
    for (size_t i = 0; i < positions.size(); ++i)
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = 3 * i + size_t(k);
            tinyDiffer += at >= attrib.vertices.size() || attrib.vertices[at] != positions[i][unsigned(k)];
            tinyDiffer += at >= attrib.normals.size() || attrib.normals[at] != normals[i][unsigned(k)];
        }
    std::printf("\nRound trip of %d positions and normals written by the OBJ writer:\n", count);
    std::printf("- engine reader: %s, %zu vectors differ\n", ours ? "read" : "FAILED", oursDiffer);
    std::printf("- tinyobjloader: %s, %zu components differ\n", tinyOk ? "read" : "FAILED", tinyDiffer);
}

// One triangle per distinct material and group name: the reader's time per name stays flat as
// the count grows when names are found without searching every name before them.
void generateNamedObj(const std::string& path, int names)
{
    std::ofstream out(path, std::ios::binary);
    out << "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    for (int i = 0; i < names; ++i)
        out << "usemtl material_" << i << "\ng group_" << i << "\nf 1 2 3\n";
}

// The time per name at 80,000 names over the time per name at 20,000 (flat is 1.0).
double namesScaling(const std::string& work)
{
    std::printf("\nDistinct usemtl and g names, one triangle each (engine reader through FileMesh::load):\n\n"
                "| names | MB | best seconds | microseconds per name |\n|---|---|---|---|\n");
    double perName20k = 0.0, perName80k = 0.0;
    for (int names : {10000, 20000, 40000, 80000})
    {
        const std::string path = work + "/obj_bench_names.obj";
        generateNamedObj(path, names);
        std::error_code error;
        const double megabytes = double(fs::file_size(path, error)) / 1e6;
        const Run run = runInChild(&parseOurs, path, 3);
        const double perName = run.seconds * 1e6 / names;
        std::printf("| %d | %.1f | %.4f | %.2f |\n", names, megabytes, run.seconds, perName);
        if (names == 20000)
            perName20k = perName;
        if (names == 80000)
            perName80k = perName;
    }
    return perName20k > 0.0 ? perName80k / perName20k : 0.0;
}

void report(const std::string& label, const std::string& path, int repeats)
{
    std::error_code error;
    const double megabytes = double(fs::file_size(path, error)) / 1e6;
    const Run baseline = runInChild(&nothing, path, 1);
    const Run ours = runInChild(&parseOurs, path, repeats);
    const Run tiny = runInChild(&parseTinyObj, path, repeats);
    const auto line = [&](const char* reader, const Run& run) {
        std::printf("| %s | %s | %.1f | %.4f | %.0f | %.1f | %zu | %zu | %zu | %zu |\n", label.c_str(), reader, megabytes,
                    run.seconds, run.ok && run.seconds > 0 ? megabytes / run.seconds : 0.0,
                    double(run.peakKilobytes - baseline.peakKilobytes) / 1024.0, run.counts.vertices,
                    run.counts.normals, run.counts.uvs, run.counts.faces);
    };
    line("engine", ours);
    line("tinyobjloader", tiny);
    std::printf("|  | engine / tinyobjloader time | | %.2f | | | | | | |\n",
                tiny.seconds > 0 ? ours.seconds / tiny.seconds : 0.0);
}

} // namespace objBench

int main(int argc, char** argv)
{
    using namespace objBench;
    const std::string models = argc > 1 ? argv[1] : "/usr/share/assimp/models";
    const std::string work = argc > 2 ? argv[2] : fs::temp_directory_path().string();
    if (argc > 3 && std::strcmp(argv[3], "names") == 0)
    {
        std::printf("per-name time, 80k / 20k names: %.2f (goal: flat, 1.0)\n", namesScaling(work));
        return 0;
    }
    const std::string largest = largestObj(models);
    if (largest.empty())
    {
        std::fprintf(stderr, "no OBJ file below %s\n", models.c_str());
        return 1;
    }
    const std::string generated = work + "/obj_bench_grid.obj";
    generateObj(generated, 200u * 1000u * 1000u);

    std::printf("| file | reader | MB | best seconds | MB/s | peak MiB above an idle child | vertices | normals | uvs | "
                "faces |\n|---|---|---|---|---|---|---|---|---|---|\n");
    report(fs::path(largest).filename().string(), largest, 50);
    report("generated grid", generated, 3);
    roundTrip(work + "/obj_bench_roundtrip.obj");
    const double namesRatio = namesScaling(work);
    std::printf("per-name time, 80k / 20k names: %.2f (goal: flat, 1.0)\n", namesRatio);
    return 0;
}
