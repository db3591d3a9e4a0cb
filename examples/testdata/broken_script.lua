-- A scripted graph whose evaluation calls a method that does not exist (a typo): the example
-- client must report the error with its line and fail.
local BrokenGraph = {}

function BrokenGraph.onInit(self, graph)
    self.inputs = self:setInputLinkers({
        { type = zizuza.PT_FLOAT, label = "Scale" },
    })
    self.value = zizuza.node.create({ type = zizuza.NT_FLOAT, name = "Scaled value", graphOwner = graph })
    return true
end

function BrokenGraph.onEvaluate(self, graph)
    local scale = self:getInputValue(self.inputs[1])
    self.value:setAtribute(zizuza.A_VALUE, { 2 * scale, 0, 0 }, true)
    return true
end

return BrokenGraph
