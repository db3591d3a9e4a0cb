#pragma once
// The 3D-mouse driver interface: a device reports six motion values (three translation, then
// three rotation components), which a consumer (the render viewport) receives on the GUI
// message thread.

class SpaceNavigator
{
public:
    struct Motion
    {
        float values[6];
        // Seconds since motion was last delivered.
        float elapsed;
    };

    class Consumer
    {
    public:
        virtual ~Consumer() = default;
        virtual void spaceNavigatorMotion(const Motion& motion) = 0;
    };

    // The process-wide driver, created on first use and kept until the process ends. Without a
    // device driver of our own it never reports motion.
    static SpaceNavigator& instance();

    virtual ~SpaceNavigator() = default;
    // Null stops deliveries; true when the driver could be enabled for a consumer.
    virtual bool setConsumer(Consumer* consumer) = 0;
};
