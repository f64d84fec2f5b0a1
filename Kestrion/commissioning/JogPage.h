#pragma once

#include "JogLogic.h"
#include "ToolWindow.h"

#include <QRect>
#include <memory>

class CJOGButton;
class CStateButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the speed and position JOG pages share as windows: their controls by template id, the
// servo button with its two pictures, the axis list and the jog buttons, all wired to JogLogic.
class JogPage : public ToolPage, public JogFace {
public:
    JogPage(int templateId, JogLogic::Kind kind, CSysParam& sys, QWidget* host);

    JogLogic& Logic() { return m_logic; }
    // Reads the page's values, then its servo state, axes and units (on every show).
    void ReadAndInit();
    // The page's part of closing its host: timer stopped, held jog ended, servo off.
    void ClosePage();

    // JogFace
    std::string text(int id) const override;
    void setText(int id, const std::string& text) override;
    bool takeInteger(int id, long long min, long long max, long long& out) override;
    void reportBadValue(int id, long long min, long long max) override;
    std::string fieldName(int id) const override;
    void showServo(bool on) override;
    bool servoShownOn() const override { return m_servoOn; }
    void setAxisItems(const std::vector<std::string>& items, int selected, bool enabled) override;
    std::string axisText() const override;
    void endHeldJog() override;
    void* owner() override { return window(); }

protected:
    // A column of fields in the template: label, edit and unit side by side, one row each.
    struct FieldColumn {
        int labelX, labelW, editX, editW, unitX, unitW;
        int firstRow, rowStep, rowHeight;
        QRect label(int row) const { return {labelX, top(row), labelW, rowHeight}; }
        QRect edit(int row) const { return {editX, top(row), editW, rowHeight}; }
        QRect unit(int row) const { return {unitX, top(row), unitW, rowHeight}; }
        int top(int row) const { return firstRow + row * rowStep; }
    };

    // Building blocks of the template, in template order. A label's id is its field's edit id
    // plus kLabelIdBase, so that texts and messages can name the field.
    static constexpr int kLabelIdBase = 3000;
    QLabel* addLabel(int id, const char* text, QRect rect);
    QLineEdit* addEdit(int id, const char* label, QRect labelRect, QRect editRect, bool readOnly = false);
    // The servo button, the axis list and the two jog buttons.
    void addCommonControls(QRect servo, QRect axisLabel, QRect axis, QRect forward, QRect reverse);

    void OnTimer(int id) override;
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;

    JogLogic m_logic;
    QPushButton* m_servo = nullptr; // a bitmap button: its picture shows the servo's state
    QComboBox* m_axis = nullptr;
    CJOGButton* m_forward = nullptr;
    CJOGButton* m_reverse = nullptr;
    bool m_servoOn = false;
    bool m_fillingAxes = false;
};
