#pragma once

#include "ParamSource.h"

#include <string>

namespace dbgen {

// Creates the database file path, which must not exist yet, from the schema and the model's rows,
// all rows in one transaction. Throws std::runtime_error with the database's reason.
void writeModelDatabase(const std::string& path, const std::string& schemaSql, const ModelContent& model);

} // namespace dbgen
