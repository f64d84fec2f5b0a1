/*
 * Joins one axis letter to a fixed table of numbers, so the codes come out in table order.
 */
#include "ScopeParList.h"

std::vector<std::string> ScopeParameterCodes(bool multiAxis, int currentAxis) {
    static const char* const kNumbers[] = {"0102", "0103", "0104", "0200", "0201", "0202", "0203",
                                           "0204", "0205", "0206", "0207", "0208", "0209"};
    // Negative axes also give an empty list; a single-axis drive ignores currentAxis altogether.
    if (multiAxis && (currentAxis < 0 || currentAxis > 5))
        return {};
    // Multi-axis with currentAxis 2 gives 'C', so the list starts with "C0102".
    const char letter = multiAxis ? static_cast<char>('A' + currentAxis) : 'F';
    std::vector<std::string> codes;
    for (const char* n : kNumbers)
        codes.push_back(std::string(1, letter) + n);
    return codes;
}
