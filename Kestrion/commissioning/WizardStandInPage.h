#pragma once

#include "ToolWindow.h"

#include <climits>

class CSysParam;

// Stands in for a wizard page that a later part of the program builds: a page with its template
// number that counts its RefreshUnits calls and, like the real page, runs its poll timer from
// RefreshUnits (a timer id of 0: the page has none).
class WizardStandInPage : public ToolPage {
public:
    WizardStandInPage(int templateId, int pollTimer, CSysParam& sys, QWidget* host);

    void RefreshUnits();
    int RefreshCount() const { return m_refreshCount; }
    int PollTimer() const { return m_pollTimer; }

private:
    int m_pollTimer;
    int m_refreshCount = 0;
};

// Declares a stand-in page class with its template and poll timer.
#define KESTRION_WIZARD_STAND_IN(Name, Template, Timer)                                                      \
    class Name : public WizardStandInPage {                                                                  \
    public:                                                                                                  \
        static constexpr int IDD = Template;                                                                 \
        static constexpr int kPollTimer = Timer;                                                             \
        Name(CSysParam& sys, QWidget* host) : WizardStandInPage(IDD, kPollTimer, sys, host) {}               \
    }
