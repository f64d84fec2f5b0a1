#pragma once

#include "CommissioningFixture.h"

#include "CDebWizard.h"
#include "CLineServo.h"

#include <QApplication>
#include <QEventLoop>
#include <filesystem>
#include <memory>

// A user who keeps every box open for a while (the event loop runs meanwhile, as under a real
// modal box), then answers as the script says.
class HeldBoxUi final : public platform::UserInterface {
public:
    explicit HeldBoxUi(std::shared_ptr<platform::UserInterface> script) : m_script(std::move(script)) {}
    platform::MsgAnswer messageBox(const platform::MessageBoxRequest& request) override {
        ++open;
        maxOpen = std::max(maxOpen, open);
        CommissioningFixture::spin(holdMs);
        --open;
        return m_script->messageBox(request);
    }
    std::string openFile(const platform::FileDialogRequest& r) override { return m_script->openFile(r); }
    std::string saveFile(const platform::FileDialogRequest& r) override { return m_script->saveFile(r); }
    bool shellOpen(const std::string& target) override { return m_script->shellOpen(target); }

    int holdMs = 200;
    int open = 0;
    int maxOpen = 0;

private:
    std::shared_ptr<platform::UserInterface> m_script;
};

// The rotary wizard over the KX590B database, with a simulated KX590B drive.
class WizardFixture : public CommissioningFixture {
public:
    void SetUp() override {
        CommissioningFixture::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(program.path() + "data");
        for (const char* file : {"KX590B_Params.mdb", "KX520B_Params.mdb"})
            fs::copy_file(std::string(KESTRION_DATA_DIR) + "/" + file, program.path() + "data/" + file);
        sys.m_strDataDir = program.path() + "data/";
        sys.m_strDbFile = "KX590B_Params.mdb";
        ASSERT_EQ(sys.OpenAndLoadDatabase(false), 1);
        sys.m_nRegSoftReset = 0x170E; // the single-axis map's soft-reset register
    }
    void TearDown() override {
        line.reset();
        wizard.reset();
        CommissioningFixture::TearDown();
    }
    void startKx590() {
        drivesim::Config c;
        c.model = "KX590B";
        c.database = std::string(KESTRION_DATA_DIR) + "/KX590B_Params.mdb";
        c.softResetMs = 300;
        startDrive(c);
    }
    CDebWizard& open() {
        wizard = std::make_unique<CDebWizard>(sys, nullptr);
        wizard->Create(nullptr);
        wizard->show();
        return *wizard;
    }
    // The direct-drive wizard as the main frame opens it on each command.
    CLineServo& openLine() {
        if (!line) {
            line = std::make_unique<CLineServo>(sys, nullptr);
            line->Create(nullptr);
        }
        line->ShowDriveState();
        line->show();
        line->ShowCurrentStep();
        return *line;
    }

    std::unique_ptr<CDebWizard> wizard;
    std::unique_ptr<CLineServo> line;
};
