// The firmware upgrade window offscreen, over simulated DFU devices with injected hotplug, a
// scripted user and the Simplified Chinese texts.
#include "CDlgUpdata.h"
#include "CTextProgressCtrl.h"
#include "CUsbDevicesManager.h"
#include "CVeltraneApp.h"
#include "DfuModules.h"
#include "DfuTestFiles.h"
#include "LangText.h"
#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"
#include "dfusim/DfuSim.h"
#include "platform/ui/WindowText.h"

#include <QComboBox>
#include <QImage>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sectors 0 to 3 start at kBase + n * 0x4000, sector 4 at kBase + 0x10000, and the 128 KiB sectors
// follow from kBase + 0x20000.
constexpr uint32_t kBase = 0x08000000;
// 4 * 16 + 64 + 7 * 128 gives 1024 KiB, so the memory runs from 0x08000000 to 0x080FFFFF. The
// tests outside the memory count on 0x08100000 being the first address past it; a changed map
// changes their expected texts too.
const char kMainMemory[] = "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg";

// The port goes into both the location and the product name, so two boards plugged in at once need
// different ports to be told apart in the list.
dfusim::DeviceDescription board(int port = 1) {
    dfusim::DeviceDescription desc;
    desc.location = {1, {uint8_t(port)}};
    desc.alternates = {kMainMemory};
    desc.product = "Drive controller " + std::to_string(port);
    return desc;
}

// Real timing: erases and blocks take the device's time, so that a test can watch a run.
dfusim::DeviceDescription slowBoard(int port = 1) {
    dfusim::DeviceDescription desc = board(port);
    desc.timeScale = 1;
    // The four sectors of fourSectors() take about 160 ms to erase at this rate, long enough for
    // the 1 ms polling of runToEnd() to see texts in between.
    desc.eraseMs = 40;
    desc.programMs = 50;
    return desc;
}

// The step of 5 is odd, so the values repeat only after 256 bytes, and the seed shifts the
// pattern: seed 1 gives 1, 6, 11 and so on. Data written to the wrong element or offset therefore
// shows up in a comparison.
std::string bytes(size_t size, char seed) {
    std::string s(size, 0);
    for (size_t i = 0; i < size; ++i)
        s[i] = char(seed + i * 5);
    return s;
}

// One element in each of the first four sectors.
std::vector<TestElement> fourSectors() {
    // The last element ends at 0xC000 + 5000 = 0xD388, still inside the fourth sector, so sector 4
    // at 0x10000 is never touched by this file. The 300 byte elements leave the rest of their
    // sectors blank.
    return {{kBase + 0x0000, bytes(300, 1)},
            {kBase + 0x4000, bytes(300, 2)},
            {kBase + 0x8000, bytes(300, 3)},
            {kBase + 0xC000, bytes(5000, 4)}};
}

// Each test gets its own program directory, application, scripted answers, simulated driver and a
// window already shown. Tests act through plug(), chooseFile() and the buttons, drive a started
// run with runToEnd(), then read the bar, the flash and the request log of the device.
class UpgradeDialog : public ::testing::Test {
protected:
    // The order matters: the language files are in place before the application looks for its
    // directory and language, and the simulated driver is in the manager before the window is
    // created and works with the devices.
    void SetUp() override {
        // Without the recursive option the copy takes the files directly in Language but does not
        // descend into folders below it. Names are appended to program.path() without a separator.
        fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language");
        app.InitAppDir();
        app.SelectLanguage("ChineseS");
        // The manager is reached through a global, so the driver set here replaces whatever an
        // earlier test left there.
        theUsbDeviceModule.m_pManager->SetDriver(sim);
        dlg = std::make_unique<CDlgUpdata>();
        dlg->Create(nullptr);
        dlg->show();
    }
    // The window goes first, while the application, the scripted answers and the driver still
    // exist; hotplug changes still pending are then flushed with no window left to act on them.
    void TearDown() override {
        dlg.reset();
        sim->flushHotplug();
    }

    // Returns once the window has handled the arrival, so a test can check the list and the bar at
    // once. The returned device gives access to its flash, faults and log.
    std::shared_ptr<dfusim::SimDevice> plug(dfusim::DeviceDescription desc) {
        auto device = sim->plug(std::move(desc));
        deliverHotplug();
        return device;
    }
    void unplug(const std::shared_ptr<dfusim::SimDevice>& device) {
        sim->unplug(device);
        deliverHotplug();
    }
    // The driver's thread posts each change to the window's thread.
    void deliverHotplug() {
        // Flushing comes first so that the changes are already posted when the events are
        // processed. The other way round, a change could stay queued and the next check would see
        // the old device list.
        sim->flushHotplug();
        QCoreApplication::processEvents();
    }

    std::string writeFile(const std::string& name, const std::string& content) {
        return program.write(name, content);
    }
    // The answer is queued before the click because click() runs its handler before it returns,
    // and the file question is asked in there.
    void chooseFile(const std::string& path) {
        ui->answerFiles({path});
        button(CDlgUpdata::IDC_SELECT_FILE)->click();
    }
    // Looked up again at each call, since a test may replace the window and an earlier pointer
    // would then dangle.
    QPushButton* button(int id) const { return dlg->Control<QPushButton>(id); }
    QComboBox* combo() const { return dlg->Control<QComboBox>(CDlgUpdata::IDC_DEVICES); }
    std::string barText() const { return dlg->Progress()->GetWindowText().toStdString(); }
    // Whether the whole text of the bar is on the screen once the window has laid itself out.
    bool barHoldsItsText() const {
        QCoreApplication::processEvents();
        const CTextProgressCtrl* bar = dlg->Progress();
        // GetWindowText() gives the full text even when part of it is clipped, so the text is
        // measured with the bar's own font and flags. A message that wraps to more lines than the
        // bar has room for gives a rectangle that sticks out.
        return bar->rect().contains(
            bar->fontMetrics().boundingRect(bar->rect(), bar->TextFlags(), bar->GetWindowText()));
    }
    // The name as shown, without its folders: fw/drive.dfu reads drive.dfu. It is empty after a
    // refused file.
    std::string fileName() const { return dlg->GetDlgItemText(CDlgUpdata::IDC_FILE_NAME); }

    // Timer ticks until the run has ended; the texts the bar showed, each once.
    std::vector<std::string> runToEnd() {
        // At 1 ms or more a round, the bound of 20000 rounds leaves a run at least 20 seconds.
        std::vector<std::string> texts;
        // Bounded only so that a run that never ends fails instead of hanging.
        for (int i = 0; i < 20000 && dlg->Logic().IsRunning(); ++i) {
            // The tick is called directly, so a run advances here without an event loop or the
            // real timer.
            dlg->OnTimer(CDlgUpdata::kTimerPoll);
            // Compared with the last text only: repeats in a row are dropped, while a text that
            // comes back later is listed again.
            if (texts.empty() || texts.back() != barText())
                texts.push_back(barText());
            std::this_thread::sleep_for(1ms);
        }
        // Catches the final text if it was set after the last comparison. It also keeps the list
        // from being empty when no run was going on, so callers may use back().
        if (texts.empty() || texts.back() != barText())
            texts.push_back(barText());
        return texts;
    }

    // A failed read is recorded with EXPECT because ASSERT macros need a function returning void;
    // the test then goes on with whatever is in the buffer.
    std::vector<uint8_t> flash(const std::shared_ptr<dfusim::SimDevice>& device, uint32_t address,
                               size_t size) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(device->readFlash(address, uint32_t(size), out));
        return out;
    }
    // Converts from char to uint8_t so that pattern bytes above 127 compare equal to the bytes
    // read from flash.
    static std::vector<uint8_t> asBytes(const std::string& s) { return {s.begin(), s.end()}; }

    // Members are destroyed in reverse order, so the directory outlives the application and the
    // window would go before all the others.
    TempProgramDir program;
    CVeltraneApp app;
    ScopedScriptedUi ui;
    std::shared_ptr<dfusim::SimDriver> sim = std::make_shared<dfusim::SimDriver>();
    std::unique_ptr<CDlgUpdata> dlg;
};

TEST_F(UpgradeDialog, UpgradesTheDeviceEraseFirstThenDownload) {
    auto device = plug(slowBoard());
    ASSERT_EQ(std::vector<uint8_t>(flash(device, kBase, 4)), std::vector<uint8_t>(4, 0xFF));
    // An erase turns bytes into 0xFF, so zeros in a sector the file does not use show later
    // whether that sector was left alone.
    ASSERT_TRUE(device->writeFlash(kBase + 0x10000, std::vector<uint8_t>(16, 0x00))); // sector 4
    EXPECT_EQ(combo()->count(), 1);
    EXPECT_EQ(combo()->itemText(0).toStdString(), "Drive controller 1");
    // A device alone is not enough to start; the button needs an accepted file as well.
    EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());

    chooseFile(writeFile("fw/drive.dfu", dfuFile({{0, "", fourSectors()}})));
    EXPECT_EQ(fileName(), "drive.dfu");
    EXPECT_EQ(barText(), "文件已成功加载!");
    ASSERT_TRUE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
    const auto open = ui->calls().back();
    EXPECT_EQ(open.kind, "open");
    // Pairs of a name and a pattern separated by bars, closed by a double bar.
    EXPECT_EQ(open.filter, "Dfu Files (*.dfu)|*.dfu|All Files (*.*)|*.*||");

    // The click only starts the run. The controls are checked before the first tick, so they must
    // be locked by the start itself.
    button(CDlgUpdata::IDC_UPGRADE)->click();
    EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
    EXPECT_FALSE(button(CDlgUpdata::IDC_SELECT_FILE)->isEnabled());
    EXPECT_FALSE(combo()->isEnabled());
    const std::vector<std::string> texts = runToEnd();

    EXPECT_EQ(texts.back(), "文件升级完成,重上电生效!");
    const auto erase24 = std::find(texts.begin(), texts.end(), "升级中 - 已移除 (24%)...");
    const auto erased = std::find(texts.begin(), texts.end(), "升级中 - 已移除 (100%)...");
    EXPECT_NE(erase24, texts.end());
    // These two are ASSERT because the iterators are dereferenced just below; a missing text would
    // otherwise read past the end.
    ASSERT_NE(erased, texts.end());
    ASSERT_NE(erased + 1, texts.end());
    // The text right after the full erase is the download at 0 %, so no download text appears
    // before the erasing is done.
    EXPECT_EQ(*(erased + 1), "升级中 - 已下载 (0%)...");
    for (const TestElement& e : fourSectors())
        EXPECT_EQ(flash(device, e.address, e.data.size()), asBytes(e.data));
    EXPECT_EQ(flash(device, kBase + 300, 4), std::vector<uint8_t>(4, 0xFF));       // erased around it
    EXPECT_EQ(flash(device, kBase + 0x10000, 16), std::vector<uint8_t>(16, 0x00)); // not erased
    EXPECT_EQ(dlg->Progress()->GetPos(), 100);
    EXPECT_TRUE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
    EXPECT_TRUE(combo()->isEnabled());
    // The list lives outside the window, so an operation left in it would stay behind after the
    // test.
    EXPECT_TRUE(DfuOperationList.empty());
}

// The checks of a device and what they leave on the bar and the start button.
TEST_F(UpgradeDialog, ChecksTheSelectedDevice) {
    // One device variant each, with the bar text and button state expected after plugging it in. A
    // bar of one space means there is nothing to report.
    struct Case {
        const char* name;
        uint16_t version;
        bool runTime;
        bool unnamedAlternates; // no memory map can be read
        std::string bar;
        bool startable;
    };
    // Versions 0x011A and 0x011F are accepted and 0x0110 is not. The run-time device shows no
    // error, yet cannot be started.
    const std::vector<Case> cases = {
        {"1.1A", 0x011A, false, false, " ", true},
        {"1.1F", 0x011F, false, false, " ", true},
        {"1.10", 0x0110, false, false, "Target 00: Bad DFU protocol version. Should be 1.1A", false},
        {"run-time", 0x011A, true, false, " ", false},
        {"no map", 0x011A, false, true, "Target 00: Unable to find or decode device mapping... Bad Firmware",
         false},
    };
    const std::string file = writeFile("fw.dfu", dfuFile({{0, "", fourSectors()}}));
    // Chosen once, before any device, and kept through all cases, so whether a start is possible
    // depends on the device alone.
    chooseFile(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dfusim::DeviceDescription desc = board();
        desc.bcdDfuVersion = c.version;
        desc.runTime = c.runTime;
        // In USB, a string index of zero means that there is no string, and the memory map is read
        // from the name of the alternate.
        desc.iInterfaceZero = c.unnamedAlternates;
        auto device = plug(desc);
        EXPECT_EQ(combo()->count(), 1);
        EXPECT_EQ(barText(), c.bar);
        EXPECT_EQ(button(CDlgUpdata::IDC_UPGRADE)->isEnabled(), c.startable);
        // The next case uses the same location and expects a single entry in the list, so this
        // device has to leave first.
        unplug(device);
    }
    // No device: the start says to enter DFU mode.
    EXPECT_EQ(combo()->count(), 0);
    // Called directly because click() does nothing on a disabled button, and the check inside the
    // handler is what is tested.
    dlg->OnUpgrade();
    EXPECT_EQ(barText(), "Target 00: 请在进入DFU模式后再执行该操作!");
}

// The window opens with its focus on the firmware choice, drawn so that it is seen.
TEST_F(UpgradeDialog, OpensWithAVisibleFocusOnTheFirmwareChoice) {
    dlg->activateWindow();
    QCoreApplication::processEvents();
    QPushButton* choose = button(CDlgUpdata::IDC_SELECT_FILE);
    ASSERT_EQ(dlg->focusWidget(), choose);
    // The same button is drawn twice, with and without focus. Equal pictures would mean that a
    // keyboard user cannot see where the focus is.
    const QImage withFocus = choose->grab().toImage();
    choose->clearFocus();
    EXPECT_NE(withFocus, choose->grab().toImage()) << "no focus to be seen";
    // The focus was cleared above, so it can only be back on the button if the initialisation sets
    // it again.
    dlg->OnInitDialog(); // the window shown again
    EXPECT_EQ(dlg->focusWidget(), choose);
}

TEST_F(UpgradeDialog, AFileBeforeAnyDeviceDoesNotEnableStart) {
    chooseFile(writeFile("fw.dfu", dfuFile({{0, "", fourSectors()}})));
    EXPECT_EQ(fileName(), "fw.dfu");
    EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
}

// A refused file is named nowhere, and the file before it is dropped with it: the window shows no
// file it would not start, and a device checked again starts nothing.
TEST_F(UpgradeDialog, RefusesBadFilesAndNamesNoFileAfterThem) {
    std::string badCrc = dfuFile({{0, "", fourSectors()}});
    // A DFU file ends with its CRC, so flipping one bit of the last byte breaks the checksum and
    // leaves the images intact.
    badCrc.back() ^= 0x01;
    // The only image is for target 1, while the board has the single alternate 0.
    const std::string optionsOnly = dfuFile({{1, "Option Bytes", {{0x1FFFC000, bytes(16, 1)}}}});
    struct Case {
        const char* name;
        std::string content;
        std::string bar;
    };
    // The overlapping elements cover bytes 0 to 63 and 32 to 95, so 32 to 63 are claimed twice
    // although the CRC is right. Its bar text differs from the first two only in word order; they
    // are separate messages and must not be merged.
    const std::vector<Case> cases = {
        {"bad CRC", badCrc, "Target 00: 文件格式错误!"},
        {"not a dfu file", "hello", "Target 00: 文件格式错误!"},
        {"overlapping elements", dfuFile({{0, "", {{kBase, bytes(64, 1)}, {kBase + 32, bytes(64, 2)}}}}),
         "Target 00: 错误的文件格式!"},
        {"no image for the target", optionsOnly, "Target 00: 文件中没有目标 00 的映像, 无法升级"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = plug(board());
        // A good file comes first in each case, so that the refusal has a name and an enabled
        // button to take away.
        chooseFile(writeFile("good.dfu", dfuFile({{0, "", fourSectors()}})));
        ASSERT_EQ(fileName(), "good.dfu");
        ASSERT_TRUE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
        chooseFile(writeFile(std::string("bad_") + c.name + ".dfu", c.content));
        EXPECT_EQ(barText(), c.bar);
        EXPECT_EQ(dlg->Logic().Screen().look, UpgradeBarLook::Message);
        EXPECT_EQ(fileName(), "");
        EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
        // The device checked again: still nothing to start.
        unplug(device);
        device = plug(board());
        EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
        // Goes past the disabled button, to show that the handler itself refuses when no file is
        // held.
        dlg->OnUpgrade();
        EXPECT_FALSE(dlg->Logic().IsRunning());
        const auto log = device->log();
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const auto& e) { return e.request == 1; }))
            << "DNLOAD sent";
        unplug(device);
    }
}

// A file with no image for the device's target is refused as it is chosen, naming the target,
// with or without a device; the start never blames the device for it.
TEST_F(UpgradeDialog, AFileWithoutAnImageForTheTargetIsRefusedNamingTheTarget) {
    const std::string options =
        writeFile("options.dfu", dfuFile({{1, "Option Bytes", {{0x1FFFC000, bytes(16, 1)}}}}));
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        SCOPED_TRACE(language);
        app.SelectLanguage(language);
        chooseFile(options);
        // The inner text is formatted for target 0 and then set into the outer one, which adds the
        // target prefix; the English result is spelled out at the end of this test. Going through
        // the language table keeps the loop free of texts per language.
        EXPECT_EQ(barText(), FormatLangString("IDS_DlgUpdata_22", 0, FormatLangString("IDS_DlgUpdata_27", 0)));
        EXPECT_EQ(fileName(), "");
    }
    // The refusal was made without a device, and plugging one in must not bring the file back.
    auto device = plug(board());
    EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
    app.SelectLanguage("EnglishUS");
    chooseFile(options);
    EXPECT_EQ(barText(), "Target 00: The file holds no image for target 00 and cannot be used.");
    EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
}

// A file for 0x08100000 on a board whose memory ends at 0x080FFFFF: refused with both ranges
// however it reaches the device, and nothing is erased or written.
TEST_F(UpgradeDialog, RefusesAnImageOutsideTheDevicesMemory) {
    // 1024 bytes from 0x08100000 end at 0x081003FF, so the element starts right after the last
    // byte of the memory and none of it fits.
    const std::string outside = dfuFile({{0, "", {{kBase + 0x100000, bytes(1024, 7)}}}});
    const std::string refusal = "Target 00: 固件不在设备存储区内, 无法升级: 文件 0x08100000-0x081003FF, "
                                "设备 0x08000000-0x080FFFFF";
    struct Case {
        const char* name;
        // Brings file and device together in the order of the case and returns the device, which
        // the loop needs for its log, its flash and the unplug.
        std::function<std::shared_ptr<dfusim::SimDevice>()> reach;
    };
    const std::vector<Case> cases = {
        {"device, then file",
         [&] {
             auto device = plug(board());
             chooseFile(writeFile("outside1.dfu", outside));
             EXPECT_EQ(fileName(), "");
             return device;
         }},
        {"file, then device",
         [&] {
             chooseFile(writeFile("outside2.dfu", outside));
             // With no device there is no memory to compare with, so the file is accepted for now
             // and the refusal comes when the device arrives.
             EXPECT_EQ(barText(), "文件已成功加载!");
             return plug(board());
         }},
        {"file changed before start",
         [&] {
             auto device = plug(board());
             const std::string path = writeFile("changed.dfu", dfuFile({{0, "", fourSectors()}}));
             chooseFile(path);
             // Same path, new content. The window still holds the file it accepted, so the button
             // stays enabled and the refusal has to come from the start, which must read the file
             // again.
             writeFile("changed.dfu", outside);
             EXPECT_TRUE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
             button(CDlgUpdata::IDC_UPGRADE)->click();
             return device;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window keeps the file and message of one case out of the next. The new one is
        // built before the assignment destroys the old one, so both exist for a moment.
        dlg = std::make_unique<CDlgUpdata>();
        dlg->Create(nullptr);
        dlg->show();
        auto device = c.reach();
        EXPECT_EQ(barText(), refusal);
        EXPECT_EQ(dlg->Logic().Screen().look, UpgradeBarLook::Message);
        EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
        // A start all the same runs nothing.
        dlg->OnUpgrade();
        // If nothing was started this returns at once with the one text on the bar.
        const std::vector<std::string> texts = runToEnd();
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "文件升级完成,重上电生效!"), texts.end());
        const auto log = device->log();
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const auto& e) { return e.request == 1; }))
            << "DNLOAD sent";
        // The last KiB of the memory, just below the file's range, is still blank.
        EXPECT_EQ(flash(device, kBase + 0xFFC00, 4), std::vector<uint8_t>(4, 0xFF));
        unplug(device);
    }
}

// Part of the file outside the memory: said with the bytes and addresses before the start, the
// rest written.
TEST_F(UpgradeDialog, SaysWhatLiesOutsideTheDevicesMemoryAndWritesTheRest) {
    // 16 bytes below the map; 1 KiB at the end of the last sector and 1 KiB past it.
    const std::string data = bytes(2048, 9);
    const std::string content = dfuFile({{0, "", {{kBase - 16, bytes(16, 3)}, {kBase + 0xFFC00, data}}}});
    // 16 bytes below the memory and the second half of the 2048 byte element, 1024 bytes, add up
    // to 1040. Its first half, 0x080FFC00 to 0x080FFFFF, fits.
    const std::string leftOut =
        "文件中有1040字节不在设备存储区内, 不会写入: 0x07FFFFF0-0x07FFFFFF, 0x08100000-0x081003FF";
    struct Case {
        const char* name;
        bool deviceFirst;
        std::string bar;
    };
    // Choosing the file last puts the loaded message in front of the warning; plugging the device
    // in last shows the warning alone.
    const std::vector<Case> cases = {
        {"device, then file", true, "文件已成功加载! " + leftOut},
        {"file, then device", false, leftOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<dfusim::SimDevice> device;
        if (c.deviceFirst)
            device = plug(board());
        chooseFile(writeFile("partly.dfu", content));
        if (!c.deviceFirst)
            device = plug(board());
        EXPECT_EQ(barText(), c.bar);
        // A file that fits in part is a warning, not a refusal, so the start stays possible.
        ASSERT_TRUE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
        button(CDlgUpdata::IDC_UPGRADE)->click();
        EXPECT_EQ(runToEnd().back(), "文件升级完成,重上电生效!");
        EXPECT_EQ(flash(device, kBase + 0xFFC00, 1024), asBytes(data.substr(0, 1024)));
        unplug(device);
    }
}

// The memory messages are the longest the bar shows: they wrap within the bar and keep the
// window on a 1366 pixel wide screen.
TEST_F(UpgradeDialog, TheMemoryMessagesFitTheBarInEveryLanguage) {
    plug(board());
    const std::string outside =
        writeFile("outside.dfu", dfuFile({{0, "", {{kBase + 0x100000, bytes(1024, 7)}}}}));
    const std::string partly = writeFile(
        "partly.dfu", dfuFile({{0, "", {{kBase - 16, bytes(16, 3)}, {kBase + 0xFFC00, bytes(2048, 9)}}}}));
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        for (const std::string& file : {outside, partly}) {
            SCOPED_TRACE(std::string(language) + " " + file);
            chooseFile(file);
            // Both messages name this range, as the refused range or as the part left out, so one
            // check serves both files. It also makes sure that the long message, and not some
            // shorter text, is measured below.
            ASSERT_NE(barText().find("0x08100000-0x081003FF"), std::string::npos) << barText();
            EXPECT_TRUE(barHoldsItsText());
            EXPECT_LE(dlg->frameGeometry().width(), 1366);
        }
    }
}

TEST_F(UpgradeDialog, ChoosingTheSecondDeviceUpgradesIt) {
    auto first = plug(board(1));
    auto second = plug(board(2));
    ASSERT_EQ(combo()->count(), 2);
    chooseFile(writeFile("fw.dfu", dfuFile({{0, "", fourSectors()}})));
    // The index counts from zero in the order of the list, so 1 is the board plugged in second.
    dlg->OnSelChangeDevice(1);
    EXPECT_EQ(combo()->currentIndex(), 1);
    button(CDlgUpdata::IDC_UPGRADE)->click();
    EXPECT_EQ(runToEnd().back(), "文件升级完成,重上电生效!");
    EXPECT_EQ(flash(second, kBase, 300), asBytes(fourSectors()[0].data));
    EXPECT_EQ(flash(first, kBase, 4), std::vector<uint8_t>(4, 0xFF));
    // The device not selected is merely checked, so its log stays shorter than that of the device
    // that took the erases and blocks.
    EXPECT_TRUE(first->log().size() < second->log().size());
}

TEST_F(UpgradeDialog, AnUnplugDuringTheDownloadStopsTheRun) {
    auto device = plug(slowBoard());
    chooseFile(writeFile("fw.dfu", dfuFile({{0, "", fourSectors()}})));
    button(CDlgUpdata::IDC_UPGRADE)->click();
    // A second device arriving during the run changes the list but not the start button.
    auto other = plug(board(2));
    EXPECT_EQ(combo()->count(), 2);
    EXPECT_FALSE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
    // Its removal does not touch the run.
    unplug(other);
    EXPECT_TRUE(dlg->Logic().IsRunning());
    // rfind() with position 0 tests only for a text that begins so, whatever percentage follows.
    // The unplug has to hit the download, so the loop first polls through the erase.
    for (int i = 0; i < 20000 && barText().rfind("升级中 - 已下载", 0) != 0; ++i) {
        dlg->OnTimer(CDlgUpdata::kTimerPoll);
        std::this_thread::sleep_for(1ms);
    }
    // The loop also ends at its bound, so the phase is checked again before the device is pulled.
    ASSERT_EQ(barText().rfind("升级中 - 已下载", 0), 0u);
    unplug(device);
    // The hotplug notice alone ends the run; no further timer tick is given.
    EXPECT_FALSE(dlg->Logic().IsRunning());
    EXPECT_EQ(barText(), "Target 00: Device unplugged...");
    EXPECT_EQ(dlg->Logic().Screen().look, UpgradeBarLook::Message);
    EXPECT_TRUE(button(CDlgUpdata::IDC_SELECT_FILE)->isEnabled());
    EXPECT_TRUE(DfuOperationList.empty());
}

TEST_F(UpgradeDialog, CancelAsksWhileRunningAndCanBeRefused) {
    plug(slowBoard());
    chooseFile(writeFile("fw.dfu", dfuFile({{0, "", fourSectors()}})));
    button(CDlgUpdata::IDC_UPGRADE)->click();
    ASSERT_TRUE(dlg->Logic().IsRunning());
    // Queued beforehand, because OnCancel() asks its question and acts on the answer before it
    // returns.
    ui->answerBoxes({platform::MsgAnswer::Cancel});
    dlg->OnCancel();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"Operation on-going. Leave anyway ?"});
    EXPECT_TRUE(dlg->Logic().IsRunning());
    EXPECT_TRUE(dlg->isVisible());
    // After a refused cancel the poll timer must go on, or the run would never be followed to its
    // end.
    EXPECT_TRUE(dlg->IsTimerRunning(CDlgUpdata::kTimerPoll));

    ui->answerBoxes({platform::MsgAnswer::Ok});
    dlg->OnCancel();
    EXPECT_FALSE(dlg->Logic().IsRunning());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->IsTimerRunning(CDlgUpdata::kTimerPoll));
    EXPECT_TRUE(DfuOperationList.empty());
}

TEST_F(UpgradeDialog, AFailedRunShowsItsCodeAndANewStartWorks) {
    auto device = plug(board());
    // Every try of the first data block is refused: the run fails after three attempts.
    device->addFault({dfusim::FaultKind::Stall, 1, 2, 0, 3});
    chooseFile(writeFile("fw.dfu", dfuFile({{0, "", fourSectors()}})));
    button(CDlgUpdata::IDC_UPGRADE)->click();
    EXPECT_EQ(runToEnd().back(), "Target 00: 升级失败 (0x1234500A)");
    EXPECT_EQ(dlg->Logic().Target(), 0);
    ASSERT_TRUE(button(CDlgUpdata::IDC_UPGRADE)->isEnabled());
    // The three refusals were used up by the first run, so the same device now takes the same file
    // without being plugged in again.
    button(CDlgUpdata::IDC_UPGRADE)->click();
    EXPECT_EQ(runToEnd().back(), "文件升级完成,重上电生效!");
    EXPECT_EQ(flash(device, kBase + 0xC000, 5000), asBytes(fourSectors()[3].data));
}

TEST_F(UpgradeDialog, ADeviceThatMayNotBeOpenedSaysHowToFixIt) {
    dfusim::DeviceDescription desc = board();
    desc.accessDenied = true;
    plug(desc);
    // The device stays in the list although it cannot be opened; the bar says why.
    EXPECT_EQ(combo()->count(), 1);
    EXPECT_EQ(barText(), "Target 00: 无权访问USB设备,请安装udev规则后重新插入!");
}

// The four looks, saved for a look: ready, file loaded, running at 49 %, message.
TEST_F(UpgradeDialog, RendersItsFourLooks) {
    plug(board());
    const std::string dir = program.path();
    dlg->adjustSize();
    EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), dir + "upgrade_ready.png"));
    chooseFile(writeFile("firmware_v2.dfu", dfuFile({{0, "", fourSectors()}})));
    EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), dir + "upgrade_file.png"));
    // The running look is set by hand instead of by a run, so the picture shows exactly 49 %
    // whatever the timing. The text has one colour over the filled part and another over the rest,
    // to stay readable where the bar's edge crosses it.
    CTextProgressCtrl* bar = dlg->Progress();
    bar->SetBarColor(platform::ui::makeColorRef(0, 128, 0));
    bar->SetBackColor(platform::ui::makeColorRef(255, 255, 250));
    bar->SetBarTextColor(platform::ui::makeColorRef(255, 255, 250));
    bar->SetBackTextColor(platform::ui::makeColorRef(0, 128, 0));
    bar->SetWindowText(QString::fromUtf8("升级中 - 已下载 (49%)..."));
    bar->SetPos(49);
    EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), dir + "upgrade_running.png"));
    // A refused file replaces the look set by hand with the message look.
    chooseFile(writeFile("broken.dfu", "hello"));
    EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), dir + "upgrade_message.png"));
    // The pictures are copied out of the temporary directory only on request. The target folder
    // must exist, since copy_file() creates none; pictures of an earlier run are overwritten.
    if (const char* keep = std::getenv("KESTRION_SCREENSHOTS"))
        for (const char* name :
             {"upgrade_ready.png", "upgrade_file.png", "upgrade_running.png", "upgrade_message.png"})
            fs::copy_file(dir + name, std::string(keep) + "/" + name, fs::copy_options::overwrite_existing);
}

} // namespace
