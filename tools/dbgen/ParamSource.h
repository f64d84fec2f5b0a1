#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The reviewable text sources of the model parameter databases and their expansion into the
// rows of one model's file. The format is described at the top of appdir/data/params/models.tab.
namespace dbgen {

struct Option {
    int value = 0;
    std::string text; // without the "<value>-" prefix; the writer adds it
};

// One row of table parameter (a function code) or of table ObjParameter (a bus object).
struct Entry {
    std::string num;
    std::string group;
    std::string name;
    std::string unit;
    std::int64_t address = 0; // register, or the object index
    int subAddress = 0;       // objects only
    int width = 16;
    bool sign = false;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t def = 0;
    bool readOnly = false; // monitor and command codes: never written by the parameter write
    bool enumerated = false;
    std::vector<Option> options;
    std::string origin; // "file:line" of the source row
};

struct Group {
    std::string number;
    std::string name;
};

struct ModelContent {
    std::string model;
    std::vector<Group> groups;
    std::vector<Entry> params;
    std::vector<Group> objGroups;
    std::vector<Entry> objects;
};

// A source that cannot be read or does not follow the format; the text starts with "file:line:".
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the manifest and every source it names and returns each model's rows, in manifest order.
std::vector<ModelContent> loadModels(const std::string& manifestPath);

} // namespace dbgen
