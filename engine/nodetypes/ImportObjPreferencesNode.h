#pragma once
// The application's default OBJ import settings: the geometry import preferences followed
// by the OBJ ones. The application settings graph holds one such node; new geometry of that
// kind starts from its values.

#include "nodes/Node.h"

class ImportObjPreferencesNode : public Node
{
public:
    using Node::Node;
};
