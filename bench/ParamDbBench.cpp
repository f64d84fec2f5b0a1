// How long a full load of a parameter database takes (open, parameter and object tables with
// their options, groups, object groups, custom codes): the user waits for it at start-up and
// after every database change. Counters: the codes and objects that loaded (rows the reader
// refuses are left out), the enumerated codes among them and the parameter table's rows.

#include "BenchMain.h"
#include "CSysParam.h"
#include "SyntheticParamDb.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void fullLoad(benchmark::State& state, const std::string& folder, const std::string& file) {
    CSysParam sys;
    sys.m_strDataDir = folder;
    sys.m_strDbFile = file;
    sys.m_bAdminLogin = 1; // every code, nothing hidden
    for (auto _ : state) {
        if (!sys.OpenDatabase() || !sys.LoadParameterTable() || !sys.LoadGroups() || !sys.LoadCustoms()) {
            state.SkipWithError("load failed");
            break;
        }
        sys.LoadObjGroups();
        benchmark::DoNotOptimize(sys.m_ParamList.data());
    }
    state.counters["codes"] = static_cast<double>(sys.m_ParamList.size());
    state.counters["enumerated"] = static_cast<double>(std::count_if(
        sys.m_ParamList.begin(), sys.m_ParamList.end(), [](const auto& p) { return !p.Options.empty(); }));
    state.counters["objects"] = static_cast<double>(sys.m_ObjParamList.size());
    state.counters["rows"] = parameterRows(folder + file);
}

// The largest generated model database of the build, if the build made any.
fs::path largestModelDatabase() {
    fs::path best;
    std::uintmax_t bestSize = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(KESTRION_APPDIR) / "data", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with("_Params.mdb") || !entry.is_regular_file())
            continue;
        if (entry.file_size() > bestSize) {
            bestSize = entry.file_size();
            best = entry.path();
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = (fs::temp_directory_path() / "kestrion-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    folder += "/";
    buildSyntheticDatabase(folder + "Synthetic_Params.mdb");
    benchmark::RegisterBenchmark("FullLoad/Synthetic_Params.mdb", fullLoad, folder,
                                 std::string("Synthetic_Params.mdb"))
        ->Unit(benchmark::kMillisecond);

    const fs::path model = largestModelDatabase();
    if (!model.empty()) {
        benchmark::RegisterBenchmark(("FullLoad/" + model.filename().string()).c_str(), fullLoad,
                                     model.parent_path().string() + "/", model.filename().string())
            ->Unit(benchmark::kMillisecond);
    }

    const int status = runBenchmarks(argc, argv);
    fs::remove_all(folder);
    return status;
}
