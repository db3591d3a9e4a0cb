#pragma once
// The file mesh of Wavefront OBJ files, on disk or inside a package: reads them with the OBJ
// reader, keeps the material records of the file, and writes a mesh back out as OBJ text.

#include <iosfwd>
#include <memory>

#include "import/FileMesh.h"
#include "import/ObjMaterialList.h"

class ObjFileMesh : public FileMesh
{
public:
    // The import options, the OBJ options and the mesh arrays, in one set.
    static const AttributeInfoSet& attributeInfos();

    ObjFileMesh(const FileReference& reference, const std::string& variant);
    ~ObjFileMesh() override;

    void loadContent(ProgressCallback callback, void* userData) override;
    bool saveContent(std::ostream& out, ProgressCallback callback, void* userData) override;
    MaterialList& materialList() override { return *materials; }
    ObjMaterialList& objMaterialList() { return *materials; }

    // The OBJ text of the mesh arrays; floats are written so that they read back exactly.
    void writeObj(std::ostream& out) const;
    // One default record per material name.
    void resetMaterials();

private:
    // Reads the file into the attributes; the reader's result code.
    int readFile(struct ObjData& data, ProgressCallback callback, void* userData);
    void resetMeshArrays();

    std::unique_ptr<ObjMaterialList> materials;
};
