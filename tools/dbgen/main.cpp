// dbgen builds the model parameter databases of the program folder from their text sources:
//   dbgen <schema.sql> <models.tab> <output folder> <model>...
// For each model it writes <model>_Params.mdb and the backup <model>_Params.mdb.bak, each
// replacing an older file in one step. The model list must name exactly the models of the
// manifest, so that the build and the manifest cannot drift apart.
#include "ModelDatabase.h"
#include "ParamSource.h"

#include "platform/AtomicFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the file beside its final place and moves it there once it is complete; the backup is
// copied from the finished file, so both hold the same bytes.
void buildModelFile(const fs::path& folder, const std::string& schema, const dbgen::ModelContent& model) {
    fs::path target = folder / (model.model + "_Params.mdb");
    fs::path temp = target;
    temp += ".tmp";
    fs::remove(temp);
    try {
        dbgen::writeModelDatabase(temp.string(), schema, model);
        if (!platform::copyFileAtomic(temp.string(), target.string() + ".bak"))
            throw std::runtime_error("cannot write " + target.string() + ".bak");
        fs::rename(temp, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: dbgen <schema.sql> <models.tab> <output folder> <model>...\n");
        return 2;
    }
    try {
        std::string schema = readWholeFile(argv[1]);
        std::vector<dbgen::ModelContent> models = dbgen::loadModels(argv[2]);
        std::set<std::string> wanted(argv + 4, argv + argc);
        std::set<std::string> described;
        for (const auto& m : models)
            described.insert(m.model);
        if (wanted != described)
            throw std::runtime_error("the models asked for and the models of the manifest differ");

        fs::path folder(argv[3]);
        fs::create_directories(folder);
        for (const auto& model : models)
            buildModelFile(folder, schema, model);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dbgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
