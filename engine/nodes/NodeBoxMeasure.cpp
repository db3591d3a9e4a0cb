/*
 * Holds one measure for the whole process in an atomic, loaded once per call so that the pointer
 * tested is the one called.
 */
#include "nodes/NodeBoxMeasure.h"

#include <atomic>

namespace nodeBoxMeasureDetail
{
std::atomic<NodeBoxMeasure> registeredMeasure{nullptr};
}

void setNodeBoxMeasure(NodeBoxMeasure measure)
{
    nodeBoxMeasureDetail::registeredMeasure.store(measure);
}

Vec2f nodeBoxSize(const NodeItem* item)
{
    const NodeBoxMeasure measure = nodeBoxMeasureDetail::registeredMeasure.load();
    return measure ? measure(item) : defaultNodeBoxSize;
}
