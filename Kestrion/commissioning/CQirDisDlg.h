#pragma once

#include "IdentifyLogic.h"
#include "ToolWindow.h"

class CSysParam;
class QLabel;
class QLineEdit;

// The identification tool "辨识功能": inertia, initial electrical angle and winding resistance and
// inductance runs with their status, the inertia identification's settings and the inertia
// setting. Made once by the main frame as a window of the desktop; closing only hides it.
class CQirDisDlg : public ToolDialog, public IdentifyFace {
public:
    static constexpr int IDD = 288;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;

    explicit CQirDisDlg(QWidget* parent = nullptr);
    CQirDisDlg(CSysParam& sys, QWidget* parent);

    void InitFromDrive();
    void ShowDriveStatus();
    IdentifyLogic& Logic() { return m_logic; }

    // IdentifyFace
    std::string text(int id) const override;
    void setText(int id, const std::string& text) override;
    bool takeInteger(int id, long long min, long long max, long long& out) override;
    std::string fieldName(int id) const override;
    void* owner() override { return window(); }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnTimer(int id) override;

private:
    static constexpr int kLabelIdBase = 3000;
    QLineEdit* addField(int id, const char* label, const char* unit, int x, int y, bool readOnly);
    void addButton(int id, const char* text, int x, int y, void (IdentifyLogic::*handler)());
    void addGroup(int id, const char* title, int x, int y, int w, int h);

    IdentifyLogic m_logic;
};
