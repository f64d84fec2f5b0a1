// Writes the product manual of a drive family as Markdown from the model parameter databases and
// the fault descriptions:
//   kx-product-manual <output.md> <title> <data dir> <Servo_Err.txt> <model>...
// Models whose tables are the same are described once; a model that has a part of the groups of
// a model already described, and differs from it in a few codes, is described by those codes.

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Code {
    std::string num, group, name, unit, address, min, max, def;
    std::string row; // everything the manual shows of the code, to compare models
    int width = 16;
    bool sign = false;
    std::vector<std::pair<std::string, std::string>> options;
};

struct Model {
    std::string name;
    std::vector<std::pair<std::string, std::string>> groups; // number, name
    std::vector<Code> codes;
    std::map<std::string, std::string> rowOf; // code number to its row text
};

std::string column(sqlite3_stmt* st, int i) {
    const unsigned char* text = sqlite3_column_text(st, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Runs a query and hands each row to the callback; false when the query fails.
template <class Row> bool query(sqlite3* db, const char* sql, Row row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

bool loadModel(const std::string& path, Model& model) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> options;
    bool ok = query(db, "SELECT GroupNO, GroupName FROM GROUPS ORDER BY rowid",
                    [&](sqlite3_stmt* st) { model.groups.emplace_back(column(st, 0), column(st, 1)); });
    ok = ok && query(db, "SELECT NUM, VALUE, DESCRIPTION FROM selects ORDER BY rowid", [&](sqlite3_stmt* st) {
             options[column(st, 0)].emplace_back(column(st, 1), column(st, 2));
         });
    ok = ok && query(db,
                     "SELECT NUM, GroupNO, Name, Address, DefaultValue, Max, Min, Unit, Sign, Width, Input "
                     "FROM parameter ORDER BY rowid",
                     [&](sqlite3_stmt* st) {
                         Code c;
                         c.num = column(st, 0);
                         c.group = column(st, 1);
                         c.name = column(st, 2);
                         const int address = sqlite3_column_int(st, 3);
                         char hex[16];
                         std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(address) & 0xFFFFu);
                         c.address = hex;
                         c.def = column(st, 4);
                         c.max = column(st, 5);
                         c.min = column(st, 6);
                         c.unit = column(st, 7);
                         c.sign = sqlite3_column_int(st, 8) != 0;
                         c.width = sqlite3_column_int(st, 9);
                         if (sqlite3_column_int(st, 10) != 0 && options.count(c.num))
                             c.options = options[c.num];
                         std::string row = "C|" + c.num + "|" + c.group + "|" + c.name + "|" + c.address +
                                           "|" + c.def + "|" + c.min + "|" + c.max + "|" + c.unit + "|" +
                                           std::to_string(c.width) + (c.sign ? "s" : "u");
                         for (const auto& [value, text] : c.options)
                             row += "|" + value + "=" + text;
                         c.row = row;
                         model.rowOf[c.num] = row;
                         model.codes.push_back(std::move(c));
                     });
    sqlite3_close(db);
    return ok;
}

// Text from the databases and the fault file as it reads: every ASCII punctuation character
// escaped, so that none of it is taken as Markdown or HTML ("Er.<code>" is no tag, "|" ends no
// cell, "*" starts no emphasis).
std::string markdownText(const std::string& raw) {
    std::string out;
    for (char ch : raw) {
        if (std::ispunct(static_cast<unsigned char>(ch)) && static_cast<unsigned char>(ch) < 0x80)
            out += '\\';
        out += ch;
    }
    return out;
}

// A table cell: text without line breaks.
std::string cell(std::string raw) {
    std::replace(raw.begin(), raw.end(), '\n', ' ');
    std::replace(raw.begin(), raw.end(), '\r', ' ');
    return markdownText(raw);
}

// The table of the model's codes by group; only the codes in `only` when it is given.
void describe(std::ostream& md, const Model& model, const std::set<std::string>* only = nullptr) {
    md << "| Code | Name | Address | Range | Default | Unit | Width | Options |\n";
    md << "|---|---|---|---|---|---|---|---|\n";
    for (const auto& [number, groupName] : model.groups) {
        bool any = false;
        for (const Code& c : model.codes)
            any = any || (c.group == number && (!only || only->count(c.num)));
        if (!any)
            continue;
        md << "| **" << cell(number) << "** | **" << cell(groupName) << "** | | | | | | |\n";
        for (const Code& c : model.codes) {
            if (c.group != number || (only && !only->count(c.num)))
                continue;
            std::string options;
            for (const auto& [value, text] : c.options)
                options += (options.empty() ? "" : "; ") + value + ": " + text;
            md << "| " << cell(c.num) << " | " << cell(c.name) << " | " << cell(c.address) << " | " << cell(c.min)
               << " ~ " << cell(c.max) << " | " << cell(c.def) << " | " << cell(c.unit) << " | " << c.width
               << (c.sign ? " signed" : "") << " | " << cell(options) << " |\n";
        }
    }
    md << "\n";
}

// The fault table from the lines "code=name\ncause?remedy"; a full-width semicolon separates items.
void faultTable(std::ostream& md, const std::string& path) {
    std::ifstream in(path);
    std::string line;
    md << "| Fault | Name | Cause | Remedy |\n|---|---|---|---|\n";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos)
            continue;
        const size_t slash = line.find('\\', eq);
        const size_t question = slash == std::string::npos ? std::string::npos : line.find('?', slash);
        if (question == std::string::npos)
            continue;
        md << "| Er\\." << cell(line.substr(0, eq)) << " | " << cell(line.substr(eq + 1, slash - eq - 1)) << " | "
           << cell(line.substr(slash + 2, question - slash - 2)) << " | " << cell(line.substr(question + 1))
           << " |\n";
    }
    md << "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: kx-product-manual <output.md> <title> <data dir> <Servo_Err.txt> <model>...\n");
        return 2;
    }
    const std::string dataDir = argv[3];
    std::vector<Model> models;
    for (int i = 5; i < argc; ++i) {
        Model m;
        m.name = argv[i];
        if (!loadModel(dataDir + "/" + m.name + "_Params.mdb", m)) {
            std::fprintf(stderr, "kx-product-manual: cannot read the database of %s\n", argv[i]);
            return 1;
        }
        models.push_back(std::move(m));
    }
    // The largest tables first, so that a model holding a part of another one refers to it.
    std::vector<const Model*> order;
    for (const Model& m : models)
        order.push_back(&m);
    std::stable_sort(order.begin(), order.end(),
                     [](const Model* a, const Model* b) { return a->codes.size() > b->codes.size(); });

    std::ostringstream md;
    md << "# " << markdownText(argv[2]) << "\n\n";
    md << "This manual is generated from the parameter databases of the models. For each model it "
          "lists the function-code groups and, in each group, the codes with their names (as the "
          "parameter page shows them), Modbus register addresses, ranges, defaults, units, widths "
          "and options; the fault table comes last. Groups that the parameter page hides are shown "
          "there only after the administrator login.\n\n";
    md << "## Models\n\n";
    // A model is described through one already described when it has a part of its groups
    // (same names) and differs from it in a few codes only; those codes are listed on their own.
    constexpr size_t kMostDifferences = 40;
    std::vector<const Model*> described;
    std::map<const Model*, std::string> notes;
    std::map<const Model*, std::set<std::string>> differences;
    for (const Model* m : order) {
        const Model* base = nullptr;
        std::set<std::string> differing;
        for (const Model* d : described) {
            const std::set<std::pair<std::string, std::string>> groups(d->groups.begin(), d->groups.end());
            bool groupsWithin = true;
            for (const auto& g : m->groups)
                groupsWithin = groupsWithin && groups.count(g);
            std::set<std::string> differ;
            for (const auto& [num, row] : m->rowOf) {
                const auto it = d->rowOf.find(num);
                if (it == d->rowOf.end() || it->second != row)
                    differ.insert(num);
            }
            std::set<std::string> mGroups;
            for (const auto& g : m->groups)
                mGroups.insert(g.first);
            size_t absent = 0; // codes of the base in the model's groups that the model lacks
            for (const Code& c : d->codes)
                absent += mGroups.count(c.group) && !m->rowOf.count(c.num);
            if (groupsWithin && absent == 0 && differ.size() <= kMostDifferences &&
                (!base || differ.size() < differing.size())) {
                base = d;
                differing = std::move(differ);
            }
        }
        if (!base) {
            described.push_back(m);
            notes[m] = "see \"Function codes of " + m->name + "\" below.";
            continue;
        }
        std::string note = "the codes of " + base->name;
        if (m->groups.size() < base->groups.size()) {
            std::string groups;
            for (const auto& g : m->groups)
                groups += (groups.empty() ? "" : ", ") + g.first;
            note += " in the groups " + groups + " only";
        }
        if (differing.empty())
            note += ".";
        else
            note += ", except the " + std::to_string(differing.size()) + " codes under \"Differences of " +
                    m->name + "\" below.";
        notes[m] = note;
        if (!differing.empty())
            differences[m] = std::move(differing);
    }
    for (const Model& m : models)
        md << "- **" << markdownText(m.name) << "** (" << m.codes.size() << " codes in " << m.groups.size()
           << " groups): " << markdownText(notes[&m]) << "\n";
    md << "\n";
    for (const Model* m : described) {
        md << "## Function codes of " << markdownText(m->name) << "\n\n";
        describe(md, *m);
    }
    for (const Model& m : models) {
        if (!differences.count(&m))
            continue;
        md << "## Differences of " << markdownText(m.name) << "\n\n";
        describe(md, m, &differences[&m]);
    }
    md << "## Faults\n\nThe fault information window shows the same name, cause and remedy of a fault "
          "code that the drive reports (Er.\\<code\\>).\n\n";
    faultTable(md, argv[4]);

    // Written beside the target and renamed over it, so that a failed run leaves no half file.
    const std::string target = argv[1];
    const std::string temp = target + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << md.str();
        if (!out.flush()) {
            std::fprintf(stderr, "kx-product-manual: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "kx-product-manual: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
