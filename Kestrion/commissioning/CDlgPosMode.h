#pragma once

#include "JogPage.h"

class CStateButton;
class QComboBox;
class QRadioButton;

// The position JOG page: jog while held, the travelled range, and runs between two positions.
class CDlgPosMode : public JogPage {
public:
    static constexpr int IDD = 403;
    static constexpr int kWidth = 470;
    static constexpr int kHeight = 400;

    CDlgPosMode(CSysParam& sys, QWidget* host);
    // The run modes named again.
    void Retranslate() override;

    // JogFace
    int runMode() const override;
    void setRunMode(int mode) override;
    bool absoluteChecked() const override;
    void setAbsolute(bool absolute) override;
    bool startChecked() const override;
    void setStart(bool checked, const std::string& text) override;
    void enableJogButtons(bool enable) override;

private:
    QComboBox* m_runMode = nullptr;
    QRadioButton* m_absolute = nullptr;
    QRadioButton* m_relative = nullptr;
    CStateButton* m_start = nullptr;
};
