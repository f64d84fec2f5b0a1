/*
 * Builds, changes and reads SQLite files for tests. Each call opens its own connection and closes
 * it before returning or throwing, so calls share only the file on disk.
 */
#include "ParamDbFixture.h"

#include "TempProgramDir.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

void execOnDatabase(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite usually allocates a handle even when opening fails, so it still has to be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases the message; error stays null on success.
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(text + " in: " + sql);
}

void createParamDatabase(const std::string& path, const std::string& sql) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Leftover tables would otherwise collide with the schema; a missing file is no error here.
    std::filesystem::remove(path);
    execOnDatabase(path, readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/appdir/data/schema.sql") + sql);
}

// A failed open or prepare yields an empty result, just like no matching rows.
std::vector<std::string> query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
                const auto* text = sqlite3_column_text(stmt, col);
                // Columns 7, NULL, 'a' become "7|NULL|a".
                row += (col ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}
