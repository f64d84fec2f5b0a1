/*
 * Types a value the drive will refuse into one field of a commissioning window, triggers the
 * action that writes it, and checks the wire, the message box and the field. Each table row is one
 * case: the test gives the simulated drive a limit and a held value, opens the window, types, and
 * calls send. A wrapper around the scripted user interface samples the field whenever a box is
 * raised, so the text behind the box can be compared too. The wrapper has to be in place before
 * typing, since one window writes as soon as its text changes.
 */
#include "WizardFixture.h"

#include "CAjustFourth.h"
#include "CAjustFourth2.h"
#include "CAjustSecond.h"
#include "CAjustThird.h"
#include "CDlgCorrect.h"
#include "CDlgHoming.h"
#include "CDlgPosMode.h"
#include "CDlgRunJog.h"
#include "CDlgSpdMode.h"
#include "CDlgTryRun.h"
#include "CQirDisDlg.h"
#include "CStateButton.h"
#include "OBJSET.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

using L = JogLogic;
using TS = TuningSettings;

namespace {

// Every field whose typed value a window writes, against a drive that refuses it: the value is
// sent once, the field shows what the drive holds (already while the box is up), and the box
// names the field as the window labels it.
enum class Window {
    SpeedJog,       // JOG, speed page: a jog press writes the settings
    PositionJog,    // JOG, position page: a jog press writes the speed
    PositionRun,    // JOG, position page: the start of a run writes its settings
    TrialRun,       // trial run: the start
    Homing,         // homing: Write
    FixedTuning,    // fixed-rigidity tuning: the run
    AdaptiveTuning, // adaptive tuning: the start of a tuning
    Inertia,        // load inertia: the start of an identification
    KnownRatio,     // load inertia: "use a known ratio", Write Ratio
    Identify,       // identification dialog: write the settings
    IdentifyRatio,  // identification dialog: write the inertia setting
    Correct,        // compensation: a setting goes out as it is typed
    JogStep,        // the wizards' jog step: the speed slider's + button
    ObjectChannel,  // the scope's object channels: Write of object 1
};

// One row of the table. The typed value must exceed max once the window has converted it to drive
// units, because the test counts only writes above max. For KnownRatio the drive's held 120 is
// shown as "1.20", a factor of 100, so typing "150" means 15000, which is above the limit of
// 10000; a plain 150 would not be counted.
struct RefusedField {
    const char* name;
    Window window;
    int field;
    unsigned reg; // the parameter as the drive has it
    // In bits. The position rows need 32: their typed 200000 is beyond 65535, the largest unsigned
    // 16-bit value.
    int width;
    long long max; // the drive's limit (from 0)
    // Must lie within 0 to max and, where a value is typed, look different from it; otherwise a
    // field that simply kept the typed text would pass as showing the drive's value.
    long long held;
    const char* typed; // nullptr: the field is not typed (a slider)
    const char* shown; // the field showing the drive's value
    const char* label; // the field in the box
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedField. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RefusedField& f, std::ostream* os) {
    *os << f.name;
}

// Lets the test look at the windows while a box is up, then answers as the script does.
class PeekingUi final : public platform::UserInterface {
public:
    PeekingUi(std::shared_ptr<platform::UserInterface> script, std::function<void()> peek)
        : m_script(std::move(script)), m_peek(std::move(peek)) {}
    // The peek runs before the script answers, so it sees the window as it stands while the box is
    // up, not after the caller has resumed. It runs once per box, which keeps the samples in the
    // same order as the boxes.
    platform::MsgAnswer messageBox(const platform::MessageBoxRequest& request) override {
        m_peek();
        return m_script->messageBox(request);
    }
    std::string openFile(const platform::FileDialogRequest& r) override { return m_script->openFile(r); }
    std::string saveFile(const platform::FileDialogRequest& r) override { return m_script->saveFile(r); }
    bool shellOpen(const std::string& target) override { return m_script->shellOpen(target); }

private:
    // Shared ownership keeps the scripted interface alive while this wrapper stands in its place.
    std::shared_ptr<platform::UserInterface> m_script;
    std::function<void()> m_peek;
};

// sendEvent delivers synchronously, so the widget's handler has finished when this returns. The
// button argument is the one that changed, the left one both times; the buttons argument is the
// state after the event, which is why a release passes NoButton.
void mouse(QWidget* w, QEvent::Type type) {
    const QPoint pos(10, 10);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// QAbstractButton::click does nothing on a disabled button, so a window that has not enabled the
// button sends nothing and the case fails with a count of 0.
void click(platform::ui::ControlHost& host, int id) {
    host.Control<QAbstractButton>(id)->click();
}

class RefusedFields : public WizardFixture, public ::testing::WithParamInterface<RefusedField> {
protected:
    void TearDown() override {
        // The interface goes back first: the peek refers to locals of the test body, which no
        // longer exist here, so a box raised while a window closes must not reach it.
        platform::setUserInterface(m_previousUi);
        // These dialogs were built on the fixture's sys, so they are destroyed before the base
        // class tears down.
        jog.reset();
        tryRun.reset();
        homing.reset();
        identify.reset();
        correct.reset();
        objects.reset();
        WizardFixture::TearDown();
    }

    // A tool dialog as the main frame makes it, shown.
    template <class Dialog> Dialog& made(std::unique_ptr<Dialog>& slot) {
        // The slot owns the dialog, and the returned reference is valid until the slot is reset or
        // filled again. Create has to come before show and before any access to the controls.
        slot = std::make_unique<Dialog>(sys, nullptr);
        slot->Create(nullptr);
        slot->show();
        return *slot;
    }

    // The window of the field, open on a running KX590B drive.
    platform::ui::ControlHost& openWindow(Window window) {
        // There is no default label, so a compiler that checks switches over enums can point out a
        // new enumerator without a case.
        switch (window) {
        case Window::SpeedJog:
        case Window::PositionJog:
        case Window::PositionRun:
            made(jog);
            // Both jog pages live in one dialog. The speed page is taken as it first comes up,
            // while the position page has to be switched to before its host is returned.
            jog->ShowCurrentPage();
            if (window == Window::SpeedJog)
                return *jog->SpeedPage();
            jog->ShowPositionPage();
            return *jog->PositionPage();
        case Window::TrialRun:
            made(tryRun);
            // Values the drive takes in the fields the case does not type.
            for (auto [id, value] : {std::pair{CDlgTryRun::IDC_DISTANCE, "50000"},
                                     {CDlgTryRun::IDC_SPEED, "300"},
                                     {CDlgTryRun::IDC_ACC, "100"},
                                     {CDlgTryRun::IDC_DEC, "100"},
                                     {CDlgTryRun::IDC_WAIT, "10"},
                                     {CDlgTryRun::IDC_CYCLES, "3"},
                                     {CDlgTryRun::IDC_REVERSAL_WAIT, "20"},
                                     {CDlgTryRun::IDC_COMP_START, "0"},
                                     {CDlgTryRun::IDC_COMP_END, "1000"},
                                     {CDlgTryRun::IDC_COMP_STEP, "100"}})
                tryRun->SetDlgItemText(id, value);
            // The row's own value is typed later, over the one filled in here, so exactly one
            // field is out of range when the run starts.
            return *tryRun;
        case Window::Homing:
            made(homing);
            return *homing;
        case Window::Identify:
        case Window::IdentifyRatio:
            made(identify);
            // All three get an acceptable value for the same reason as in the trial run; for
            // IdentifySpeed the typed 9999 then replaces the 100.
            for (int id : {IdentifyLogic::IDC_SPEED, IdentifyLogic::IDC_ACC, IdentifyLogic::IDC_DEC})
                identify->SetDlgItemText(id, "100");
            return *identify;
        case Window::Correct:
            made(correct);
            return *correct;
        case Window::FixedTuning:
        case Window::AdaptiveTuning:
            // The choices are made before the wizard opens. Step 5 serves both tuning modes, and
            // m_nAjustModeChoice has to match the page returned: 1 goes with Fourth2, 2 with
            // Fourth.
            sys.m_nDebW1Choice = 1;
            sys.m_nAjustModeChoice = window == Window::FixedTuning ? 1 : 2;
            open().Steps().ShowStep(5);
            if (window == Window::FixedTuning)
                return *wizard->Fourth2();
            return *wizard->Fourth();
        case Window::Inertia:
        case Window::KnownRatio:
            sys.m_nDebW1Choice = 1;
            open().Steps().ShowStep(3);
            // With the poll timer stopped, no tick of it can run in the middle of the case and mix
            // its own accesses with those under test.
            wizard->Second()->KillTimer(CAjustSecond::kPollTimer);
            return *wizard->Second();
        case Window::JogStep:
            sys.m_nDebW1Choice = 1;
            open().Steps().ShowStep(2);
            return *wizard->Third();
        case Window::ObjectChannel:
            objects = std::make_unique<OBJSET>(sys, nullptr);
            objects->Create();
            return *objects;
        }
        // Reached only by a value outside the enum, as the switch returns for each enumerator; the
        // function has no reference to give back in that case.
        throw std::logic_error("no such window");
    }

    // What sends the typed value.
    void send(Window window, platform::ui::ControlHost& host) {
        // Needs openWindow to have run for the same window. Several cases go through the wizard or
        // dialog members instead of host, and those pointers are null until then.
        switch (window) {
        case Window::SpeedJog:
        case Window::PositionJog:
            mouse(host.GetDlgItem(L::IDC_JOG_FORWARD), QEvent::MouseButtonPress);
            // The release ends the jog that the press began, so the drive is not left jogging
            // while the results are checked.
            mouse(host.GetDlgItem(L::IDC_JOG_FORWARD), QEvent::MouseButtonRelease);
            return;
        case Window::PositionRun:
            click(host, L::IDC_START);
            return;
        case Window::TrialRun:
            click(host, CDlgTryRun::IDC_START);
            return;
        case Window::Homing:
            click(host, CDlgHoming::IDC_WRITE);
            return;
        case Window::FixedTuning:
            wizard->Fourth2()->RunButton()->click();
            return;
        case Window::AdaptiveTuning:
            wizard->Fourth()->TuneButton()->click();
            return;
        case Window::Inertia:
            wizard->Second()->StartButton()->click();
            return;
        case Window::KnownRatio:
            wizard->Second()->OnWriteRatio();
            return;
        case Window::Identify:
            identify->Logic().OnWriteSettings();
            return;
        case Window::IdentifyRatio:
            identify->Logic().OnWriteInertiaSetting();
            return;
        case Window::Correct: // typing sent it
            return;
        case Window::JogStep:
            // The handler is called directly. The row's limit is 0, so a single step up from the
            // held 0 is already above it and gets refused.
            wizard->Third()->OnSpeedUp();
            return;
        case Window::ObjectChannel:
            objects->OnWriteObject1();
            return;
        }
    }

    // The interface that was installed before the wrapper; TearDown puts it back.
    std::shared_ptr<platform::UserInterface> m_previousUi;
    std::unique_ptr<CDlgRunJog> jog;
    std::unique_ptr<CDlgTryRun> tryRun;
    std::unique_ptr<CDlgHoming> homing;
    std::unique_ptr<CQirDisDlg> identify;
    std::unique_ptr<CDlgCorrect> correct;
    std::unique_ptr<OBJSET> objects;
};

TEST_P(RefusedFields, AreSentOnceNamedAndShowTheDrivesValue) {
    const RefusedField& f = GetParam();
    startKx590();
    sys.writeRegister(MotionGuard::kRegServo, 0x8081, 1);
    sys.m_nRunState = 2;
    // Limit and held value are set before the window opens, so whatever it reads while opening
    // already agrees with the row. The lower limit is 0 throughout.
    drive().defineParameter(f.reg, f.width, 0, f.max, f.held);
    platform::ui::ControlHost& host = openWindow(f.window);
    const auto fieldText = [&] { return host.GetDlgItemText(f.field); };
    std::vector<std::string> shownAtBoxes;
    // Passing null is just the way to get hold of the current interface, which the wrapper needs.
    // The next statement installs the wrapper, so nothing runs with a null interface in between.
    m_previousUi = platform::setUserInterface(nullptr);
    platform::setUserInterface(
        std::make_shared<PeekingUi>(m_previousUi, [&] { shownAtBoxes.push_back(fieldText()); }));
    // Drops the traffic of opening the window. This has to come before the typing: the
    // compensation dialog writes on the text change, and clearing later would erase the very
    // request to be counted.
    drive().clearRequests();
    if (f.typed)
        host.Control<QLineEdit>(f.field)->setText(QString::fromUtf8(f.typed));
    send(f.window, host);

    int sent = 0;
    // A write counts at the parameter's own address or at that address plus 0xE000, such as 0xEC10
    // for 0x0C10. Requiring a value above max leaves out acceptable writes to the same register,
    // so a result of 2 means the refused value was repeated.
    for (const WireRequest& w : writes())
        if ((w.reg == f.reg || w.reg == f.reg + 0xE000) && static_cast<long long>(w.value) > f.max)
            ++sent;
    EXPECT_EQ(sent, 1) << "the refused value goes out once";
    EXPECT_EQ(fieldText(), f.shown);
    const std::vector<std::string> texts = boxes();
    // Other boxes may come before the refusal, so it is searched for by its opening words instead
    // of being taken as the first or last.
    const auto refusal = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("驱动器拒绝了") != std::string::npos;
    });
    // Fatal on purpose, because the checks below dereference the iterator.
    ASSERT_NE(refusal, texts.end()) << ::testing::PrintToString(texts);
    EXPECT_NE(refusal->find(std::string(f.label) + " = "), std::string::npos) << *refusal;
    // The closing full stop is part of the match, so a held 5 is not satisfied by a box that says
    // 50 or 5000.
    EXPECT_NE(refusal->find(std::string("驱动器当前值为 ") + f.shown + "。"), std::string::npos) << *refusal;
    EXPECT_EQ(refusal->find("0x"), std::string::npos) << "the field, not the register: " << *refusal;
    // A box's position in texts doubles as its index among the samples. That holds as long as both
    // lists start with the same box, and the size check keeps the access below in bounds.
    ASSERT_GT(shownAtBoxes.size(), static_cast<size_t>(refusal - texts.begin()));
    EXPECT_EQ(shownAtBoxes[static_cast<size_t>(refusal - texts.begin())], f.shown)
        << "the field shows the drive's value while the box says so";
}

// The name of a row becomes the end of the test name, as in
// EveryTypedField/RefusedFields.AreSentOnceNamedAndShowTheDrivesValue/JogSpeed. GoogleTest accepts
// only letters, digits and underscores there and requires names to be unique. Rows may share a
// register, such as 0x0C15, since each defines the parameter anew. ObjectIndex is typed and shown
// in hexadecimal: "FFFF" is above the limit 0x7000, and the held 0x6064 reads "6064".
INSTANTIATE_TEST_SUITE_P(
    EveryTypedField, RefusedFields,
    ::testing::Values(RefusedField{"JogSpeed", Window::SpeedJog, L::IDC_SPEED_CMD, 0x0C10, 16, 3000, 100,
                                   "9999", "100", "速度指令"},
                      RefusedField{"JogAcc", Window::SpeedJog, L::IDC_ACC, 0x0C11, 16, 5000, 200, "9999",
                                   "200", "加速时间"},
                      RefusedField{"JogDec", Window::SpeedJog, L::IDC_DEC, 0x0C12, 16, 5000, 300, "9999",
                                   "300", "减速时间"},
                      RefusedField{"PositionJogSpeed", Window::PositionJog, L::IDC_RUN_SPEED, 0x0C10, 16,
                                   3000, 100, "9999", "100", "转速"},
                      RefusedField{"RunSpeed", Window::PositionRun, L::IDC_RUN_SPEED, 0x0C17, 16, 3000, 150,
                                   "9999", "150", "转速"},
                      RefusedField{"RunAcc", Window::PositionRun, L::IDC_RUN_ACC, 0x0C18, 16, 5000, 50,
                                   "9999", "50", "加速时间"},
                      RefusedField{"RunDec", Window::PositionRun, L::IDC_RUN_DEC, 0x0C19, 16, 5000, 60,
                                   "9999", "60", "减速时间"},
                      RefusedField{"RunWait", Window::PositionRun, L::IDC_WAIT, 0x0C1A, 16, 5000, 70, "9999",
                                   "70", "等待时间"},
                      RefusedField{"RunPos1", Window::PositionRun, L::IDC_POS1, 0x0C15, 32, 100000, 4000,
                                   "200000", "4000", "Pos1"},
                      RefusedField{"RunPos2", Window::PositionRun, L::IDC_POS2, 0x0C1B, 32, 100000, 5000,
                                   "200000", "5000", "Pos2"},
                      RefusedField{"TrialDistance", Window::TrialRun, CDlgTryRun::IDC_DISTANCE, 0x0C15, 32,
                                   100000, 4000, "200000", "4000", "单次位移量"},
                      RefusedField{"TrialSpeed", Window::TrialRun, CDlgTryRun::IDC_SPEED, 0x0C17, 16, 3000,
                                   150, "9999", "150", "速度值"},
                      RefusedField{"TrialCycles", Window::TrialRun, CDlgTryRun::IDC_CYCLES, 0x0D0C, 16, 100,
                                   7, "9999", "7", "往返运行次数"},
                      RefusedField{"TrialCompStart", Window::TrialRun, CDlgTryRun::IDC_COMP_START, 0x0D02, 32,
                                   100000, 11, "200000", "11", "精度补偿起始位置"},
                      RefusedField{"HomingHighSpeed", Window::Homing, CDlgHoming::IDC_HIGH_SPEED, 0x0B04, 16,
                                   3000, 100, "9999", "100", "高速搜索零点速度"},
                      RefusedField{"HomingCommStart", Window::Homing, CDlgHoming::IDC_COMM_START, 0x170C, 16,
                                   1, 0, "9", "0", "通信启动零点回归"},
                      RefusedField{"FixedMax", Window::FixedTuning, TS::IDC_MAX, 0x0C15, 32, 100000, 4000,
                                   "200000", "4000", "绝对位置max"},
                      RefusedField{"FixedSpeed", Window::FixedTuning, TS::IDC_SPEED, 0x0C17, 16, 3000, 150,
                                   "9999", "150", "速度值"},
                      RefusedField{"AdaptiveMin", Window::AdaptiveTuning, TS::IDC_MIN, 0x0C1B, 32, 100000, 5,
                                   "200000", "5", "绝对位置min"},
                      RefusedField{"AdaptiveWait", Window::AdaptiveTuning, TS::IDC_WAIT, 0x0C1A, 16, 5000, 70,
                                   "9999", "70", "等待时间"},
                      RefusedField{"InertiaSpeed", Window::Inertia, CAjustSecond::IDC_SPEED, 0x0C17, 16, 3000,
                                   150, "9999", "150", "最大辨识速度"},
                      RefusedField{"InertiaMax", Window::Inertia, CAjustSecond::IDC_MAX, 0x0C15, 32, 100000,
                                   4000, "200000", "4000", "辨识绝对位置max"},
                      RefusedField{"KnownRatio", Window::KnownRatio, CAjustSecond::IDC_SET_VALUE, 0x0104, 16,
                                   10000, 120, "150", "1.20", "设定值"},
                      RefusedField{"IdentifySpeed", Window::Identify, IdentifyLogic::IDC_SPEED, 0x032C, 16,
                                   3000, 100, "9999", "100", "辨识速度"},
                      RefusedField{"IdentifyRatio", Window::IdentifyRatio, IdentifyLogic::IDC_INERTIA_SETTING,
                                   0x0104, 16, 10000, 120, "150", "1.20", "设定惯量"},
                      RefusedField{"CorrectNumerator", Window::Correct, CDlgCorrect::IDC_NUMERATOR, 0x0D09,
                                   16, 100, 3, "9999", "3", "单位分子"},
                      RefusedField{"CorrectStart", Window::Correct, CDlgCorrect::IDC_START, 0x0D02, 32,
                                   100000, 11, "200000", "11", "开始位置"},
                      RefusedField{"JogStepSlider", Window::JogStep, CAjustThird::IDC_JOG_SPEED, 0x0C10, 16,
                                   0, 0, nullptr, "0", "点动速度"},
                      RefusedField{"ObjectIndex", Window::ObjectChannel, OBJSET::kIndex1, 0x1621, 16, 0x7000,
                                   0x6064, "FFFF", "6064", "索引"}),
    [](const ::testing::TestParamInfo<RefusedField>& info) { return std::string(info.param.name); });

} // namespace
