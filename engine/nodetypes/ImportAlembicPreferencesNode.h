#pragma once
// The application's default Alembic import settings: the geometry import preferences followed
// by the Alembic ones. The application settings graph holds one such node; new geometry of that
// kind starts from its values.

#include "nodes/Node.h"

class ImportAlembicPreferencesNode : public Node
{
public:
    using Node::Node;
};
