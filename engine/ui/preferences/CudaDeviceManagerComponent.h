#pragma once
// The "Devices" page of the preferences: the driver version, the render devices with the
// choice of those that render and those that follow the render priority, the selected device's
// properties and how its memory is used. The choices reach the engine only when stored.

#include <cstdint>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class Node;
class RenderDevice;

class CudaDeviceManagerComponent : public juce::Component, private juce::TableListBoxModel
{
public:
    struct DeviceRow
    {
        bool active = false;
        bool supported = false;
        bool usesPriority = false;
        juce::String name;
    };
    // The memory bar's segments in pixels: the five categories from the left, the unavailable
    // memory from the right, none wider than the room the others left.
    struct BarSegments
    {
        float categories[5] = {};
        float unavailable = 0;
    };
    static BarSegments barSegments(const std::uint64_t categories[5], std::uint64_t unavailable, std::uint64_t total,
                                   float barWidth);

    // A null node stands for the null node.
    explicit CudaDeviceManagerComponent(Node* localPreferences);
    ~CudaDeviceManagerComponent() override;

    // Hands the ticked devices to the render engine and saves the choice in the preferences.
    void applyDeviceSettings();
    void storeSettings() { applyDeviceSettings(); }
    void updateDeviceInfo();
    void updateDriverInfo();

    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::vector<DeviceRow>& deviceRows() const { return rows; }
    juce::TableListBox& deviceTable() { return table; }
    juce::Label& driverWarning() { return warning; }
    juce::Label& driverVersion() { return driverVersionValue; }
    // The information value of the caption ("Cores", "Memory size", ...), null for another text.
    juce::Label* valueOf(const juce::String& caption) const;

    // Rows of the table.
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    void cellClicked(int row, int column, const juce::MouseEvent& event) override;
    void selectedRowsChanged(int lastRowSelected) override;

private:
    Node* node;
    std::vector<DeviceRow> rows;
    juce::GroupComponent memoryGroup{{}, "Device Memory Usage"};
    juce::GroupComponent devicesGroup{{}, "Available Cuda Devices"};
    juce::TableListBox table{"devicelist"};
    juce::Label warning;
    juce::GroupComponent driverGroup{{}, "CUDA Driver"};
    juce::Label driverCaption{{}, "CUDA Driver Version"};
    juce::Label driverVersionValue;
    juce::GroupComponent informationGroup{{}, "Device information"};
    std::vector<std::unique_ptr<juce::Label>> captions;
    std::vector<std::unique_ptr<juce::Label>> informationValues;
    std::vector<std::unique_ptr<juce::Label>> memoryValues;
    juce::Label totalUsable;
    juce::Label totalUsableCaption{{}, "Total Usable device memory"};

    RenderDevice* selectedDevice() const;
};
