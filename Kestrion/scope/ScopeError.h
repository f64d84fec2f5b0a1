#pragma once

#include <stdexcept>
#include <string>

// An index outside a record's array, or a name that no catalogue holds: a programming error of
// the caller, raised as one exception type that the scope windows catch.
class ScopeArgumentError : public std::invalid_argument {
public:
    explicit ScopeArgumentError(const std::string& what) : std::invalid_argument(what) {}
};
