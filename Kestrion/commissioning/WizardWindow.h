#pragma once

#include "ToolWindow.h"
#include "WizardSteps.h"

#include <vector>

class CAjustFirst;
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

// The window of a commissioning wizard, the same for both: a row of step buttons, the pages
// made on first entry and placed over the placeholder, Next and Previous, a servo toggle, the
// drive's run state, the two timers, Cancel and the painting. What differs lives in its
// WizardLayout and WizardPlan.
class WizardWindow : public ToolDialog, public WizardFace {
public:
    struct StepButton {
        int id;
        const char* text;
    };
    struct Layout {
        int templateId;
        const char* caption;
        std::vector<StepButton> stepButtons;
        int nextId, prevId, placeholderId;
        QColor staticText; // of the run-state label
    };
    static constexpr int kWidth = 830;
    static constexpr int kHeight = 440;
    // From RGB(217, 236, 235) at the top to RGB(130, 182, 235) at the bottom.
    static constexpr VerticalGradient kBackground{217, 236, 235, 87, 54, 0};

    WizardWindow(CSysParam& sys, QWidget* parent, const Layout& layout, const WizardPlan& plan);
    ~WizardWindow() override;

    WizardSteps& Steps() { return m_steps; }
    int CurrentStep() const { return m_steps.CurrentStep(); }
    CStateButton* StepButton(int id) const;
    CStateButton* ServoButton() const { return m_servo; }
    QWidget* Placeholder() const;

    CDebW1* DebW1() const { return m_w1.page(); }
    CDebW2* DebW2() const { return m_w2.page(); }
    CDebW3* DebW3() const { return m_w3.page(); }
    CAjustFirst* First() const { return m_first.page(); }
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

    // The servo button's and the run state's texts named again, then the window and its pages.
    void Retranslate() override;

protected:
    // Styles the servo and step buttons.
    void OnInitDialog() override;
    void OnClose() override;
    void OnTimer(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Calls fn with the slot of a page.
    template <class Fn> void forPage(WizardPage page, Fn&& fn) const;

    CSysParam& m_sys;
    Layout m_layout;
    WizardSteps m_steps;
    PageSlot<CDebW1> m_w1;
    PageSlot<CDebW2> m_w2;
    PageSlot<CDebW3> m_w3;
    PageSlot<CAjustFirst> m_first;
    PageSlot<CAjustThird> m_third;
    PageSlot<CAjustSecond> m_second;
    PageSlot<CAjustMode> m_mode;
    PageSlot<CAjustFourth2> m_fourth2;
    PageSlot<CAjustFourth> m_fourth;
    PageSlot<CAjustFivth> m_fivth;
    CStateButton* m_servo = nullptr;
    std::vector<CStateButton*> m_stepButtons;
    QGroupBox* m_placeholder = nullptr;
    QLabel* m_runState = nullptr;
};
