#pragma once

// The four-channel page on a program folder with the delivered catalogues and settings, against
// the simulated drive; the process-wide trigger words and bit selections start empty.

#include "AcquisitionFixture.h"

#include "CNewScopeFrame4.h"
#include "CNewScopeView4.h"
#include "ScopeCatalogue4.h"
#include "TriggerSetup4.h"

#include <filesystem>
#include <memory>

class ScopePage4Fixture : public AcquisitionFixture {
protected:
    void SetUp() override {
        AcquisitionFixture::SetUp();
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive);
        scope4::g_TriggerWords4 = {};
        scope4::g_ScopeBitSelection4.clear();
    }

    std::unique_ptr<CNewScopeView4> openPage() {
        auto view = std::make_unique<CNewScopeView4>(sys);
        view->resize(1366, 648);
        view->OnInitialUpdate();
        return view;
    }

    // The whole page at 1366 × 768, toolbar and all, in that language.
    std::unique_ptr<CNewScopeFrame4> openFrame(const char* language) {
        app.SelectLanguage(language);
        auto frame = std::make_unique<CNewScopeFrame4>();
        frame->resize(1366, 768);
        frame->show();
        return frame;
    }
};
