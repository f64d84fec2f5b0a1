#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

// One digital trace: raw DI or DO words and the up to 16 bits of them that are traced, each with
// a name and a colour. Sized once for kCapacity words like CChannel; indices outside an array
// raise ScopeArgumentError.
class CDIDOChannel {
public:
    static constexpr int kCapacity = 60000;

    CDIDOChannel();
    virtual ~CDIDOChannel() = default;

    int AppendSamples(const std::vector<int>& words);
    int AppendVector(const std::vector<std::uint32_t>& words, int n);
    int AppendBuffer(const int* words, int n);
    // One name and one colour per set mask bit, in ascending bit order.
    void SetBits(const std::bitset<16>& mask, const std::vector<std::string>& names,
                 const std::vector<std::uint32_t>& colors);
    // Zeroes the words and the count and forgets the traced bits; the visible flag stays.
    void ResetSamples();

    int GetCount() const { return m_nCount; }
    int GetBitCount() const { return static_cast<int>(m_Mask.count()); }
    std::string GetBitName(int k) const;
    std::uint32_t GetBitColor(int k) const;
    // The level of the k-th traced bit (the k-th set mask bit from bit 0 up) in word i; 0 when
    // fewer than k + 1 bits are traced.
    int GetBit(int k, int i) const;

    // The same under the names the four-channel scope uses. Assign keeps the record's own lists
    // when handed them.
    void Assign(const std::bitset<16>& mask, const std::vector<std::string>& names,
                const std::vector<std::uint32_t>& colors);
    void Clear() { ResetSamples(); }
    int GetTracedBitCount() const { return GetBitCount(); }
    std::uint32_t GetColor(int k) const { return GetBitColor(k); }

    std::bitset<16> m_Mask;
    std::vector<std::string> m_BitNames;
    std::vector<std::uint32_t> m_BitColors;
    int m_nCount = 0;
    int m_bVisible = 1;
    std::vector<int> m_Data;

private:
    int append(int word);
};
