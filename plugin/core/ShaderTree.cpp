#include "ShaderTree.h"

void collectAllShaders(GeDynamicArray<GeListNode*>& list, GeListNode* node, Int32 fromShaderList)
{
    if (node == nullptr)
        return;
    GeListNode* first = node;
    if (fromShaderList != 0)
    {
        // Materials, tags and shaders, the nodes with a shader list, are all BaseList2D.
        first = static_cast<BaseList2D*>(node)->GetFirstShader();
    }
    for (GeListNode* n = first; n != nullptr; n = n->GetNext())
    {
        list.Push(n);
        if (GeListNode* child = n->GetDown())
            collectAllShaders(list, child, 0);
    }
}
