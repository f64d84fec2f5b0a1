#pragma once

#include "WaveTrigger.h"
#include "platform/ui/Window.h"

#include <QDialog>

// "触发设置" of a drive recording: trigger A and B (an object of the recording's channels or a
// digital signal of the drive, a condition and, for a channel, a level), how they combine and the
// pre-trigger share. Modal; after OK m_Block holds the trigger block. Every closing remembers the
// choices for the next opening. The rules live in WaveTriggerModel; the dialog shows it.
class CScopeTrigerDlg : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 130;
    static constexpr int kGroupA = 30001, kGroupB = 30002;

    explicit CScopeTrigerDlg(std::vector<CChannelInfo> rows, QWidget* parent = nullptr);

    int DoModal() { return exec(); }
    void OnAObjectChanged();
    void OnBObjectChanged();
    void OnOK();

    const WaveTriggerModel& Model() const { return m_model; }
    WaveTriggerBlock m_Block{};

    // The page's trigger command: the dialog over these rows; OK puts its block into
    // g_WaveTrigger, Cancel leaves it. True after OK.
    static bool Run(const std::vector<CChannelInfo>& rows, QWidget* parent);

protected:
    void done(int result) override;

private:
    void OnInitDialog();
    // The model into the controls.
    void showModel();
    // The edits' texts into the model.
    void takeEdits();

    WaveTriggerModel m_model;
};
