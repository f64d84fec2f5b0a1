#pragma once

#include <string>
#include <vector>

// Creates an SQLite parameter database at path: the delivered schema, then sql (any number of
// statements, typically the rows of a test).
void createParamDatabase(const std::string& path, const std::string& sql = {});

// Runs sql (any number of statements) on the database at path, behind the program's back.
void execOnDatabase(const std::string& path, const std::string& sql);

// Rows of a query on the database at path, each row's columns joined by '|'.
std::vector<std::string> query(const std::string& path, const std::string& sql);
