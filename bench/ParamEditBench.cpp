// Edits of the parameter database from the page, each with the reloads and the page refill the
// user waits for: deleting a code, renaming a group, adding a code through the editor. Measured
// on the six-axis model's database and on a synthetic file of 3000 code rows, offscreen, and
// reported as a ratio to a full load of the same file (open, every table, options). Counters: the
// codes that loaded and the parameter table's rows.
//
//   build/bench/paramedit_bench --benchmark_counters_tabular=true

#include "BenchMain.h"
#include "CDlgParamNewFunction.h"
#include "CParaFrame.h"
#include "CParaView.h"
#include "CVeltraneApp.h"
#include "ParamDbEdit.h"
#include "SyntheticParamDb.h"

#include "platform/UserInterface.h"

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The user answers every question with Yes.
class YesUserInterface final : public platform::UserInterface {
public:
    platform::MsgAnswer messageBox(const platform::MessageBoxRequest& request) override {
        return request.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes
                                                              : platform::MsgAnswer::Ok;
    }
    std::string openFile(const platform::FileDialogRequest&) override { return {}; }
    std::string saveFile(const platform::FileDialogRequest&) override { return {}; }
    bool shellOpen(const std::string&) override { return false; }
};

std::string g_folder; // a copy of the databases the edits may change

struct Db {
    const char* file;
    bool multiAxis;
};

// Loads a file as the start-up does, administrator logged in (every code, nothing hidden).
bool loadAll(CSysParam& sys, const Db& db) {
    sys.m_strDataDir = g_folder;
    sys.m_strDbFile = db.file;
    sys.m_bMultiAxis = db.multiAxis ? 1 : 0;
    sys.m_bAdminLogin = 1;
    return sys.OpenAndLoadDatabase(true) == 1;
}

// The median of a few full loads, in milliseconds.
double fullLoadMs(CSysParam& sys, const Db& db) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        loadAll(sys, db);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

enum class Edit { DeleteCode, RenameGroup, AddCode };

// A code of the group with the most codes, which the delete takes and puts back.
const CDBPARAMETER& sampleCode(const CSysParam& sys) {
    return sys.m_ParamList[sys.m_ParamList.size() / 2];
}

// A code the file's table lacks (a row the reader refused still takes its code): a free index of
// the group, else the first code of a new group.
std::string freeCodeNear(CSysParam& sys, const std::string& group) {
    for (int index = 0; index < 100; ++index) {
        const std::string candidate = group + (index < 10 ? "0" : "") + std::to_string(index);
        CADORecordset rs(&sys.m_Database);
        if (rs.Open("SELECT NUM FROM parameter WHERE NUM = ?", {candidate}) && rs.IsEOF())
            return candidate;
    }
    return group.substr(0, 1) + "9901";
}

void editBench(benchmark::State& state, Edit edit, Db db) {
    CSysParam& sys = theApp().m_SysParam;
    if (!loadAll(sys, db)) {
        state.SkipWithError("the database did not load; build everything first");
        return;
    }
    const double loadMs = fullLoadMs(sys, db);
    const int rows = parameterRows(g_folder + db.file);
    auto frame = std::make_unique<CParaFrame>();
    CParaView* view = frame->View();
    view->m_List->SetParams(sys.m_ParamList);
    const CDBPARAMETER code = sampleCode(sys);
    view->FillParamList(code.GroupNO);

    // The editor, ready to add a code of the sample's group in a free slot.
    view->m_bAddCode = 1;
    CDlgParamNewFunction editor(sys, view);
    const std::string freeCode = freeCodeNear(sys, code.GroupNO);
    editor.SetDlgItemText(CDlgParamNewFunction::IDC_CODE, freeCode);
    editor.SetDlgItemText(CDlgParamNewFunction::IDC_NAME, "Benchmark code");
    for (int id : {CDlgParamNewFunction::IDC_SET, CDlgParamNewFunction::IDC_DEFAULT,
                   CDlgParamNewFunction::IDC_MIN, CDlgParamNewFunction::IDC_MAX})
        editor.SetDlgItemText(id, "0");

    const std::string label = code.GroupNO + ": Group";
    int round = 0;
    double editMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        switch (edit) {
        case Edit::DeleteCode:
            view->m_List->m_RClickParam = code;
            view->OnDeleteFunctionCode();
            break;
        case Edit::RenameGroup:
            view->m_strOldLabel = label + std::to_string(round);
            view->OnTreeEndLabelEdit(label + std::to_string(++round));
            break;
        case Edit::AddCode:
            editor.OnSave();
            break;
        }
        editMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.PauseTiming();
        // Put the table back as it was for the next round.
        if (edit == Edit::DeleteCode) {
            sys.ExcuteSqlCommand(
                "insert into parameter (NUM, GroupNO, Name, Address, CurValue, DefaultValue, Max, "
                "Min, Unit, Sign, Width, Input) values(?,?,?,?,?,?,?,?,?,?,?,?)",
                {code.NUM, code.GroupNO, code.Name, code.Address, code.CurValue, code.DefaultValue, code.Max,
                 code.Min, code.Unit, code.Sign, code.Width, code.Input});
            for (const CSelectVal& option : code.Options)
                insertOption(sys, code.NUM, option.VALUE, option.DESCRIPTION);
            reloadTables(sys, kReloadParams);
        } else if (edit == Edit::AddCode) {
            deleteCodeFromDatabase(sys, freeCode);
            if (freeCode.substr(0, 3) != code.GroupNO)
                deleteGroupFromDatabase(sys, freeCode.substr(0, 3));
            reloadTables(sys, kReloadParams | kReloadGroups);
        }
        state.ResumeTiming();
    }
    const double perEdit =
        editMs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["codes"] = double(sys.m_ParamList.size());
    state.counters["rows"] = rows;
    state.counters["load_ms"] = loadMs;
    state.counters["ratio"] = perEdit / loadMs;
}

void registerEdits(const Db& db) {
    const std::string name = fs::path(db.file).stem().string();
    const std::pair<const char*, Edit> edits[] = {
        {"DeleteCode", Edit::DeleteCode}, {"RenameGroup", Edit::RenameGroup}, {"AddCode", Edit::AddCode}};
    for (const auto& [what, edit] : edits)
        benchmark::RegisterBenchmark((std::string(what) + "/" + name).c_str(), editBench, edit, db)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    CVeltraneApp app;
    platform::setUserInterface(std::make_shared<YesUserInterface>());

    std::string folder = (fs::temp_directory_path() / "kestrion-edit-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    g_folder = folder + "/";
    buildSyntheticDatabase(g_folder + "Synthetic_Params.mdb");
    std::error_code ec;
    fs::copy_file(fs::path(KESTRION_APPDIR) / "data/KX670B6_Params.mdb", g_folder + "KX670B6_Params.mdb", ec);
    if (!ec)
        registerEdits({"KX670B6_Params.mdb", true});
    registerEdits({"Synthetic_Params.mdb", false});

    const int status = runBenchmarks(argc, argv);
    platform::setUserInterface(nullptr);
    fs::remove_all(folder);
    return status;
}
