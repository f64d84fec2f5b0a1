#include "CDIDOChannel4.h"

void CDIDOChannel4::Assign(const std::bitset<16>& mask, const std::vector<std::string>& names,
                           const std::vector<std::uint32_t>& colors) {
    // A record handed its own lists keeps them as they are.
    m_Mask = mask;
    if (&names != &m_BitNames)
        m_BitNames = names;
    if (&colors != &m_BitColors)
        m_BitColors = colors;
}
