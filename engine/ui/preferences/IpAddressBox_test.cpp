/*
 * Checks that an address and its octets stay in step both ways, when listeners are told, and how
 * the boxes are laid out.
 */
#include "ui/preferences/IpAddressBox.h"

#include <gtest/gtest.h>

#include "ui/preferences/PreferencesTestSupport.h"

namespace ipAddressBoxTest
{
struct CountingListener : IpAddressBoxListener
{
    int calls = 0;
    std::uint32_t last = 0;
    void ipAddressChanged(IpAddressBox* box) override
    {
        ++calls;
        last = box->address();
    }
};

class IpAddressBoxTest : public guiTest::GuiAppTest
{
};

TEST_F(IpAddressBoxTest, OctetsShowTheAddressAndEditsComposeIt)
{
    IpAddressBox box;
    CountingListener listener;
    box.addListener(&listener);
    // Emptied so that the one line counted comes from the second add.
    appTest::logLines().clear();
    box.addListener(&listener);
    EXPECT_EQ(appTest::countLinesContaining("Duplicate listener"), 1);

    box.setAddress(0xc0a80101u, false);
    const double octets[] = {192, 168, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box.octetBox(i).getValue(), octets[i]);
    EXPECT_EQ(listener.calls, 0);
    box.setAddress(0x0a000001u, true);
    EXPECT_EQ(listener.calls, 1);

    // 300 is cut to 255, which is 0xff, so 0x0a000001 becomes 0x0aff0001.
    box.octetBox(1).setValue(300, true);
    EXPECT_EQ(box.octetBox(1).getValue(), 255);
    EXPECT_EQ(listener.calls, 2) << "told once, though added twice";
    EXPECT_EQ(listener.last, 0x0aff0001u);

    box.setSize(100, 20);
    // (100 - 20) / 4 makes boxes 20 wide, with 4 between them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box.octetBox(i).getBounds(), juce::Rectangle<int>(i * 24, 0, 20, 20));
}
} // namespace ipAddressBoxTest
