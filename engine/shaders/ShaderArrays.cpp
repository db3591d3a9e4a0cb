#include "shaders/ShaderArrays.h"

ShaderArrays::ShaderArrays(const uint64_t* changeLevel) noexcept
    : shaderNodes(changeLevel), materialIndices(changeLevel), materialIds(changeLevel),
      objectLayerIndices(changeLevel), objectLayerIds(changeLevel), vec4Data(changeLevel), floatData(changeLevel),
      matrixData(changeLevel), tableData(changeLevel), images(changeLevel), imageLinks(changeLevel),
      level(changeLevel)
{
}

void ShaderArrays::publishTo(ShaderData& target) const
{
    shaderNodes.publishTo(target.shaderNodes);
    materialIndices.publishTo(target.materialIndices);
    materialIds.publishTo(target.materialIds);
    objectLayerIndices.publishTo(target.objectLayerIndices);
    objectLayerIds.publishTo(target.objectLayerIds);
    vec4Data.publishTo(target.vec4Data);
    floatData.publishTo(target.floatData);
    matrixData.publishTo(target.matrixData);
    tableData.publishTo(target.tableData);
    images.publishTo(target.images);
    imageLinks.publishTo(target.imageLinks);
    target.changeLevel = level ? *level : 0;
}
