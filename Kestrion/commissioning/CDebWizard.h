#pragma once

#include "ToolWindow.h"
#include "WizardSteps.h"

class CAjustFivth;
class CAjustFourth;
class CAjustFourth2;
class CAjustMode;
class CAjustSecond;
class CAjustThird;
class CDebW1;
class CDebW2;
class CDebW3;
class CStateButton;
class CSysParam;
class QGroupBox;
class QLabel;
class QPushButton;

// The rotary commissioning wizard "旋转调试向导": seven steps, each a page made on first entry and
// placed over the placeholder 1929, with step buttons, Next and Previous, a servo toggle, the
// drive's run state and an automatic reconnection. The main frame makes it once and starts its
// timers 1 and 2 on every open; closing only hides it.
class CDebWizard : public ToolDialog, public WizardFace {
public:
    static constexpr int IDD = 374;
    static constexpr int kWidth = 830;
    static constexpr int kHeight = 440;
    static constexpr VerticalGradient kBackground{217, 236, 235, 87, 54, 0};

    explicit CDebWizard(QWidget* parent = nullptr);
    CDebWizard(CSysParam& sys, QWidget* parent);
    ~CDebWizard() override;

    WizardSteps& Steps() { return m_steps; }
    int CurrentStep() const { return m_steps.CurrentStep(); }
    CStateButton* StepButton(int id) const;
    CStateButton* ServoButton() const { return m_servo; }
    QWidget* Placeholder() const;

    CDebW1* DebW1() const { return m_w1.page(); }
    CDebW2* DebW2() const { return m_w2.page(); }
    CDebW3* DebW3() const { return m_w3.page(); }
    CAjustThird* Third() const { return m_third.page(); }
    CAjustSecond* Second() const { return m_second.page(); }
    CAjustMode* Mode() const { return m_mode.page(); }
    CAjustFourth2* Fourth2() const { return m_fourth2.page(); }
    CAjustFourth* Fourth() const { return m_fourth.page(); }
    CAjustFivth* Fivth() const { return m_fivth.page(); }
    // The page shown for a page key, or null before it is made.
    QWidget* Page(WizardPage page) const;

    // WizardFace
    void showPage(WizardPage page, bool refresh) override;
    void hidePage(WizardPage page) override;
    void stopPageTimer(WizardPage page) override;
    void refreshUnits(WizardPage page) override;
    void resetStrokeRange() override;
    void setStepChecked(int buttonId, bool checked) override;
    bool servoChecked() const override;
    void setServo(bool checked, bool withText) override;
    void setRunStateText(const std::string& text) override;
    void* owner() override { return window(); }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnTimer(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Calls fn with the slot of a page.
    template <class Fn> void forPage(WizardPage page, Fn&& fn) const;

    CSysParam& m_sys;
    WizardSteps m_steps;
    PageSlot<CDebW1> m_w1;
    PageSlot<CDebW2> m_w2;
    PageSlot<CDebW3> m_w3;
    PageSlot<CAjustThird> m_third;
    PageSlot<CAjustSecond> m_second;
    PageSlot<CAjustMode> m_mode;
    PageSlot<CAjustFourth2> m_fourth2;
    PageSlot<CAjustFourth> m_fourth;
    PageSlot<CAjustFivth> m_fivth;
    CStateButton* m_servo = nullptr;
    CStateButton* m_stepButtons[6] = {};
    QGroupBox* m_placeholder = nullptr;
    QLabel* m_runState = nullptr;
};
