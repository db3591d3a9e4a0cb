#pragma once
// The transform value: a matrix in A_TRANSFORM together with its rotation order, rotation in
// degrees, scale and translation, kept in step whenever the node is evaluated.

#include "nodes/AttributeIds.h"
#include "nodes/Node.h"

class AttributeContainer;

class TransformValueNode : public Node
{
public:
    using Node::Node;

    bool isAttributeVisible(AttributeId id) const override;
    bool onEvaluate() override;
};

// A changed matrix wins and is taken apart into the components; a changed rotation order alone
// recomputes the rotation from the matrix; changed components rebuild the matrix.
void updateTransformValue(AttributeContainer& attributes);

// Animated matrices show only themselves and their rotation order; otherwise the components are
// edited and the matrix is hidden.
bool isTransformValueAttributeVisible(const AttributeContainer& attributes, AttributeId id);
