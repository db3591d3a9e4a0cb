#pragma once
// The root graph behind a root graph handle, shared by the root graph and project interfaces.

namespace Zizuza
{
class ApiRootNodeGraph;
}
class RootNodeGraph;

// Null for a null handle (after the null item's line) and for a graph that is no root graph
// (after an error line).
RootNodeGraph* apiRootOf(const Zizuza::ApiRootNodeGraph* handle);
