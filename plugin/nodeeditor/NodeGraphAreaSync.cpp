// The graph area's side of the host: layout records, connections written as shader links with
// undo steps, the pin sets that follow the host node, the check of host nodes for changes, and
// the temporary material.
#include <algorithm>

#include "LayerShader.h"
#include "NodeCatalogue.h"
#include "NodeGraphArea.h"
#include "NodeGraphAreaSync.h"
#include "PluginParameterIds.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "core/LiveState.h"
#include "materials/MatConverter.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

namespace {

enum : Int32 {
    // The LAYOUT_ values are keys inside the layout record, so changing one loses that value in
    // records already written.
    LAYOUT_POS = 700,
    LAYOUT_SIZE = 701,
    LAYOUT_PREVIEW_SIZE = 702,
    LAYOUT_STATE = 703,
    LAYOUT_VIEW = 704,
    LAYOUT_SHOW_PREVIEW = 705,
    // A bit number for SetBit, not a key of the record.
    TEMP_MATERIAL_BIT = 63,
};

const DescID& layoutId()
{
    static const DescID id(DescLevel(700, 5, 0), DescLevel(2));
    return id;
}

// The enabled pins of the main material by kind: diffuse, glossy, specular.
struct KindPins
{
    Int32 paramId;
    bool diffuse, glossy, specular;
};
// Each row gives a pin's parameter and whether it is enabled for a diffuse, glossy and specular
// material. The pin with 2528, for example, is enabled for specular only. A pin whose parameter
// has no row keeps its state.
const KindPins kMaterialPins[] = {
    {2517, true, true, false},  {2524, false, true, false}, {2528, false, false, true}, {2533, true, true, true},
    {2535, false, true, true},  {2539, true, true, true},   {2542, true, true, true},   {2545, true, true, true},
    {2555, true, false, true},  {2557, true, false, false}, {2560, true, false, true},  {2580, true, true, true},
};

bool documentOpen(BaseDocument* doc)
{
    return doc != nullptr && DocIsValid(doc);
}

} // namespace

Int32 moveSubShadersToMaterial(BaseMaterial* material, BaseList2D* node)
{
    if (material == nullptr || node == nullptr)
        return 0;
    // The children are collected first because Remove unlinks a child from its siblings, and
    // GetNext could then no longer reach the rest.
    std::vector<BaseShader*> children;
    for (GeListNode* c = static_cast<GeListNode*>(node)->GetDown(); c != nullptr; c = c->GetNext())
        children.push_back(static_cast<BaseShader*>(c));
    Int32 moved = 0;
    for (BaseShader* child : children)
    {
        if (findShaderInMaterial(material, child))
            continue;
        child->Remove();
        // Each child goes in at the front, so several moved ones end up reversed: A then B under
        // the node become B then A in the material.
        material->InsertShader(child);
        moved = 1;
    }
    return moved;
}

// Keeps each box's layout in its host node's dynamic description, where readBoxValuesFromC4D finds
// it under the same id. Boxes without a host node or a dynamic description are skipped.
void NodeGraphArea::writeBoxValuesToC4D()
{
    for (cFuncBox* box : boxes)
    {
        BaseList2D* node = box->getC4Dnode();
        DynamicDescription* description = node != nullptr ? node->GetDynamicDescription() : nullptr;
        if (description == nullptr)
            continue;
        BaseContainer record;
        record.SetVector(LAYOUT_POS, Vector64(box->pos.x, box->pos.y, 0));
        record.SetVector(LAYOUT_SIZE, Vector64(box->size.x, box->size.y, 0));
        record.SetInt32(LAYOUT_PREVIEW_SIZE, Int32(box->previewSize));
        record.SetInt32(LAYOUT_STATE, box->getSate());
        // Pan and zoom belong to the whole graph, not to a box. They travel in the material's
        // record as x, y and z.
        if (node->GetType() == ID_ZIZUZA_MATERIAL)
            record.SetVector(LAYOUT_VIEW, Vector64(pan.x, pan.y, zoom));
        record.SetBool(LAYOUT_SHOW_PREVIEW, box->showPreview != 0);
        description->Set(layoutId(), record, node);
    }
}

// Restores what writeBoxValuesToC4D stored, then refreshes the pins. A box whose node has a
// description but no record keeps its layout values and still gets its pins refreshed.
void NodeGraphArea::readBoxValuesFromC4D()
{
    const size_t count = boxes.size();
    // Only boxes present at the start are visited. The second test ends the loop if the list has
    // become shorter meanwhile.
    for (size_t i = 0; i < count && i < boxes.size(); ++i)
    {
        cFuncBox* box = boxes[i];
        BaseList2D* node = box->getC4Dnode();
        DynamicDescription* description = node != nullptr ? node->GetDynamicDescription() : nullptr;
        if (description == nullptr)
            continue;
        if (const BaseContainer* record = description->Find(layoutId()))
        {
            box->previewSize = record->GetInt32(LAYOUT_PREVIEW_SIZE, 32);
            box->setSate(record->GetInt32(LAYOUT_STATE, 0));
            const Vector64 p = record->GetVector(LAYOUT_POS, Vector64(0, 0, 0));
            const Vector64 s = record->GetVector(LAYOUT_SIZE, Vector64(100, 100, 0));
            box->pos = {p.x, p.y};
            box->size = {s.x, s.y};
            if (node->GetType() == ID_ZIZUZA_MATERIAL)
            {
                // The default view has z = 1 because z becomes the zoom. With several material
                // boxes, the last one that has a record sets the view.
                const Vector64 view = record->GetVector(LAYOUT_VIEW, Vector64(0, 0, 1));
                pan = {view.x, view.y};
                zoom = view.z;
            }
            // The box's present setting is the default, so a record without this key leaves it
            // alone.
            box->showPreview = record->GetBool(LAYOUT_SHOW_PREVIEW, box->showPreview != 0) ? 1 : 0;
        }
        if (box->isMaterial)
            changePinsOfMaterials(box);
        box->pinDuzenle(0);
    }
}

// Compares each node's dirty count with the one seen last time and does work only for boxes whose
// node has changed. Boxes connected to a changed one are gathered on the way and queued for a new
// preview after the loop. The result is 1 whether or not anything changed.
Int32 NodeGraphArea::checkUpdates()
{
    std::vector<cFuncBox*> connected;
    for (cFuncBox* b : boxes)
    {
        BaseList2D* node = b->getC4Dnode();
        if (node == nullptr)
            continue;
        const UInt32 dirty = node->GetDirty(DIRTYFLAGS_ALL);
        if (dirty == b->lastDirty)
            continue;
        assignToPreview(b);
        findConnectedBoxes(b, connected);
        if (b->isMaterial && b->matLink != nullptr)
        {
            const Int32 kind = getParameterLong(*node, 2509, 0);
            // The pins depend on the material kind alone, so a change to other parameters does not
            // rebuild them.
            if (kind != b->lastMaterialKind)
            {
                changePinsOfMaterials(b);
                b->pinDuzenle(0);
                b->lastMaterialKind = kind;
            }
        }
        if (!b->isMaterial)
        {
            // The pins of these two types follow the node's content, its knots or layers, so any
            // change to the node may alter them.
            if (b->type == ID_GRADIENT_TEXTURE || b->type == ID_HOST_LAYER_SHADER)
            {
                detectPinsOfShaders(b);
                b->pinDuzenle(0);
            }
            b->disabled = getParameterBool(*node, 991, 0) ? 1 : 0;
        }
        // The count stored is the one read before the work above, so a change made to the node in
        // the meantime is picked up by the next check.
        b->lastDirty = dirty;
    }
    for (cFuncBox* b : connected)
    {
        assignToPreview(b);
        b->previewDirty.store(0);
    }
    return 1;
}

// Sets only the enabled flag. Pins are neither added nor removed, because connection lines refer
// to a pin by its index.
void NodeGraphArea::changePinsOfMaterials(cFuncBox* box)
{
    BaseList2D* node = box != nullptr ? box->getC4Dnode() : nullptr;
    if (node == nullptr || node->GetType() != ID_ZIZUZA_MATERIAL)
        return;
    const Int32 kind = getParameterLong(*node, MAIN_KIND, 0);
    // For any other kind the pins stay as they are.
    if (kind != 2510 && kind != 2511 && kind != 2513)
        return;
    for (cPin& pin : box->pins)
        for (const KindPins& k : kMaterialPins)
            if (pin.paramId == k.paramId)
                pin.enabled = (kind == 2510 ? k.diffuse : kind == 2511 ? k.glossy : k.specular) ? 1 : 0;
}

// Makes the pins of a gradient or layer shader match its host node; other types are left alone. A
// gradient's pins are one that is already there, then start, end and one for each knot.
void NodeGraphArea::detectPinsOfShaders(cFuncBox* box)
{
    BaseList2D* node = box != nullptr ? box->getC4Dnode() : nullptr;
    if (node == nullptr)
        return;
    constexpr Int32 textures = CAT_GENERATOR | CAT_TEXTURE | CAT_MAP;
    if (node->GetType() == ID_GRADIENT_TEXTURE)
    {
        const BaseContainer* data = node->GetDataInstance();
        const GeData* sw = data->GetDataPointer(GRADIENT_MODE);
        // The mode counts as on only when it is stored as a non-zero integer; a missing value
        // means off.
        const bool on = sw != nullptr && sw->GetType() == GeData::DA_LONG_ID && sw->GetInt32() != 0;
        const GeData* g = data->GetDataPointer(GRADIENT_KNOT_LIST);
        const auto* gradient = g != nullptr ? static_cast<const Gradient*>(g->GetCustomDataType(CUSTOMDATATYPE_GRADIENT)) : nullptr;
        const Int32 knots = gradient != nullptr ? gradient->GetKnotCount() : 0;
        if (!on)
        {
            // With the mode off only the first pin stays enabled. The others remain in the list,
            // so their indices hold when it is turned on again.
            for (size_t i = 1; i < box->pins.size(); ++i)
                box->pins[i].enabled = 0;
            return;
        }
        if (box->getPinCount() < 2)
            box->pins.emplace_back(String("start"), PIN_INPUT, box, 1133, textures);
        if (box->getPinCount() < 3)
            box->pins.emplace_back(String("end"), PIN_INPUT, box, 1135, textures);
        const Int32 n = box->getPinCount();
        // The number of knot pins still needed. Three pins and two knots give m = 2, adding value1
        // and value2 with j = 0 and 1. Five pins and three knots give m = 1, adding value3 with j
        // = 2. With fewer knots than before, m is zero or negative and nothing is added.
        const Int32 m = knots - n + 3;
        for (Int32 i = 0; i < m; ++i)
        {
            const Int32 j = n + i - 3;
            box->pins.emplace_back(String("value") + String::IntToString(j + 1), PIN_INPUT, box, GRADIENT_FIRST_KNOT_LINK + j, textures);
        }
        // Pins left over from removed knots are disabled, not erased. With five pins and one knot,
        // pins 0 to 3 are enabled and pin 4 is not.
        for (Int32 i = 0; i < box->getPinCount(); ++i)
            box->pins[size_t(i)].enabled = i < knots + 3 ? 1 : 0;
    }
    else if (node->GetType() == ID_HOST_LAYER_SHADER)
    {
        // The list is rebuilt from nothing in layer order, so a pin's index is its layer's
        // position, and its parameter is the layer's host key.
        box->pins.clear();
        for (LayerShaderLayer* layer = static_cast<LayerShader*>(node)->GetFirstLayer(); layer != nullptr; layer = layer->GetNext())
            box->pins.emplace_back(layer->GetName(doc), PIN_INPUT, box, layer->HostKey(), CAT_TEXTURE);
    }
}

// The source's shader goes under the target's host node and into its parameter in one undo
// step; the manager then learns of it, and the source box follows its engine node.
void NodeGraphArea::linkShaderInHost(cFuncBox* source, cFuncBox* target, Int32 paramId)
{
    BaseList2D* targetNode = target->getC4Dnode();
    BaseList2D* sourceNode = source->getC4Dnode();
    doc->StartUndo();
    // Recorded before the link changes, since a change step has to hold the state to go back to.
    doc->AddUndo(UNDOTYPE_CHANGE, targetNode);
    // The result is the source's own shader, or a newly allocated one if the source had no host
    // node yet; the box must then point at the new one.
    if (BaseList2D* linked = addLinkC4DshaderToNode(target, target, sourceNode, source->type, paramId))
        source->setC4Dnode(linked);
    targetNode->SetDirty(DIRTYFLAGS_ALL);
    targetNode->Message(MSG_UPDATE);
    EventAdd();
    doc->EndUndo();
    if (matManager == nullptr)
        return;
    // The manager has to take in the changed host tree before the lookup below can find a link for
    // the source.
    matManager->checkAndUpdate(liveState() != nullptr ? &liveState()->checker : nullptr, 0);
    refreshEngineLinks();
    if (MatLink* link = matManager->getLinkBySearchNodes(sourceNode))
    {
        source->apiNode = link->findZizuza(sourceNode);
        source->matLink = link;
    }
}

// Connects the source's output to an input pin of the target, returning 1 if the line was made and
// 0 if refused. With writeHost 0 only the graph changes: host links, shader owners and previews
// are left alone.
Int32 NodeGraphArea::connectBoxes(Int32 from, Int32 to, Int32 pin, Int32 writeHost)
{
    if (pin == -1 || !documentOpen(doc))
    {
        info(String("XXX"));
        return 0;
    }
    if (from == to)
        return 0;
    cFuncBox* source = findBoxByID(from);
    cFuncBox* target = findBoxByID(to);
    if (source == nullptr || target == nullptr)
        return 0;
    // A connection to a layer shader exists in the graph only, and its host parameter is not
    // written from here.
    if (target->type == ID_HOST_LAYER_SHADER)
        writeHost = 0;
    if (pin < 0 || pin >= target->getPinCount() || target->getPinType(pin) == PIN_OUTPUT)
        return 0;
    BaseList2D* targetNode = target->getC4Dnode();
    if (writeHost && targetNode != nullptr)
    {
        const Int32 paramId = Int32(target->pins[size_t(pin)].paramId);
        BaseList2D* sourceNode = source->getC4Dnode();
        if (!source->isMaterial)
            linkShaderInHost(source, target, paramId);
        else if (sourceNode != nullptr)
        {
            BaseContainer* data = targetNode->GetDataInstance();
            // A material is only referred to by the link and stays where it is, whereas a shader
            // also needs a place under an owner, which linkShaderInHost sees to.
            data->SetLink(paramId, sourceNode);
            targetNode->SetDirty(DIRTYFLAGS_ALL);
            targetNode->Message(MSG_UPDATE);
            EventAdd();
        }
    }
    target->pins[size_t(pin)].source = &source->outPin;
    target->setInputToNode(pin, from);
    // An input holds one connection, so an earlier line into the same pin is dropped before the
    // new one is added.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const cConnectLine& l) { return l.to == to && l.pin == pin; }), lines.end());
    lines.emplace_back(from, to, pin);
    if (writeHost)
    {
        correctOwners();
        assignToPreview(source);
        assignToPreview(target);
    }
    return 1;
}

// Sets the target's parameter to the shader and, if it has no place in a material yet, inserts it
// under the owner. Without a shader a new one of the given type is allocated. Returns the linked
// shader, or null when nothing was linked.
BaseList2D* NodeGraphArea::addLinkC4DshaderToNode(cFuncBox* owner, cFuncBox* target, BaseList2D* shader, Int32 type, Int32 paramId)
{
    if (owner == nullptr || target == nullptr || !documentOpen(doc))
        return nullptr;
    BaseList2D* ownerNode = owner->getC4Dnode();
    BaseList2D* targetNode = target->getC4Dnode();
    if (ownerNode == nullptr || targetNode == nullptr)
        return nullptr;
    BaseList2D* linked = shader != nullptr ? shader : BaseShader::Alloc(type);
    if (linked == nullptr)
        return nullptr;
    if (BaseMaterial* temp = getTempMaterial())
    {
        // The temporary material is in the document's material list too. Left there, the shader
        // would be found by the search below, count as placed and never reach its owner.
        if (shader != nullptr && removeShaderFromNode(temp, shader))
        {
            temp->Message(MSG_UPDATE);
            EventAdd();
        }
    }
    bool placed = false;
    if (shader != nullptr)
    {
        placed = findShaderInMaterial(ownerNode, shader) != 0;
        // A shader already held by some material is not moved; it only gets another link.
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr && !placed; m = m->GetNext())
            placed = findShaderInMaterial(m, shader) != 0;
    }
    if (!placed)
    {
        auto* s = static_cast<BaseShader*>(linked);
        // A material keeps shaders in its own shader list, while a shader takes them as children,
        // the new one last.
        if (owner->isMaterial)
            ownerNode->InsertShader(s);
        else
            s->InsertUnderLast(ownerNode);
        ownerNode->Message(MSG_UPDATE);
        EventAdd();
    }
    targetNode->GetDataInstance()->SetLink(paramId, linked);
    targetNode->Message(MSG_UPDATE);
    EventAdd();
    return linked;
}

// Undoes the host side of a connection. The line and the pin's source stay, and removeConnection
// clears those. Nothing happens when the target has no host node or the pin has no parameter.
void NodeGraphArea::disconnectBoxes(Int32 from, Int32 to, Int32 pin, Int32 fixOwners)
{
    if (pin == -1 || !documentOpen(doc))
        return;
    cFuncBox* source = findBoxByID(from);
    cFuncBox* target = findBoxByID(to);
    BaseList2D* targetNode = target != nullptr ? target->getC4Dnode() : nullptr;
    if (source == nullptr || targetNode == nullptr || pin < 0 || pin >= target->getPinCount() || target->pins[size_t(pin)].paramId == 0)
        return;
    // Cleared before the source is queued below, so its new preview job carries neither an engine
    // node nor a link.
    source->apiNode = nullptr;
    source->matLink = nullptr;
    if (target->type != ID_HOST_LAYER_SHADER)
    {
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, targetNode);
        targetNode->GetDataInstance()->SetLink(Int32(target->pins[size_t(pin)].paramId), nullptr);
        doc->EndUndo();
    }
    // Runs after the parameter is cleared, so the owners are worked out without the old link.
    if (fixOwners)
        correctOwners();
    targetNode->SetDirty(DIRTYFLAGS_ALL);
    targetNode->Message(MSG_UPDATE);
    EventAdd();
    assignToPreview(source);
    assignToPreview(target);
}

// Changes the graph only; the link in the host is disconnectBoxes' task. An index out of range is
// ignored.
void NodeGraphArea::removeConnection(Int32 index)
{
    if (index < 0 || index >= Int32(lines.size()))
        return;
    const cConnectLine& l = lines[size_t(index)];
    // l refers into lines, so the pin is reset before the erase makes it invalid.
    if (cPin* p = findNode(l.to, l.pin))
        p->resetConn();
    lines.erase(lines.begin() + index);
}

void NodeGraphArea::removeConnectedLines(Int32 boxId)
{
    for (Int32 i = Int32(lines.size()) - 1; i >= 0; --i)
        if (lines[size_t(i)].from == boxId || lines[size_t(i)].to == boxId)
            removeConnection(i);
}

BaseList2D* NodeGraphArea::findOwnerOfShader(BaseList2D* node) const
{
    for (cFuncBox* b : boxes)
        if (BaseList2D* n = b->getC4Dnode())
            if (n != node && findShaderInMaterial(n, node))
                return n;
    return nullptr;
}

// Carries values from the engine nodes back to the host materials, for material boxes whose engine
// node the manager still links to a material.
void NodeGraphArea::updateC4Dmaterial()
{
    if (matManager == nullptr)
        return;
    MatConverter converter;
    for (cFuncBox* box : boxes)
    {
        if (!box->isMaterial)
            continue;
        MatLink* link = matManager->getLinkByApiNode(box->apiNode);
        matManager->keepUnused = 1;
        BaseMaterial* m = link != nullptr ? link->getC4Dmat() : nullptr;
        if (m == nullptr)
            continue;
        converter.modifyC4DmatFromApiNode(m, box->apiNode, String());
        m->Message(MSG_UPDATE);
        m->Update(true, true);
        EventAdd();
    }
}

void NodeGraphArea::checkMatLinks()
{
    for (cFuncBox* box : boxes)
        if (box->matLink != nullptr && (matManager == nullptr || !matManager->matLinkIsValid(box->matLink)))
        {
            box->matLink = nullptr;
            box->apiNode = nullptr;
        }
}

std::vector<BaseMaterial*> NodeGraphArea::getMaterials() const
{
    std::vector<BaseMaterial*> out;
    for (cFuncBox* box : boxes)
        if (box->isMaterial)
            if (BaseMaterial* m = box->getC4DMaterial())
                out.push_back(m);
    return out;
}

BaseMaterial* NodeGraphArea::getTempMaterial()
{
    if (doc == nullptr)
        return nullptr;
    // The link is resolved on each call instead of trusting the stored pointer, because the
    // material may have been deleted from the document. In that case a new one is made, and null
    // comes back only if that fails too.
    BaseList2D* found = tempMaterialLink->GetLink(doc, Mbase);
    if (found == nullptr)
    {
        createTempMaterial();
        found = tempMaterialLink->GetLink(doc, Mbase);
    }
    tempMaterial = static_cast<BaseMaterial*>(found);
    return tempMaterial;
}

void NodeGraphArea::createTempMaterial()
{
    if (doc == nullptr)
        return;
    if (BaseList2D* old = tempMaterialLink->GetLink(doc, Mbase))
    {
        BaseMaterial* m = static_cast<BaseMaterial*>(old);
        m->Remove();
        BaseMaterial::Free(m);
        EventAdd();
    }
    // Clears out materials of the same name that the link does not point to, and must run before
    // the new one is inserted, or it would be deleted as well.
    delTempFromScene();
    BaseMaterial* m = BaseMaterial::Alloc(5703);
    if (m == nullptr)
        return;
    tempMaterialLink->SetLink(m);
    m->SetName(String(kTempMaterialName));
    doc->InsertMaterial(m);
    m->SetBit(TEMP_MATERIAL_BIT);
    m->Message(MSG_UPDATE);
    EventAdd();
    tempMaterial = m;
}

void NodeGraphArea::deleteTempMaterial()
{
    BaseList2D* found = doc != nullptr ? tempMaterialLink->GetLink(doc, Mbase) : nullptr;
    if (found == nullptr)
        return;
    BaseMaterial* m = static_cast<BaseMaterial*>(found);
    m->Message(MSG_UPDATE);
    // The link is emptied and the material taken out of the document before it is freed, so
    // neither still refers to it.
    tempMaterialLink->SetLink(nullptr);
    m->Remove();
    BaseMaterial::Free(m);
    tempMaterial = nullptr;
    EventAdd();
}

void NodeGraphArea::delTempFromScene()
{
    if (!documentOpen(doc))
        return;
    bool freed = false;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr;)
    {
        // Read before the material may be freed, as its successor cannot be asked for afterwards.
        BaseMaterial* next = m->GetNext();
        // The match is by name alone, so every material with this name goes, whether or not it
        // carries the marker bit.
        if (m->GetName() == String(kTempMaterialName))
        {
            m->Remove();
            BaseMaterial::Free(m);
            freed = true;
        }
        m = next;
    }
    if (freed)
        EventAdd();
}
