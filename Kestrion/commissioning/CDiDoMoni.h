#pragma once

#include "ToolWindow.h"

class CDiDoSet;
class CDiDoWat;
class CStateButton;
class CSysParam;
class QGroupBox;

// The IO tool: two tab buttons and, over the placeholder group box, the assignment page or the
// monitor page (not on multi-axis drives). The main frame makes it once and keeps it; closing
// stops the monitor and hides it.
class CDiDoMoni : public ToolDialog {
public:
    static constexpr int IDD = 389;
    static constexpr int IDC_TAB_SET = 1963;
    static constexpr int IDC_TAB_WATCH = 1964;
    static constexpr int IDC_PLACEHOLDER = 1938;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 420;

    explicit CDiDoMoni(QWidget* parent = nullptr);
    CDiDoMoni(CSysParam& sys, QWidget* parent);

    void ShowCurrentPage();
    void ShowSetPage();
    void ShowWatchPage();
    int CurrentPage() const { return m_nCurPage; }
    CDiDoSet* SetPage() const { return m_set.page(); }
    CDiDoWat* WatchPage() const { return m_watch.page(); }

    // The tabs named again, then the pages.
    void Retranslate() override;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void nameTabs();
    CSysParam& m_sys;
    PageSlot<CDiDoSet> m_set;
    PageSlot<CDiDoWat> m_watch;
    int m_nCurPage = 0;
    CStateButton* m_tabSet = nullptr;
    CStateButton* m_tabWatch = nullptr;
    QGroupBox* m_placeholder = nullptr;
};
