/*
 * Records digital words and reads single traced bits back out of them. Words are stored whole at
 * the valid count; the mask is applied only on reading, where GetBit turns a position among the
 * traced bits into a bit number. The name and colour lists use that same position, so they must be
 * set together with the mask and in ascending bit order.
 */
#include "CDIDOChannel.h"

#include "ScopeError.h"

#include <algorithm>

CDIDOChannel::CDIDOChannel() : m_Data(kCapacity, 0) {}

int CDIDOChannel::append(int word) {
    if (m_nCount < 0 || m_nCount >= static_cast<int>(m_Data.size()))
        throw ScopeArgumentError("bit trace full: " + std::to_string(m_nCount) + " words");
    m_Data[static_cast<size_t>(m_nCount)] = word;
    return ++m_nCount;
}

int CDIDOChannel::AppendSamples(const std::vector<int>& words) {
    for (int w : words)
        append(w);
    return m_nCount;
}

int CDIDOChannel::AppendVector(const std::vector<std::uint32_t>& words, int n) {
    const size_t take = n <= 0 ? 0 : std::min(words.size(), static_cast<size_t>(n));
    // The bit pattern of each unsigned word is kept; GetBit later looks at its low 16 bits only.
    for (size_t i = 0; i < take; ++i)
        append(static_cast<int>(words[i]));
    return m_nCount;
}

int CDIDOChannel::AppendBuffer(const int* words, int n) {
    if (!words)
        return m_nCount;
    for (int i = 0; i < n; ++i)
        append(words[i]);
    return m_nCount;
}

void CDIDOChannel::SetBits(const std::bitset<16>& mask, const std::vector<std::string>& names,
                           const std::vector<std::uint32_t>& colors) {
    // The list lengths are not compared with the mask, so the caller must supply one entry per set
    // bit.
    m_Mask = mask;
    m_BitNames = names;
    m_BitColors = colors;
}

void CDIDOChannel::Assign(const std::bitset<16>& mask, const std::vector<std::string>& names,
                          const std::vector<std::uint32_t>& colors) {
    m_Mask = mask;
    if (&names != &m_BitNames)
        m_BitNames = names;
    if (&colors != &m_BitColors)
        m_BitColors = colors;
}

void CDIDOChannel::ResetSamples() {
    m_Data.assign(kCapacity, 0);
    m_nCount = 0;
    m_Mask.reset();
    m_BitNames.clear();
    m_BitColors.clear();
}

std::string CDIDOChannel::GetBitName(int k) const {
    if (k < 0 || k >= static_cast<int>(m_BitNames.size()))
        throw ScopeArgumentError("bit name " + std::to_string(k) + " outside the list");
    return m_BitNames[static_cast<size_t>(k)];
}

std::uint32_t CDIDOChannel::GetBitColor(int k) const {
    if (k < 0 || k >= static_cast<int>(m_BitColors.size()))
        throw ScopeArgumentError("bit colour " + std::to_string(k) + " outside the list");
    return m_BitColors[static_cast<size_t>(k)];
}

// With bits 1 and 3 traced, k = 1 means bit 3, so word 8 gives 1 and word 2 gives 0. The index i
// is checked against the array, not the valid count.
int CDIDOChannel::GetBit(int k, int i) const {
    if (i < 0 || i >= static_cast<int>(m_Data.size()))
        throw ScopeArgumentError("word index " + std::to_string(i) + " outside the trace");
    const unsigned word = static_cast<unsigned>(m_Data[static_cast<size_t>(i)]) & 0xFFFF;
    int seen = 0;
    for (int b = 0; b < 16; ++b) {
        if (!m_Mask.test(static_cast<size_t>(b)))
            continue;
        // The counter advances on set mask bits only, so it holds the number of traced bits below
        // b when it is compared with k.
        if (seen++ == k)
            return (word >> b) & 1u;
    }
    return 0;
}
