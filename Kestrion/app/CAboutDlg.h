#pragma once

#include "platform/ui/Window.h"

#include <QDialog>
#include <string>
#include <vector>

// The about box: the program's current version and, on request, the notes of each version
// from config/Servo_Updata.txt (Servo_Updata_T.txt and Servo_Updata_E.txt in the Traditional
// Chinese and English interfaces).
class CAboutDlg : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 100;

    // Controls, in template order.
    static constexpr int kIcon = 1383;
    static constexpr int kProgramName = 1381;
    static constexpr int kCurrentButton = 1865;
    static constexpr int kHistoryButton = 1866;
    static constexpr int kCurrentVersion = 1868;
    static constexpr int kVersionLabel = 1867;
    static constexpr int kVersionList = 1869;
    static constexpr int kTitleLabel = 1870;
    static constexpr int kNotesLabel = 1872;
    static constexpr int kVersionTitle = 1859;
    static constexpr int kVersionNotes = 1998;
    static constexpr int kWebLink = 1873;

    static constexpr const char* kWebAddress = "https://www.kestrion.example/";

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Every released version, oldest first; the last one is the running program's.
    static const std::vector<std::string>& VersionNames();
    // A version as the program's title shows it: "Version_4.1 1" is "4.11".
    static std::string VersionText(const std::string& name);

    // "当前版本": the running version only.
    void showCurrentView();
    // "历史更新": the version list with the notes of the newest entry.
    void showHistoryView();
    // Shows the title and notes of the selected version (empty when the notes file has none for
    // it); without a notes file nothing changes.
    void showNotesOfSelection();
    // Opens the web address with the desktop's default application.
    void openWebLink();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
