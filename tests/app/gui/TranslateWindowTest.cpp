/*
 * Checks how texts from a language file replace those a window was built with. A small window with
 * four controls is translated from a temporary english_US.ini, once through TranslateDialog and
 * once through TranslateView. Both find a control's text by a key made of the number 165 and the
 * control id, but each in its own section.
 */
#include "TempProgramDir.h"

#include "CVeltraneApp.h"
#include "TranslateWindow.h"

#include "platform/ui/Window.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using platform::ui::Window;

namespace {

class SampleDialog : public Window<QDialog> {
public:
    SampleDialog() {
        setWindowTitle("串口搜索");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(AddControl(1151, new QLabel("状态")));
        layout->addWidget(AddControl(1384, new QLabel("提示")));
        layout->addWidget(AddControl(2, new QPushButton("取消搜索")));
        layout->addWidget(AddControl(1870, new QGroupBox("Version")));
    }
};

TEST(TranslateWindow, DialogCaptionAsItStandsControlsUnescapedEmptyValuesSkipped) {
    TempProgramDir program;
    CVeltraneApp app;
    app.InitAppDir();
    app.m_SysParam.m_Config.SetPath("");
    // The doubled backslash puts a backslash and an n into the file itself, not a line break. So
    // the caption can keep both characters while control 1151 turns them into a real newline.
    program.write("Language/english_US.ini",
                  "[DIALOG]\nIDD165_DLG=Port\\nsearch\nIDD165_1151=Line one\\nline two\n"
                  "IDD165_1384=\nIDD165_2=Cancel\\tsearch\nIDD165_1870=Versions\n"
                  "[VIEW]\nIDD165_1151=From the view section\n");
    app.SelectLanguage("EnglishUS");

    SampleDialog dlg;
    TranslateDialog(&dlg, 165);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Port\\nsearch");
    EXPECT_EQ(dlg.GetDlgItemText(1151), "Line one\nline two");
    EXPECT_EQ(dlg.GetDlgItemText(1384), "提示"); // empty value: the built text stays
    EXPECT_EQ(dlg.GetDlgItemText(2), "Cancel\tsearch");
    EXPECT_EQ(dlg.GetDlgItemText(1870), "Versions");

    SampleDialog view;
    TranslateView(&view, 165);
    EXPECT_EQ(view.windowTitle().toStdString(), "串口搜索"); // a view's caption is never touched
    EXPECT_EQ(view.GetDlgItemText(1151), "From the view section");
    // [VIEW] has no key for control 2, and the [DIALOG] one does not stand in for it.
    EXPECT_EQ(view.GetDlgItemText(2), "取消搜索");
}

} // namespace
