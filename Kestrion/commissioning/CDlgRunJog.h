#pragma once

#include "ToolWindow.h"

class CDlgPosMode;
class CDlgSpdMode;
class CStateButton;
class CSysParam;
class QGroupBox;

// The JOG tool: two tab buttons on the left and, over the placeholder group box, the speed page
// or the position page. Closing it switches the servo off through the page shown, and a host the
// main frame holds is then forgotten and deleted: the next command builds a new one.
class CDlgRunJog : public ToolDialog {
public:
    static constexpr int IDD = 400;
    static constexpr int IDC_TAB_SPEED = 1951;
    static constexpr int IDC_TAB_POSITION = 1723;
    static constexpr int IDC_PLACEHOLDER = 1950;
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 440;
    // The background: light cyan at the top, darker towards the bottom.
    static constexpr VerticalGradient kBackground{217, 236, 235, 87, 54, 0};

    explicit CDlgRunJog(QWidget* parent = nullptr);
    // The application's shared state; the main frame's tool is made with the default.
    CDlgRunJog(CSysParam& sys, QWidget* parent);
    ~CDlgRunJog() override;

    // Shows the page of the current tab: 1 speed, 2 position.
    void ShowCurrentPage();
    void ShowSpeedPage();
    void ShowPositionPage();
    int CurrentPage() const { return m_nCurPage; }
    CDlgSpdMode* SpeedPage() const { return m_speed.page(); }
    CDlgPosMode* PositionPage() const { return m_position.page(); }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Hides the other page and stops its timer, checks the page's tab, makes the page on first
    // use, places it over the placeholder, reads it and starts its timer.
    template <class Page, class Other>
    void showPage(PageSlot<Page>& slot, PageSlot<Other>& other, CStateButton* tab, CStateButton* otherTab,
                  int number);
    // The current page's part of closing, once.
    void closePages();

    CSysParam& m_sys;
    PageSlot<CDlgSpdMode> m_speed;
    PageSlot<CDlgPosMode> m_position;
    int m_nCurPage = 1;
    CStateButton* m_tabSpeed = nullptr;
    CStateButton* m_tabPosition = nullptr;
    QGroupBox* m_placeholder = nullptr;
    bool m_closed = false;
};
