-- @description A scripted graph with a float input that drives a float value node.
-- @script-id scriptgraph-example

local ScaleGraph = {}

-- Runs once after the script is loaded: declare the inputs, build the contents.
function ScaleGraph.onInit(self, graph)
    self.inputs = self:setInputLinkers({
        { type = zizuza.PT_FLOAT, label = "Scale" },
    })
    self.value = zizuza.node.create({ type = zizuza.NT_FLOAT, name = "Scaled value", graphOwner = graph })
    return true
end

-- Runs when an input changes: keep the value node twice the input.
function ScaleGraph.onEvaluate(self, graph)
    if not self:inputWasChanged(self.inputs[1]) then
        return false
    end
    local scale = self:getInputValue(self.inputs[1])
    self.value:setAttribute(zizuza.A_VALUE, { 2 * scale, 0, 0 }, true)
    return true
end

return ScaleGraph
