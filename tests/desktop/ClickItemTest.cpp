// The click on an item that the window tests share: it lands on the item as a person's would, and an item
// that does not show cannot be clicked at all.
#include "tests/desktop/support/WindowTest.h"

#include <QListWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A list beside the program's windows that shows its first few items of fifty.
class ClickItemTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        list.setObjectName("lstItems");
        for (int i = 0; i < 50; ++i)
            list.addItem(QString("item %1").arg(i));
        list.resize(200, 80);
        list.show();
    }

    QListWidget list;
};

TEST_F(ClickItemTest, AnItemThatShowsIsTheOneClicked) {
    ClickItem(&list, list.model()->index(1, 0));
    EXPECT_EQ(list.currentRow(), 1);
    list.scrollToItem(list.item(40));
    ClickItem(&list, list.model()->index(40, 0));
    EXPECT_EQ(list.currentRow(), 40);
}

// The centre of nothing would be the top left corner: a click there would pick the first item shown.
TEST_F(ClickItemTest, AnItemThatDoesNotShowFailsTheTestInsteadOfClickingAnother) {
    list.setCurrentRow(2);
    EXPECT_THAT([&] { ClickItem(&list, list.model()->index(40, 0)); },
                ThrowsMessage<std::runtime_error>(HasSubstr("item (40, 0) of lstItems does not show")));
    EXPECT_EQ(list.currentRow(), 2);
}

} // namespace
