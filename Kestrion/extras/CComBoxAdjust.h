#pragma once

#include "CTipComboBox.h"

#include <QAbstractItemView> // the tip list keeps a guarded pointer to the drop-down view

// A combo box bound to one drive register: the register's value is the index of the selected
// item. Command 2010 reads the register into the selection, command 2011 writes the selection
// to the register; each is up to 10 requests through the link routine. Right clicks are
// swallowed, the context menu with them. Nothing is reported to the user.
class CComBoxAdjust : public CTipComboBox {
public:
    static constexpr int kReadCommand = 2010;
    static constexpr int kWriteCommand = 2011;
    static constexpr int kAttempts = 10;

    explicit CComBoxAdjust(QWidget* parent = nullptr);
    ~CComBoxAdjust() override;

    // The register to read and write; 0: none. The other four values are not used.
    void SetRegister(int reg, int unused1 = 0, int unused2 = 0, int unused3 = 0, int unused4 = 0);
    int GetRegister() const { return m_nRegister; }

    // Selects the item at the value read; a value beyond the list clears the selection. True
    // after a read that succeeded or without a register; false after 10 failures, the
    // selection then kept.
    bool ReadSelection();
    // Writes the selected index. True after a write that succeeded or without a register; false
    // after 10 failures, and with no item selected (nothing is written then).
    bool WriteSelection();

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam, platform::ui::LPARAM lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int m_nRegister = 0;
};
