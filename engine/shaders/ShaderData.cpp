#include "shaders/ShaderData.h"

bool ShaderData::isEmpty() const
{
    bool empty = changeLevel == 0;
    forEachArray([&empty](const auto& array) { empty = empty && !array.ref && array.level == 0; });
    return empty;
}
