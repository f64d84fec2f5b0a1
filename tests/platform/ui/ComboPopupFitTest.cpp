// The drop-down lists of narrow combo boxes open wide enough for their longest entry.

#include "platform/ui/ComboPopupFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// One way of opening the list; how also becomes the last part of the test's name, so it has to be
// unique and made of letters or digits.
struct OpenCase {
    const char* how;
    bool byMouse;
};

class ComboPopupFitTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ComboPopupFitTest, TheListOpensWideEnoughForTheLongestEntryAndTheBoxKeepsItsSize) {
    QComboBox combo;
    combo.addItems({"Position", "SpeedCommand(rpm)", "CH1:16 CH2:16 CH3:16 CH4:16"});
    combo.setGeometry(10, 10, 80, 24);
    combo.show();
    platform::ui::ComboPopupFit fit;
    // A filter on the application sees an event before the widget does, so the width can be set
    // before the list opens.
    qApp->installEventFilter(&fit);

    // Measured in the font of the list, which need not be that of the box.
    const int longest = combo.view()->fontMetrics().horizontalAdvance("CH1:16 CH2:16 CH3:16 CH4:16");
    ASSERT_LT(combo.width(), longest) << "the box is too narrow for the entry";
    if (GetParam().byMouse) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&combo, &press);
    } else {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QApplication::sendEvent(&combo, &key);
    }
    // The width is asked of the list alone; the box must stay at 80.
    EXPECT_GE(combo.view()->minimumWidth(), longest);
    EXPECT_EQ(combo.width(), 80);
    combo.hidePopup();
    qApp->removeEventFilter(&fit);
}

INSTANTIATE_TEST_SUITE_P(Opening, ComboPopupFitTest,
                         ::testing::Values(OpenCase{"mouse", true}, OpenCase{"key", false}),
                         [](const auto& info) { return std::string(info.param.how); });

TEST(ComboPopupWidth, IsNeverLessThanTheBox) {
    QComboBox combo;
    combo.addItem("A");
    combo.resize(200, 24);
    // The entry is far narrower than 200, so the width of the box decides.
    EXPECT_EQ(platform::ui::comboPopupWidth(&combo), 200);
}

} // namespace
