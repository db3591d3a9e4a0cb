#include "render/EnvironmentCdf.h"

#include <algorithm>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypes.h"

namespace environmentCdfDetail
{

// Deletion and value changes of the items read, deletion and reconnection of linkers between.
constexpr int watchedNodeEvents = ITEM_DELETE | ITEM_VALUE_CHANGED;
constexpr int watchedLinkerEvents = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED;

bool isImageTexture(const Node& node)
{
    const NodeType type = node.type();
    return type == NT_TEX_IMAGE || type == NT_TEX_ALPHAIMAGE || type == NT_TEX_FLOATIMAGE;
}

bool hasNoPower(Node& texture)
{
    return texture.pin(P_POWER).readFloat() == 0.0f;
}

// The table size for an image texture, false for any other node. A texture without power needs
// no table; image sizes from the attribute are clamped to the table's limits.
bool measure(Node& texture, int32_t size[2])
{
    if (!isImageTexture(texture))
        return false;
    if (hasNoPower(texture))
    {
        size[0] = size[1] = 0;
        return true;
    }
    const Zizuza::Vec2<int> image = texture.attributes().valueById(A_SIZE).getInt2();
    size[0] = std::clamp(image.x, 0, EnvironmentCdf::maxWidth);
    size[1] = std::clamp(image.y, 0, EnvironmentCdf::maxHeight);
    return true;
}

// Watches what feeds the pin: its connected input through linkers, or its own value node.
void watchPin(ChangeManager& changes, NodePin* pin, NodeItemObserver* observer)
{
    if (!pin)
        return;
    NodeItem* reached = nullptr;
    if (Node* input = pin->connectedItem())
        changes.observeThroughLinkers(input, reached, observer, watchedNodeEvents, nullptr, observer,
                                      watchedLinkerEvents, nullptr);
    else if (pin->ownedItem())
        changes.observe(pin->ownedItem(), observer, watchedNodeEvents, nullptr);
}

} // namespace environmentCdfDetail

EnvironmentCdf::~EnvironmentCdf()
{
    stopObserving();
}

void EnvironmentCdf::stopObserving()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

void EnvironmentCdf::clear()
{
    size[0] = size[1] = 0;
    texture = environment = nullptr;
    stopObserving();
}

void EnvironmentCdf::setEnvironment(Node* newEnvironment, uint64_t newStamp)
{
    if (changed)
    {
        environment = nullptr;
        changed = false;
    }
    Node* newTexture = newEnvironment ? newEnvironment->pin(P_TEXTURE).inputNode() : nullptr;
    if (!newEnvironment)
        environment = nullptr;
    if (newEnvironment == environment && newTexture == texture)
        return;
    int32_t measured[2] = {0, 0};
    if (newTexture && environmentCdfDetail::measure(*newTexture, measured))
    {
        size[0] = measured[0];
        size[1] = measured[1];
        texture = newTexture;
        environment = newEnvironment;
        setUpStamp = newStamp;
        stopObserving();
        watch(this);
    }
    else
        clear();
}

void EnvironmentCdf::watch(NodeItemObserver* observer)
{
    using namespace environmentCdfDetail;
    ChangeManager* changes = ChangeManager::instance();
    if (!changes || !environment)
        return;
    changes->observe(environment, observer, ITEM_DELETE, nullptr);
    watchPin(*changes, environment->findPin(P_IMPORTANCE_SAMPLING), observer);
    if (!texture)
        return;
    watchPin(*changes, environment->findPin(P_TEXTURE), observer);
    if (hasNoPower(*texture))
    {
        watchPin(*changes, texture->findPin(P_POWER), observer);
        return;
    }
    watchPin(*changes, texture->findPin(P_GAMMA), observer);
    watchPin(*changes, texture->findPin(P_TRANSFORM), observer);
    NodePin* projection = texture->findPin(P_PROJECTION);
    watchPin(*changes, projection, observer);
    if (Node* projectionNode = projection ? projection->inputNode() : nullptr)
        watchPin(*changes, projectionNode->findPin(P_TRANSFORM), observer);
}

void EnvironmentCdf::notify(const ChangeEvent& event, void*)
{
    if (!texture || !environment)
        return;
    if (event.type == ITEM_DELETE && (event.item == texture || event.item == environment))
    {
        clear();
        return;
    }
    int32_t measured[2];
    if (environmentCdfDetail::measure(*texture, measured))
        changed = true;
}
