// A click lands on the control it aims at: in every window the program makes, each visible
// control is what the window finds under the centre of that control (enabled or not: one
// disabled now is enabled in another state of the drive). A frame, label or page made after a
// button and laid over it takes the click instead, and the button does nothing; calling the
// button's handler in a test cannot see that.
//
// What is walked, against a simulated single-axis drive and a four-axis one (whose windows show
// their axis choices), with the program connected:
// - the main frame, with each page (parameters, objects, both scopes, wave viewer) brought to the
//   front and maximized in turn; a control scrolled out of a scroll area's view is left out;
// - every tool window of the frame (FrameTools.h), each view of a tool that switches views in
//   place (JOG, DI/DO, faults), each page of both wizards' plans, and each tab of a tab control;
// - every dialog, made as the program makes it and shown on its own, each of its views (the
//   table below).
// The walk then reads the window classes declared under Kestrion/ and fails for any dialog,
// frame or page class it did not meet, unless the class is listed below as a base that is never
// made on its own. Message boxes and file choosers are Qt's own and laid out by Qt; tips and the
// colour popup hold no controls; neither is walked.

#include "FrameTools.h"
#include "LinkCommandsFixture.h"

#include "CAboutDlg.h"
#include "CBaudAutoDetectDlg.h"
#include "CBaudAutoDetectDlg1.h"
#include "CChBitDlg.h"
#include "CDISelecDlg.h"
#include "CDOSelecDlg.h"
#include "CDlgCommSetting.h"
#include "CDlgParamCompare.h"
#include "CDlgParamCustom.h"
#include "CDlgParamDownload.h"
#include "CDlgParamDownloadObj.h"
#include "CDlgParamNewFunction.h"
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "CDlgParamUserLogin.h"
#include "CDlgSoftH0D00Reset.h"
#include "CNewScopeContiPathDlg.h"
#include "CNewScopeCursorDlg.h"
#include "CNewScopeCursorDlg4.h"
#include "CNewScopeFrame.h"
#include "CNewScopeFrame4.h"
#include "CNewScopeParDlg.h"
#include "CNewScopeView.h"
#include "CNewScopeView4.h"
#include "CNewTrigerDlg.h"
#include "CNewTrigerDlg4.h"
#include "CParaFrame.h"
#include "CParaObjFrame.h"
#include "CParaView.h"
#include "CScopeCursorDlg.h"
#include "CScopeParDlg.h"
#include "CScopePathSetDlg.h"
#include "CScopeTrigerDlg.h"
#include "CWaveFrame.h"
#include "CWaveView.h"
#include "MainFrameCommands.h"
#include "OBJSET.h"
#include "ScopeSettings.h"
#include "WizardSteps.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <typeinfo>

namespace {

// Roots of what counts as a window: dialogs, the main frame, its page frames and the pages
// that tools and wizards place in themselves.
const std::set<std::string> kWindowRoots = {"Window<QDialog>", "Window<QMainWindow>", "Window<QMdiSubWindow>",
                                            "ToolPage"};
// Bases that are never made on their own: each is met through the classes built on it.
const std::set<std::string> kBasesOnly = {
    "ToolDialog",       "WizardWindow", "DebParamPage",     "JogPage",       "MdiChildFrame",
    "ToolBarPageFrame", "ScopeFrame",   "ParamTransferDlg", "ParamWriteDlg", "BitSelectDialog"};

std::string typeName(const QWidget* w) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : typeid(*w).name();
}

// The window classes declared in the program's headers: every class that derives, through
// any number of steps, from one of the roots.
std::set<std::string> declaredWindowClasses() {
    const std::regex declaration(R"(class\s+(\w+)\s*(?:final\s*)?:\s*([^{]+)\{)");
    const std::regex base(R"((?:public|protected|private)\s+(?:platform::ui::)?([\w]+(?:<\w+>)?))");
    std::map<std::string, std::vector<std::string>> bases;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(KESTRION_SOURCE_DIR) + "/Kestrion")) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator d(text.begin(), text.end(), declaration), end; d != end; ++d) {
            const std::string list = (*d)[2];
            for (std::sregex_iterator b(list.begin(), list.end(), base); b != end; ++b)
                bases[(*d)[1]].push_back((*b)[1]);
        }
    }
    std::set<std::string> windows;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, of] : bases)
            for (const std::string& b : of)
                if ((kWindowRoots.count(b) || windows.count(b)) && windows.insert(name).second)
                    grew = true;
    }
    return windows;
}

// What a user can click: buttons, boxes, edits, sliders, lists and tabs, and any widget that a
// click gives the focus.
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
           qobject_cast<const QTabBar*>(w) || (w->focusPolicy() & Qt::ClickFocus);
}

std::string describe(const QWidget* w) {
    std::string text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text().toStdString();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title().toStdString();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text().toStdString();
    std::string out = typeName(w);
    if (const int id = platform::ui::dlgCtrlIdOf(w))
        out += " #" + std::to_string(id);
    return text.empty() ? out : out + " \"" + text + "\"";
}

void settleLayout() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class Walk {
public:
    // Checks every visible control under `under` (the whole window by default) against
    // what its window finds at the control's centre, then does the same for each tab of every
    // tab control in it.
    void check(const std::string& where, QWidget& window, QWidget* under = nullptr) {
        QWidget* top = &window;
        top->show();
        settleLayout();
        if (!under)
            under = top;
        checkNow(where, top, under);
        for (QTabWidget* tabs : under->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible() || skipped(tabs))
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                settleLayout();
                checkNow(where + ", tab \"" + tabs->tabText(i).toStdString() + "\"", top, tabs->widget(i));
            }
            tabs->setCurrentIndex(was);
        }
    }

    // Widgets inside any of these are left out (the pages behind the one in front).
    std::vector<QWidget*> behind;
    std::vector<std::string> covered; // one line per failure
    std::set<std::string> met;        // the classes of the windows and pages seen shown
    int controls = 0;
    int outOfSight = 0; // scrolled out of a scroll area's view

private:
    bool skipped(const QWidget* w) const {
        for (const QWidget* b : behind)
            if (b == w || b->isAncestorOf(w))
                return true;
        return false;
    }

    // Whether the centre of w is cut off by a scroll area it sits in: scrolled out of sight, it
    // is reached by scrolling first.
    static bool scrolledAway(const QWidget* w, const QWidget* top) {
        const QPoint centre = w->mapTo(top, w->rect().center());
        for (const QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(a->parentWidget()) &&
                !QRect(a->mapTo(top, QPoint(0, 0)), a->size()).contains(centre))
                return true;
        return false;
    }

    void checkNow(const std::string& where, QWidget* top, QWidget* under) {
        QList<QWidget*> widgets = under->findChildren<QWidget*>();
        widgets.push_back(under);
        for (QWidget* w : widgets) {
            if (!w->isVisible() || skipped(w))
                continue;
            met.insert(typeName(w));
            if (w == under || !isControl(w) || w->rect().isEmpty())
                continue;
            if (scrolledAway(w, top)) {
                ++outOfSight;
                continue;
            }
            ++controls;
            const QPoint centre = w->mapTo(top, w->rect().center());
            QWidget* hit = top->childAt(centre);
            if (hit != w && !w->isAncestorOf(hit))
                covered.push_back(where + ": " + describe(w) + " lies under " +
                                  (hit ? describe(hit) + " in " + describe(hit->parentWidget())
                                       : std::string("nothing of the window")) +
                                  " at (" + std::to_string(centre.x()) + ", " + std::to_string(centre.y()) +
                                  ")");
        }
    }
};

// A window to walk and the views it switches between in place (none: the window as made).
struct View {
    const char* name;
    std::function<void(QWidget&)> show;
};
struct Made {
    const char* name;
    std::function<QWidget*()> make;
    std::vector<View> views = {};
};

template <class W> View view(const char* name, void (W::*show)()) {
    return {name, [show](QWidget& w) { (dynamic_cast<W&>(w).*show)(); }};
}

// The program connected to a single-axis drive, or to a four-axis one whose windows show their
// axis choices.
class ControlReach : public LinkCommandsTest, public ::testing::WithParamInterface<bool> {
protected:
    drivesim::Config driveConfig() const override {
        drivesim::Config config;
        if (GetParam()) {
            config.model = "KX620B";
            config.axes = 4;
        }
        return config;
    }
    std::string databaseFile() const override {
        return GetParam() ? "KX620B4_Params.mdb" : "KX520B_Params.mdb";
    }

    // A function code of the loaded table whose value is picked from options, or typed.
    CDBPARAMETER record(bool options) const {
        for (const CDBPARAMETER& r : sys.m_ParamList)
            if ((r.Input == 1) == options)
                return r;
        ADD_FAILURE() << "no " << (options ? "option" : "number") << " row in " << databaseFile();
        return {};
    }
};

TEST_P(ControlReach, EveryVisibleControlOfEveryWindowIsWhatAClickAtItsCentreReaches) {
    Walk walk;
    frame->resize(1366, 768);
    frame->show();

    // The main frame with each of its pages in front and maximized, as a user works in it.
    for (int command : {kCmdParaEdit, kCmdObjectPage, kCmdScope, kCmdScope4, kCmdWaveView})
        frame->OnCommand(command);
    ASSERT_TRUE(frame->m_pParaFrame && frame->m_pObjFrame && frame->m_pScopeFrame && frame->m_pScope4Frame &&
                frame->m_pWaveFrame);
    const QList<QMdiSubWindow*> pages = frame->MdiClient()->subWindowList();
    for (QMdiSubWindow* page : pages) {
        frame->MdiClient()->setActiveSubWindow(page);
        page->showMaximized();
        walk.behind.assign(pages.begin(), pages.end());
        walk.behind.erase(std::find(walk.behind.begin(), walk.behind.end(), page));
        walk.check("main frame, page " + typeName(page), *frame);
    }
    walk.behind.clear();

    // The tool windows, each view of those that switch views in place, and each page of both
    // wizards' plans.
    const std::map<std::string, std::vector<View>> toolViews = {
        {"JOG",
         {view("speed page", &CDlgRunJog::ShowSpeedPage),
          view("position page", &CDlgRunJog::ShowPositionPage)}},
        {"DI/DO", {view("set page", &CDiDoMoni::ShowSetPage), view("watch page", &CDiDoMoni::ShowWatchPage)}},
        {"faults",
         {view("current", &CQirErrDlg::ShowCurrentView), view("history", &CQirErrDlg::ShowHistoryView)}},
    };
    for (const Tool& t : allTools()) {
        t.open(*frame);
        QWidget* window = t.window(*frame);
        ASSERT_NE(window, nullptr) << t.name;
        walk.check(t.name, *window);
        if (auto views = toolViews.find(t.name); views != toolViews.end())
            for (const View& v : views->second) {
                v.show(*window);
                walk.check(std::string(t.name) + ", " + v.name, *window);
            }
    }
    for (WizardWindow* wizard : {static_cast<WizardWindow*>(frame->m_pLineWizard),
                                 static_cast<WizardWindow*>(frame->m_pDebWizard)}) {
        std::set<WizardPage> steps;
        for (const WizardPlan::Step& step : wizard->Steps().plan().steps)
            for (int c = 0; c < (step.choice == WizardPlan::Choice::None ? 1 : 3); ++c)
                if (step.pages[c] != WizardPage::None)
                    steps.insert(step.pages[c]);
        for (WizardPage page : steps) {
            for (WizardPage other : steps)
                wizard->hidePage(other);
            wizard->showPage(page, false);
            walk.check(typeName(wizard) + ", page " + typeName(wizard->Page(page)), *wizard);
        }
    }

    // The dialogs, each made as the program makes it, over the pages open above.
    CParaView& paraView = *frame->m_pParaFrame->View();
    CNewScopeView& scope = *frame->m_pScopeFrame->View();
    CNewScopeView4& scope4 = *frame->m_pScope4Frame->View();
    CWaveView& wave = *frame->m_pWaveFrame->View();
    static const int mask[32] = {};
    const std::vector<TrigerObj> triggerObjects = {{"Speed", -1000, 1000, 1, 0.1f}};
    CChannelInfo waveRow;
    waveRow.m_nCode = 4;
    waveRow.m_strName = "SpdCmd";
    waveRow.m_nRangeLow = -6000;
    waveRow.m_nRangeHigh = 6000;
    waveRow.m_fScale = 0.1f;
    const auto codeEditor = [&](int add, const CDBPARAMETER& clicked) {
        return [&, add, clicked] {
            paraView.m_bAddCode = add;
            paraView.m_List->m_RClickParam = clicked;
            return new CDlgParamNewFunction(sys, &paraView, &paraView);
        };
    };
    const std::vector<Made> dialogs = {
        {"about",
         [] { return new CAboutDlg; },
         {view("current", &CAboutDlg::showCurrentView), view("history", &CAboutDlg::showHistoryView)}},
        {"link settings",
         [&] {
             return new CDlgCommSetting(sys, frame, [] { return std::vector<platform::SerialPortInfo>{}; });
         }},
        {"soft reset", [&] { return new CDlgSoftH0D00Reset(sys, frame); }},
        {"login", [&] { return new CDlgParamUserLogin(sys, frame); }},
        {"baud search", [&] { return new CBaudAutoDetectDlg(sys); }},
        {"quiet baud search", [&] { return new CBaudAutoDetectDlg1(sys); }},
        {"parameter write", [&] { return new CDlgParamUpload(sys); }},
        {"object write", [&] { return new CDlgParamDownloadObj(sys); }},
        {"parameter read", [&] { return new CDlgParamDownload(sys); }},
        {"write list", [] { return new CDlgParamUploadList; }},
        {"code editor, new code", codeEditor(1, {})},
        {"code editor, typed value", codeEditor(0, record(false))},
        {"code editor, value from options", codeEditor(0, record(true))},
        {"code editor, no page open", [&] { return new CDlgParamNewFunction(sys, nullptr, frame); }},
        {"compare", [&] { return new CDlgParamCompare(sys); }},
        {"custom group", [&] { return new CDlgParamCustom(sys, &paraView, &paraView); }},
        {"scope trigger", [&] { return new CNewTrigerDlg(sys, triggerObjects, 1000, 0, &scope); }},
        {"scope cursors", [&] { return new CNewScopeCursorDlg(scope.Plot(), &scope); }},
        {"scope wave parameters", [&] { return new CNewScopeParDlg(sys, {}, &scope); }},
        {"scope object channels", [&] { return new OBJSET(sys, &scope); }},
        {"scope stream folder",
         [&] { return new CNewScopeContiPathDlg(program.path(), kSixChannelSettings, &scope); }},
        {"DI traces", [] { return new CDISelecDlg(mask); }},
        {"DO traces", [] { return new CDOSelecDlg(mask); }},
        {"channel bits",
         [] {
             return new CChBitDlg(mask, {"bit0", "bit1"});
         }},
        {"scope-4 trigger", [&] { return new CNewTrigerDlg4(sys, triggerObjects, 1000, 0, &scope4); }},
        {"scope-4 cursors", [&] { return new CNewScopeCursorDlg4(scope4.Plot4(), &scope4); }},
        {"wave trigger", [&] { return new CScopeTrigerDlg({waveRow}); }},
        {"wave cursors", [&] { return new CScopeCursorDlg(wave.Plot(), &wave); }},
        {"wave parameters", [&] { return new CScopeParDlg(sys, {}, &wave); }},
        {"wave folder", [] { return new CScopePathSetDlg; }},
    };
    for (const Made& d : dialogs) {
        std::unique_ptr<QWidget> dialog(d.make());
        walk.check(d.name, *dialog);
        for (const View& v : d.views) {
            v.show(*dialog);
            walk.check(std::string(d.name) + ", " + v.name, *dialog);
        }
        // A transfer dialog runs its worker from its first show; the program closes it only once
        // the worker has ended, and so does the walk.
        if (auto* transfer = dynamic_cast<ParamTransferDlg*>(dialog.get())) {
            QElapsedTimer waited;
            waited.start();
            while (!transfer->m_bDone && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            ASSERT_TRUE(transfer->m_bDone) << d.name;
        }
        dialog->hide();
        settle();
    }

    EXPECT_GT(walk.controls, 500);
    for (const std::string& line : walk.covered)
        ADD_FAILURE() << line;

    // Every window class of the program was met shown, or is a base of those that were. The
    // single-axis drive reaches them all; the four-axis one has no DI/DO watch page.
    if (GetParam())
        return;
    const std::set<std::string> declared = declaredWindowClasses();
    ASSERT_GT(declared.size(), 40u);
    for (const std::string& name : declared)
        EXPECT_TRUE(walk.met.count(name) || kBasesOnly.count(name)) << name << " was never walked";
    for (const std::string& name : kBasesOnly)
        EXPECT_TRUE(declared.count(name)) << name << " is listed as a base but no longer declared";
}

INSTANTIATE_TEST_SUITE_P(Drives, ControlReach, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FourAxes" : "SingleAxis"; });

} // namespace
