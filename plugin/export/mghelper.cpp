/*
 * Gathers the clone colours of the scene's coloured generators and writes them as one float image
 * into the engine nodes that show them. After reset, addGenerator is called per generator: it
 * copies the clone data into an MgHelper and gives it the next run of scene-wide clone numbers.
 * generateColors must come after all of these, since it sizes the image from the final total and
 * walks the entries in the order they were added. It then finds the materials on and below the
 * generators, opens mix materials, and sends the image to the matching shader nodes through
 * makeTextureColorArray.
 */
#include "mghelper.h"

#include <algorithm>

#include "ExportBuffers.h"
#include "PluginParameterIds.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "materials/MatManager.h"

MgManager* mgManager = nullptr;

namespace {

// Generators that are never registered.
constexpr Int32 kUncolouredGenerator = 1019268;
// The colour image is this many pixels wide; one row per this many clones.
constexpr Int32 kImageWidth = 1000;
// Fills the pixels after the last clone; with 1200 clones the image has 2000 pixels and the last
// 800 are this grey.
constexpr Float32 kPaddingGrey = 0.7f;

Vector64 noNegatives(const Vector64& c)
{
    // The test is written so that a NaN, which fails each comparison, also becomes 0.
    const auto positive = [](Float v) { return v > 0.0 ? v : 0.0; };
    return Vector64(positive(c.x), positive(c.y), positive(c.z));
}

bool coloursClones(BaseList2D* effector)
{
    // An effector without the enable parameter counts as enabled, one without a colour mode as not
    // colouring.
    return effector != nullptr && getParameterBool(*effector, ID_MG_EFFECTOR_ENABLE, 1) &&
           getParameterLong(*effector, ID_MG_EFFECTOR_COLORMODE, 0) != 0;
}

// Collects first, its following siblings and all their descendants, parents before children. The
// explicit stack keeps deep hierarchies off the call stack. For A with children B and C, followed
// by D, the order is A, B, C, D.
void collectBelow(BaseObject* first, std::vector<BaseObject*>& out)
{
    std::vector<BaseObject*> stack;
    for (BaseObject* op = first; op != nullptr; op = op->GetNext())
        stack.push_back(op);
    // The stack is popped from the back, so siblings go in reversed to come out in scene order;
    // the children below are pushed in reverse for the same reason.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty())
    {
        BaseObject* op = stack.back();
        stack.pop_back();
        out.push_back(op);
        std::vector<BaseObject*> children;
        for (BaseObject* c = op->GetDown(); c != nullptr; c = c->GetNext())
            children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MgHelper

Int32 MgHelper::checkCloner(BaseObject* op)
{
    // Cleared before any return, so a generator without clone data leaves the helper empty and not
    // with the values of an earlier call.
    colours.clear();
    flags.clear();
    BaseTag* tag = op != nullptr ? op->GetTag(Tmgmograph) : nullptr;
    if (tag == nullptr)
        return 0;
    GetMoDataMessage message;
    if (!tag->Message(MSG_GET_MODATA, &message) || message.modata == nullptr)
        return 0;
    MoData* data = message.modata;
    // The clamp keeps a negative count from turning into a huge size_t in the resizes below.
    const Int count = std::clamp<Int>(data->GetCount(), 0, kMaxExportElements);
    const MDArray<Int32> flagView = data->GetLongArray(MODATA_FLAGS);
    const MDArray<Vector64> colourView = data->GetVectorArray(MODATA_COLOR, Vector64(0.0));
    try
    {
        colours.resize(size_t(count));
        flags.resize(size_t(count));
        for (Int i = 0; i < count; ++i)
        {
            colours[size_t(i)] = colourView[i];
            flags[size_t(i)] = flagView[i];
        }
    }
    catch (const std::bad_alloc&)
    {
        // Clearing both keeps the arrays the same length and makes the returned count 0. Control
        // still goes on to the release of the clone data below.
        colours.clear();
        flags.clear();
    }
    // Comes after the copy loop because the views read from this data. It is freed only when the
    // message says the receiver owns it.
    if (message.user_owned)
        MoData::Free(data);
    return Int32(colours.size());
}

Vector64 MgHelper::colourOf(Int32 clone) const
{
    // Numbers outside the copied range give black, so callers need not check them first.
    return clone >= 0 && size_t(clone) < colours.size() ? colours[size_t(clone)] : Vector64(0.0);
}

Int32 MgHelper::flagsOf(Int32 clone) const
{
    return clone >= 0 && size_t(clone) < flags.size() ? flags[size_t(clone)] : 0;
}

void MgHelper::findMaterials(GeDynamicArray<BaseMaterial*>& list)
{
    if (generator == nullptr)
        return;
    // The generator's own materials come before those found on the objects below it.
    for (BaseTag* tag = generator->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
        if (tag->IsInstanceOf(Ttexture))
            if (BaseMaterial* m = static_cast<TextureTag*>(tag)->GetMaterial())
                if (list.Find(m) < 0)
                    list.Push(m);
    std::vector<BaseObject*> below;
    collectBelow(generator->GetDown(), below);
    for (BaseObject* op : below)
        for (BaseTag* tag = op->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
            if (tag->IsInstanceOf(Ttexture))
                if (BaseMaterial* m = static_cast<TextureTag*>(tag)->GetMaterial())
                    list.Push(m);
}

// ---------------------------------------------------------------------------------------------
// MgManager

void MgManager::reset()
{
    // Destroys the helpers, so the mgHelper pointers that addGenerator stored in hierarchy records
    // are invalid afterwards.
    while (!entries.empty())
        entries.pop_back();
    extraUv = 0;
    cloneTotal = 0;
    currentFirstClone = 0;
    colourUsed = 0;
}

MgHelper* MgManager::addGenerator(HierarchyData* rec)
{
    // Set before any return, so it is also right for a generator that gets no entry; such a
    // generator does not advance the total.
    currentFirstClone = cloneTotal;
    if (rec == nullptr || rec->object == nullptr)
        return nullptr;
    BaseObject* generator = rec->object;
    rec->mgHelper = nullptr;
    if (generator->GetType() == kUncolouredGenerator)
        return nullptr;
    bool coloured = false;
    // One enabled effector with a colour mode is enough to give the generator an entry.
    for (BaseList2D* effector : getParameterInExclude(generator->GetDocument(), generator, ID_MG_MOTIONGENERATOR_EFFECTORLIST))
        if (coloursClones(effector))
        {
            coloured = true;
            break;
        }
    if (!coloured)
        return nullptr;
    entries.emplace_back(generator);
    MgHelper& entry = entries.back();
    entry.cloneCount = entry.checkCloner(generator);
    entry.colourFlag = 1;
    // If earlier entries hold 1200 clones, this one starts at number 1200, which is pixel 200 of
    // the second image row.
    entry.firstClone = currentFirstClone;
    // The record keeps the entry's address, so adding later entries must not move the existing
    // ones.
    rec->mgHelper = &entry;
    // The scene's clone numbers are 32-bit: the total stops at the export's limit.
    cloneTotal = Int32(std::min<Int64>(Int64(cloneTotal) + entry.cloneCount, kMaxExportElements));
    return &entry;
}

Int32 MgManager::needExtraUVW() const
{
    if (!extraUv)
        return 0;
    for (const MgHelper& e : entries)
        if (e.colourFlag)
            return 1;
    return 0;
}

// Lists a mix after its inputs: a mix M of A and N, where N mixes B and C, gives A, B, C, N, M.
// path holds only the mixes open on the current branch.
void MgManager::addMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& out, std::vector<BaseMaterial*>& path)
{
    if (material == nullptr)
        return;
    if (!material->IsInstanceOf(ID_ZIZUZA_MIX_MATERIAL))
    {
        out.Push(material);
        return;
    }
    // Stops loops that run through several mixes. The same mix reached again on a separate branch
    // is not a loop and is listed again.
    if (std::find(path.begin(), path.end(), material) != path.end())
    {
        info(String("Mix material ") + material->GetName() + String(" mixes itself; left out"));
        return;
    }
    auto* first = static_cast<BaseMaterial*>(getParameterLink(*material, ZMIX_FIRST_MATERIAL, Mbase));
    auto* second = static_cast<BaseMaterial*>(getParameterLink(*material, ZMIX_SECOND_MATERIAL, Mbase));
    // A mix that names itself directly is dropped together with its other input, without a
    // message.
    if (first == material || second == material)
        return;
    path.push_back(material);
    addMaterials(first, out, path);
    addMaterials(second, out, path);
    // Taken off again so that a sibling branch may use the same mix.
    path.pop_back();
    out.Push(material);
}

void MgManager::recursiveAddMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& out)
{
    std::vector<BaseMaterial*> path;
    addMaterials(material, out, path);
}

void MgManager::generateColors(Int32 colourProfile)
{
    // Everything starts black, which is what the clones skipped below keep.
    colours_.assign(size_t(std::max<Int32>(cloneTotal, 0)), Vector64(0.0));
    Int32 width = kImageWidth;
    // The added row means there is at least one row, even with no clones: 999 clones give 1 row,
    // 1000 give 2, 2500 give 3.
    Int32 height = cloneTotal / kImageWidth + 1;
    colourUsed = 0;
    for (const MgHelper& e : entries)
        if (e.colourFlag)
            colourUsed = 1;
    GeDynamicArray<BaseMaterial*> materials;
    if (colourUsed)
    {
        // The scene-wide clone number, carried across entries. It matches firstClone because both
        // follow the order of the entries. The size check is needed since the total may have been
        // capped below the sum of the counts.
        size_t r = 0;
        for (MgHelper& e : entries)
        {
            if (e.colourFlag)
                e.findMaterials(materials);
            for (Int32 k = 0; k < e.cloneCount && r < colours_.size(); ++k, ++r)
            {
                if (!e.colourFlag)
                {
                    // An entry with its flag off still uses up its numbers, so the colours of
                    // later entries do not shift.
                    colours_[r] = Vector64(1.0);
                    continue;
                }
                // Skips only when both bits are set; the number is used up all the same.
                if ((e.flagsOf(k) & (MOGENFLAG_CLONE_ON | MOGENFLAG_DISABLE)) == (MOGENFLAG_CLONE_ON | MOGENFLAG_DISABLE))
                    continue;
                // Negatives are removed before the colour transform, so it is not given any.
                Vector64 c = noNegatives(e.colourOf(k));
                if (colourProfile == 1)
                    c = TransformColor(c, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB);
                colours_[r] = c;
            }
        }
    }
    else
        width = height = 1;

    GeDynamicArray<BaseMaterial*> expanded;
    // Mixes are opened so that colour shaders inside their input materials are reached too.
    for (BaseMaterial* m : materials)
        recursiveAddMaterials(m, expanded);
    // The colour table is already filled at this point; only the writing into nodes needs the
    // material manager.
    if (matManager == nullptr)
        return;
    for (BaseMaterial* m : expanded)
    {
        MatLink* link = matManager->getLink(m);
        if (link == nullptr)
            continue;
        for (const NodeLink& n : link->nodes)
        {
            if (n.hostNode == nullptr || n.node == nullptr)
                continue;
            // For this shader the linked node is itself the image; for the other one the image is
            // the node connected to its input pin.
            if (n.hostNode->GetType() == Xmgcolor)
                makeTextureColorArray(n.node, colours_, width, height, cloneTotal);
            else if (n.hostNode->GetType() == Xmgmulti)
                if (Zizuza::ApiNode* image = n.node->connectedNode(P_INPUT))
                    makeTextureColorArray(image, colours_, width, height, cloneTotal);
        }
    }
}

void makeTextureColorArray(Zizuza::ApiNode* node, const std::vector<Vector64>& colours, Int32 width, Int32 height, Int32 count)
{
    Int64 pixels = 0, floats = 0;
    ExportBuffer<Float32> buffer;
    // Both products are checked before the buffer is allocated, and on failure the node keeps what
    // it had. 1000 x 3 pixels need 12000 floats.
    if (node == nullptr || !exportCount(width, height, pixels) || !exportCount(pixels, 4, floats) || !buffer.allocate(floats))
    {
        info(String("Clone colour image of ") + String::IntToString(width) + String(" x ") + String::IntToString(height) +
             String(" pixels cannot be made"));
        return;
    }
    for (Int64 i = 0; i < pixels; ++i)
    {
        // count and the table size are both checked, so a count larger than the table cannot read
        // past its end.
        const bool clone = i < count && size_t(i) < colours.size();
        const Vector64 c = clone ? noNegatives(colours[size_t(i)]) : Vector64(kPaddingGrey);
        buffer[4 * i] = Float32(c.x);
        buffer[4 * i + 1] = Float32(c.y);
        buffer[4 * i + 2] = Float32(c.z);
        buffer[4 * i + 3] = 1.0f;
    }
    node->set(A_SIZE, Zizuza::Vec2<int>::make(width, height), false);
    // The length is in bytes, not floats: four floats, 16 bytes, per pixel.
    node->set(A_BUFFER, reinterpret_cast<const unsigned char*>(buffer.get()), size_t(floats) * sizeof(Float32), false);
    node->set(A_TYPE, 2, false);
    // When no projection node is returned, only the UV set is skipped; the image itself is still
    // evaluated.
    if (Zizuza::ApiNode* projection = node->createInternal(P_PROJECTION, NT_PROJ_UVW, true, true))
        projection->setPinValue(P_UV_SET, 3, true);
    node->evaluate();
}
