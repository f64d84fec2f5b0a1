// The scope pages and the wave viewer across a language switch in the main frame, against the
// simulated drive: what the user chose stays chosen under its new names, and the next capture
// samples it.

#include "LinkCommandsFixture.h"

#include "CNewScopeCursorDlg.h"
#include "CNewScopeFrame.h"
#include "CNewScopeFrame4.h"
#include "CNewScopeParDlg.h"
#include "CNewScopeView.h"
#include "CNewScopeView4.h"
#include "CWaveFrame.h"
#include "CWaveView.h"
#include "LangText.h"
#include "OBJSET.h"
#include "SamplingProtocol.h"
#include "ScopeCatalogue.h"
#include "WaveCapture.h"
#include "WaveChannelTable.h"
#include "WavePageLogic.h"
#include "WindowMessages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

namespace {

constexpr unsigned kRegStatusWord = 0x1826;
// A drive whose status word takes the extension words, where slots 5 and 6 go.
constexpr unsigned long kExtensionStatus = 3106;

// The delivered catalogues and settings in the program folder.
class PagesAcrossSwitch : public LinkCommandsTest {
protected:
    void SetUp() override {
        LinkCommandsTest::SetUp();
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(KESTRION_SOURCE_DIR) + "/appdir/config"))
            std::filesystem::copy(entry.path(), program.path() + "config/" + entry.path().filename().string(),
                                  std::filesystem::copy_options::skip_existing);
    }

    // The last value written to each register by function 0x06.
    std::map<unsigned, unsigned> lastWrites() const {
        std::map<unsigned, unsigned> last;
        for (const auto& f : link->drive.requests())
            if (f.size() >= 6 && f[1] == 0x06)
                last[unsigned(f[2] << 8 | f[3])] = unsigned(f[4] << 8 | f[5]);
        return last;
    }
};

struct ScopeCase {
    const char* page;
    bool six;
};

void PrintTo(const ScopeCase& c, std::ostream* os) {
    *os << c.page;
}

class ScopeChoicesAcrossSwitch : public PagesAcrossSwitch, public ::testing::WithParamInterface<ScopeCase> {};

// Sources (analogue objects, a bit word, the drive's DO word), a layout that is not the stored
// one and a period are chosen in Chinese; after the switch to English the page shows the same
// objects under their English names, and a single shot writes them, the layout and the period.
TEST_P(ScopeChoicesAcrossSwitch, KeepTheChosenSourcesLayoutAndPeriodForTheNextCapture) {
    const ScopeCase& c = GetParam();
    ASSERT_EQ(sys.m_bMultiAxis, 0);
    link->drive.setReg(kRegStatusWord, kExtensionStatus);
    ASSERT_EQ(sys.PollDriveState(), 1);
    frame->OnCommand(c.six ? kCmdScope : kCmdScope4);
    ScopePageView* view = c.six ? static_cast<ScopePageView*>(frame->m_pScopeFrame->View())
                                : static_cast<ScopePageView*>(frame->m_pScope4Frame->View());
    const int slotCount = view->SlotCount();
    // Slot 3 a bit word, slot 4 the drive's DO word.
    struct Choice {
        int code;
        bool bitWord;
    };
    const Choice chosen[6] = {{135, false}, {133, false}, {4, true}, {kCodeDO, false}, {131, false}, {137, false}};
    constexpr int kLayoutItem = kLayoutCount - 1; // every slot 32 bits
    constexpr int kPeriod = 7;

    auto nameOf = [&](const Choice& choice) {
        ChannelCatalogue catalogue;
        BitWordList words;
        LoadScopeCatalogues(program.path(), false, false, catalogue, words);
        if (choice.bitWord)
            for (const CHBit& word : words)
                if (word.m_nCode == choice.code)
                    return word.m_strName;
        return GetCatalogueName(catalogue, choice.code);
    };
    auto source = [&](int k) { return view->Control<QComboBox>(view->Form().slotIds[size_t(k)].source); };
    auto layout = view->Control<QComboBox>(ScopePageView::kLayoutListId);
    auto period = view->Control<QLineEdit>(ScopePageView::kPeriodEditId);

    layout->setCurrentIndex(kLayoutItem);
    period->setText(QString::number(kPeriod));
    for (int k = 0; k < slotCount; ++k) {
        const int entry = source(k)->findText(QString::fromStdString(nameOf(chosen[k])), Qt::MatchExactly);
        ASSERT_GT(entry, 0) << "slot " << k + 1;
        source(k)->setCurrentIndex(entry);
    }

    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(layout->currentIndex(), kLayoutItem);
    EXPECT_EQ(period->text().toInt(), kPeriod);
    for (int k = 0; k < slotCount; ++k)
        EXPECT_EQ(source(k)->currentText().toStdString(), nameOf(chosen[k])) << "slot " << k + 1;

    link->drive.clearRequests();
    view->OnSingleShot();
    view->EndCapture();
    ASSERT_TRUE(ui->boxTexts().empty()) << ui->boxTexts().front();
    const std::map<unsigned, unsigned> written = lastWrites();
    auto word = [&](unsigned reg) {
        const auto at = written.find(reg);
        return at == written.end() ? std::optional<unsigned>() : std::optional<unsigned>(at->second);
    };
    auto pair = [&](int a, int b) { return std::optional<unsigned>(unsigned(chosen[a].code << 8 | chosen[b].code)); };
    EXPECT_EQ(word(kScopeBlockBase), std::optional<unsigned>(unsigned(LayoutKindOfItem(kLayoutItem))));
    EXPECT_EQ(word(kScopeBlockBase + 1), std::optional<unsigned>(unsigned(kPeriod)));
    EXPECT_EQ(word(kScopeBlockBase + 2), pair(0, 1));
    EXPECT_EQ(word(kScopeBlockBase + 3), pair(2, 3));
    if (c.six) {
        EXPECT_EQ(word(kScopeExtensionBase + 2), pair(4, 5));
    }
}

// Bits chosen to trace in Chinese (a bit word's, and the DO dialog's offline labels) are drawn
// under their English names after the switch: on the trace already drawn and on the next one.
TEST_P(ScopeChoicesAcrossSwitch, TracedBitsAreRenamedNotKeptInTheOldLanguage) {
    const ScopeCase& c = GetParam();
    frame->OnCommand(c.six ? kCmdScope : kCmdScope4);
    ScopePageView* view = c.six ? static_cast<ScopePageView*>(frame->m_pScopeFrame->View())
                                : static_cast<ScopePageView*>(frame->m_pScope4Frame->View());
    constexpr int kWord = 4;
    auto wordNames = [&] {
        ChannelCatalogue catalogue;
        BitWordList words;
        LoadScopeCatalogues(program.path(), false, false, catalogue, words);
        for (const CHBit& word : words)
            if (word.m_nCode == kWord)
                return std::pair(word.m_strName, word.m_BitNames);
        return std::pair(std::string(), std::array<std::string, 16>{});
    };
    auto doLabels = [] {
        return std::vector<std::string>{FormatLangString("IDS_DOSelecDlg_6", 1),
                                        FormatLangString("IDS_DOSelecDlg_6", 3)};
    };
    auto source = [&](int k) { return view->Control<QComboBox>(view->Form().slotIds[size_t(k)].source); };
    view->Control<QComboBox>(ScopePageView::kLayoutListId)->setCurrentIndex(kLayoutCount - 1);
    const auto [wordName, chinese] = wordNames();
    ASSERT_FALSE(wordName.empty());
    source(2)->setCurrentIndex(source(2)->findText(QString::fromStdString(wordName), Qt::MatchExactly));
    source(3)->setCurrentIndex(source(3)->findText("DO", Qt::MatchExactly));
    view->SetSlotBitSelection(3, 0b101, {chinese[0], chinese[2]}, {0xFF, 0xFF00});
    view->SetSlotBitSelection(4, 0b101, doLabels(), {0xFF, 0xFF00});
    // A single shot, waited for until its button offers the next one.
    auto capture = [&] {
        view->OnSingleShot();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (view->GetDlgItemText(kCmdScopeSingleShot) != LoadLangString("IDS_NewScopeView_45") &&
               std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(ui->boxTexts().empty()) << ui->boxTexts().front();
    };
    auto drawn = [](const CDIDOChannel& trace) {
        std::vector<std::string> names;
        for (int k = 0; k < trace.GetBitCount(); ++k)
            names.push_back(trace.GetBitName(k));
        return names;
    };
    capture();
    ASSERT_EQ(drawn(view->Plot().m_DI), (std::vector<std::string>{chinese[0], chinese[2]}));
    ASSERT_EQ(drawn(view->Plot().m_DO), doLabels());

    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    const std::array<std::string, 16> english = wordNames().second;
    ASSERT_NE(english[0], chinese[0]);
    const std::vector<std::string> wordBits{english[0], english[2]};
    EXPECT_EQ(drawn(view->Plot().m_DI), wordBits);
    EXPECT_EQ(drawn(view->Plot().m_DO), doLabels());
    capture();
    EXPECT_EQ(drawn(view->Plot().m_DI), wordBits);
    EXPECT_EQ(drawn(view->Plot().m_DO), doLabels());
}

INSTANTIATE_TEST_SUITE_P(BothScopes, ScopeChoicesAcrossSwitch,
                         ::testing::Values(ScopeCase{"six channels", true}, ScopeCase{"four channels", false}));

// The scope pages' tool windows left open through a switch: each shows the new language's
// texts at once, without being closed and opened again.
constexpr int kCaption = -1;
constexpr int kFirstHeading = -2; // of the window's parameter list

struct OpenTool {
    const char* name;
    bool six;
    void (ScopePageView::*open)();
    QWidget* (*window)(const ScopePageView&);
    std::vector<std::pair<int, const char*>> english; // control (or caption, heading) and its text
};

void PrintTo(const OpenTool& c, std::ostream* os) {
    *os << c.name;
}

std::string shownText(QWidget* window, int id) {
    if (id == kCaption)
        return window->windowTitle().toStdString();
    auto* host = dynamic_cast<platform::ui::ControlHost*>(window);
    if (id == kFirstHeading)
        return host->Control<QAbstractItemView>(CNewScopeParDlg::kList)
            ->model()
            ->headerData(0, Qt::Horizontal)
            .toString()
            .toStdString();
    return host->GetDlgItemText(id);
}

class ToolsAcrossSwitch : public PagesAcrossSwitch, public ::testing::WithParamInterface<OpenTool> {};

TEST_P(ToolsAcrossSwitch, AnOpenToolWindowTakesTheNewLanguage) {
    const OpenTool& c = GetParam();
    frame->OnCommand(c.six ? kCmdScope : kCmdScope4);
    ScopePageView* view = c.six ? static_cast<ScopePageView*>(frame->m_pScopeFrame->View())
                                : static_cast<ScopePageView*>(frame->m_pScope4Frame->View());
    (view->*c.open)();
    QWidget* window = c.window(*view);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    for (const auto& [id, english] : c.english)
        ASSERT_NE(shownText(window, id), english) << id << ": not Chinese before the switch";

    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    settle();
    EXPECT_TRUE(window->isVisible());
    for (const auto& [id, english] : c.english)
        EXPECT_EQ(shownText(window, id), english) << id;
}

INSTANTIATE_TEST_SUITE_P(
    ScopeTools, ToolsAcrossSwitch,
    ::testing::Values(
        OpenTool{"SixChannelCursors",
                 true,
                 &ScopePageView::OnCursorDialog,
                 [](const ScopePageView& v) -> QWidget* { return v.CursorDialog(); },
                 {{kCaption, "Cursor Setting"},
                  {CNewScopeCursorDlg::kVertical, "Vertical (time)"},
                  {CNewScopeCursorDlg::kFixDistance, "Fix the distance between A and B"}}},
        OpenTool{"SixChannelParameters",
                 true,
                 &ScopePageView::OnWaveParameters,
                 [](const ScopePageView& v) -> QWidget* { return v.ParDialog(); },
                 {{kCaption, "Wave Parameters"}, {CNewScopeParDlg::kRead, "Read"}, {kFirstHeading, "Code"}}},
        OpenTool{"SixChannelObjects",
                 true,
                 &ScopePageView::OnObjectDialog,
                 [](const ScopePageView& v) -> QWidget* { return v.ObjectDialog(); },
                 {{kCaption, "Object Dictionary Channels"}, {OBJSET::kWrite1, "Write"}}},
        OpenTool{"FourChannelCursors",
                 false,
                 &ScopePageView::OnCursorDialog,
                 [](const ScopePageView& v) -> QWidget* { return v.CursorDialog(); },
                 {{kCaption, "Cursor Setting"}, {CNewScopeCursorDlg::kVertical, "Vertical (time)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// During a stream a switch leaves the stream's button offering the stop, and the source lists
// locked.
TEST_F(PagesAcrossSwitch, AStreamRunningThroughASwitchKeepsItsStopAndItsLockedSources) {
    frame->OnCommand(kCmdScope);
    CNewScopeView* view = frame->m_pScopeFrame->View();
    auto* period = view->Control<QLineEdit>(ScopePageView::kPeriodEditId);
    period->setText("2000");
    view->OnContinuousSampling();
    ASSERT_EQ(view->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));

    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(view->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));
    for (int k = 0; k < view->SlotCount(); ++k)
        EXPECT_FALSE(view->GetDlgItem(view->Form().slotIds[size_t(k)].source)->isEnabled()) << "slot " << k + 1;
    view->EndCapture();
    EXPECT_EQ(view->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_58"));
}

// The wave viewer's three sources, chosen in Chinese, are recorded after a switch to English.
TEST_F(PagesAcrossSwitch, TheWaveViewersSourcesAreKeptAndRecorded) {
    frame->OnCommand(kCmdWaveView);
    CWaveView* view = frame->m_pWaveFrame->View();
    const int codes[3] = {5, 3, 1};
    auto rowOf = [&](int code) {
        ChannelCatalogue table;
        LoadChannelTable(program.path(), table);
        for (size_t row = 0; row < table.size(); ++row)
            if (table[row].m_nCode == code)
                return int(row);
        return -1;
    };
    for (int k = 0; k < 3; ++k) {
        auto* list = view->Control<QComboBox>(wave::Channel(k).source);
        ASSERT_GT(rowOf(codes[k]), 0);
        list->setCurrentIndex(rowOf(codes[k]));
    }
    // A hidden trace's button offers to show it, in the new language too.
    view->OnCommand(wave::Channel(1).hide);
    ASSERT_EQ(view->GetDlgItemText(wave::Channel(1).hide), LoadLangString(WaveHideKeys(1)[1]));

    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(view->GetDlgItemText(wave::Channel(1).hide), LoadLangString(WaveHideKeys(1)[1]));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(view->Control<QComboBox>(wave::Channel(k).source)->currentIndex(), rowOf(codes[k]))
            << "channel " << k + 1;
    view->OnCommand(wave::kCmdRun);
    const std::vector<std::uint8_t> setup = link->drive.recordingSetup();
    ASSERT_GE(setup.size(), 5u);
    EXPECT_EQ((std::vector<int>{setup[2], setup[3], setup[4]}), (std::vector<int>{codes[0], codes[1], codes[2]}));
    // Stopped, and its end reported before the frame goes.
    view->OnCommand(wave::kCmdRun);
    while (view->CaptureState() != WaveCaptureState::Idle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

} // namespace
