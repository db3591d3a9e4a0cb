#pragma once
// The host side of a texture environment's importance-sampling table: which image texture feeds
// the environment, how large the table is (from the image size), and a stamp that changes
// whenever a value that shapes the table changed. The device builds the table itself.

#include <cstdint>

#include "nodes/ChangeEvent.h"

class Node;

class EnvironmentCdf : public NodeItemObserver
{
public:
    static constexpr int32_t maxWidth = 4000;
    static constexpr int32_t maxHeight = 2000;

    EnvironmentCdf() = default;
    EnvironmentCdf(const EnvironmentCdf&) = delete;
    EnvironmentCdf& operator=(const EnvironmentCdf&) = delete;
    virtual ~EnvironmentCdf();

    // The environment node to sample (none when importance sampling is off) and the stamp a new
    // set-up records.
    void setEnvironment(Node* environment, uint64_t newStamp);
    // Registers the observer for the items the table depends on.
    void watch(NodeItemObserver* observer);
    void clear();

    void notify(const ChangeEvent& event, void* userData) override;

    int32_t width() const { return size[0]; }
    int32_t height() const { return size[1]; }
    uint64_t stamp() const { return setUpStamp; }
    Node* textureNode() const { return texture; }
    Node* environmentNode() const { return environment; }
    bool isChanged() const { return changed; }

private:
    Node* texture = nullptr;
    Node* environment = nullptr;
    int32_t size[2] = {0, 0};
    bool changed = false;
    uint64_t setUpStamp = 0;

    void stopObserving();
};
