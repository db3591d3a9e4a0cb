/*
 * Turns a table of start values into entries of a node's container. writeDefaults walks the table
 * in order and stores plain kinds directly, while gradients and preview data go through
 * writeCustom, which can fail and then ends the walk.
 */
#include "ParameterDefaults.h"

namespace {

// The value is built and checked before the container is touched, so on failure the entry under
// this id stays as it was.
Bool writeCustom(BaseContainer& bc, Int32 id, Int32 type)
{
    GeData value(type, DEFAULTVALUE);
    if (value.GetType() == DA_NIL)
        return false;
    if (type == CUSTOMDATATYPE_GRADIENT)
    {
        auto* gradient = static_cast<Gradient*>(value.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
        if (gradient == nullptr)
            return false;
        GradientKnot knot;
        knot.brightness = 1.0;
        knot.bias = 0.5;
        knot.index = 0;
        knot.col = Vector64(0.0);
        knot.pos = 0.0;
        gradient->InsertKnot(knot);
        knot.col = Vector64(1.0);
        knot.pos = 1.0;
        gradient->InsertKnot(knot);
    }
    // Stored last, so that a gradient goes in with both of its knots.
    bc.SetData(id, value);
    return true;
}

} // namespace

Bool writeDefaults(BaseContainer* bc, const std::vector<ParameterDefault>& defaults)
{
    if (bc == nullptr)
        return false;
    for (const ParameterDefault& d : defaults)
        switch (d.kind)
        {
        case EntryKind::Float: bc->SetFloat(d.id, d.x); break;
        // The table holds integers as Float, which represents every Int32 exactly, so the cast
        // back loses nothing.
        case EntryKind::Int: bc->SetInt32(d.id, Int32(d.x)); break;
        case EntryKind::Bool: bc->SetBool(d.id, d.x != 0.0); break;
        case EntryKind::Vector: bc->SetVector(d.id, Vector64(d.x, d.y, d.z)); break;
        case EntryKind::Link: bc->SetLink(d.id, nullptr); break;
        case EntryKind::Text: bc->SetString(d.id, String()); break;
        case EntryKind::File: bc->SetFilename(d.id, Filename()); break;
        case EntryKind::Gradient:
            if (!writeCustom(*bc, d.id, CUSTOMDATATYPE_GRADIENT))
                return false;
            break;
        case EntryKind::Preview:
            if (!writeCustom(*bc, d.id, CUSTOMDATATYPE_MATPREVIEW))
                return false;
            break;
        case EntryKind::Clock: bc->SetFloat(d.id, GeGetMilliSeconds()); break;
        }
    return true;
}
