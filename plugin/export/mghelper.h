// MoGraph clone colours. The engine has no colour per clone: the colours of all clones of the
// scene are baked into one float image, 1000 pixels a row, written into the engine image nodes
// that stand for the host's MoGraph colour shaders, and every clone's mesh looks its pixel up
// through its third UV set (clonePixel).
#pragma once

#include <deque>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"

// One registered generator: where its clones start in the scene's numbering and a copy of its
// clones' colours and flags (the host's data may go before the colours are baked).
class MgHelper
{
public:
    explicit MgHelper(BaseObject* generator) : generator(generator) {}
    // Reads the clone data of the generator; the clone count, 0 without data.
    Int32 checkCloner(BaseObject* generator);
    // Appends the materials that may show clone colours: the generator's own texture tags'
    // (each once), then those of every object below it (depth first).
    void findMaterials(GeDynamicArray<BaseMaterial*>& list);
    // Outside the copied arrays: (0, 0, 0) and 0.
    Vector64 colourOf(Int32 clone) const;
    Int32 flagsOf(Int32 clone) const;

    Int32 colourFlag = 0;
    Int32 cloneCount = 0;
    Int32 firstClone = 0;
    BaseObject* generator = nullptr;
    std::vector<Vector64> colours;
    std::vector<Int32> flags;
};

class MgManager
{
public:
    void reset();
    // Registers the record's generator when an enabled effector of its list colours clones;
    // the record's mgHelper becomes the entry (null otherwise).
    MgHelper* addGenerator(HierarchyData* rec);
    // 1 when a generator colours its clones and a clone lies in mesh group 0.
    Int32 needExtraUVW() const;
    // The materials a mix material mixes (depth first), then the mix itself; plain materials
    // alone. A mix that names itself adds nothing; one met again on its own path is a leaf.
    void recursiveAddMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& out);
    // Bakes the clone colours and writes them into the colour nodes of the generators'
    // materials' links; colourProfile 1 converts linear colours to sRGB.
    void generateColors(Int32 colourProfile);
    // The colour image of the last generateColors, row after row.
    const std::vector<Vector64>& lastColours() const { return colours_; }

    // Entries keep their place until reset: records point at them.
    std::deque<MgHelper> entries;
    Int32 currentFirstClone = 0;
    Int32 cloneTotal = 0;
    Int32 colourUsed = 0;
    Int32 extraUv = 0;

private:
    void addMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& out, std::vector<BaseMaterial*>& path);
    std::vector<Vector64> colours_;
};

// Writes the colours (grey 0.7 past count, components not above 0 as 0) into the image node as
// a float RGBA image of width x height, looked up through UV set 3.
void makeTextureColorArray(Zizuza::ApiNode* node, const std::vector<Vector64>& colours, Int32 width, Int32 height, Int32 count);

extern MgManager* mgManager;
