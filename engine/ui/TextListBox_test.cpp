#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "ui/TextListBox.h"

namespace textListBoxTest
{
using appTest::StartedAppTest;

class TextListBoxTest : public StartedAppTest
{
};

TEST_F(TextListBoxTest, TextListBoxSelectsByText)
{
    TextListBox list("list", {"alpha", "beta", "gamma"});
    list.setSize(100, 100);
    EXPECT_EQ(list.getSelectedText(0), "");
    EXPECT_EQ(list.getSelectedTextUtf8(0), nullptr);
    EXPECT_FALSE(list.selectText("delta", true, true));
    EXPECT_TRUE(list.selectText("beta", true, true));
    EXPECT_EQ(list.getSelectedText(0), "beta");
    EXPECT_STREQ(list.getSelectedTextUtf8(0), "beta");
    EXPECT_EQ(list.getSelectedText(1), "");
}
} // namespace textListBoxTest
