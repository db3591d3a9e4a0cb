// DRUX packages as plug-in materials, for a MatConverter: the package loads into an engine root
// graph of its own, its material node becomes a plug-in material named after the package file.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

class MatConverter;

class DruxImport
{
public:
    explicit DruxImport(MatConverter& converter) : converter_(converter) {}

    // With an empty file the user picks one; an empty target folder is the document's (or the
    // host's folder 8) "tex" folder.
    BaseMaterial* importDRUX(Filename file, String targetFolder);
    static Zizuza::ApiNode* findMatNodeFromNodeGraph(Zizuza::ApiNodeGraph* graph);

private:
    MatConverter& converter_;
};
