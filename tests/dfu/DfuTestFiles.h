#pragma once

// Builds .dfu files byte by byte, so that tests can make files our writer never would.

#include "CDFUFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TestElement {
    TestElement(uint32_t a, std::string d) : address(a), data(std::move(d)) {}
    uint32_t address = 0;
    std::string data;
    std::optional<uint32_t> sizeField; // a size other than the data's
};

struct TestTarget {
    TestTarget(uint8_t alt, std::string n, std::vector<TestElement> e)
        : alternate(alt), name(std::move(n)), elements(std::move(e)) {}
    uint8_t alternate = 0;
    std::string name; // named when not empty; written as it stands
    std::vector<TestElement> elements;
    std::optional<uint32_t> sizeField;  // a target size other than the elements'
    std::optional<uint32_t> countField; // an element count other than the list's
};

inline void appendLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(v >> (8 * i)));
}

// The prefix and the targets, without the suffix.
inline std::string dfuBody(const std::vector<TestTarget>& targets) {
    std::string body = "DfuSe";
    body.push_back(1);
    appendLe(body, 0, 4); // image size, filled below
    body.push_back(char(targets.size()));
    for (const TestTarget& t : targets) {
        std::string elements;
        for (const TestElement& e : t.elements) {
            appendLe(elements, e.address, 4);
            appendLe(elements, e.sizeField.value_or(uint32_t(e.data.size())), 4);
            elements += e.data;
        }
        body += "Target";
        body.push_back(char(t.alternate));
        appendLe(body, t.name.empty() ? 0 : 1, 4);
        std::string name = t.name.substr(0, kDfuTargetNameSize);
        name.resize(kDfuTargetNameSize, '\0');
        body += name;
        appendLe(body, t.sizeField.value_or(uint32_t(elements.size())), 4);
        appendLe(body, t.countField.value_or(uint32_t(t.elements.size())), 4);
        body += elements;
    }
    const uint32_t size = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        body[6 + i] = char(size >> (8 * i));
    return body;
}

// Appends a suffix with a correct CRC over whatever came before.
inline std::string withSuffix(std::string body, uint16_t vid = 0x0483, uint16_t pid = 0xDF11,
                              uint16_t bcdDevice = 0x2200, uint16_t bcdDfu = kDfuSuffixVersion) {
    appendLe(body, bcdDevice, 2);
    appendLe(body, pid, 2);
    appendLe(body, vid, 2);
    appendLe(body, bcdDfu, 2);
    body += "UFD";
    body.push_back(16);
    appendLe(body, dfuCrc(reinterpret_cast<const uint8_t*>(body.data()), body.size()), 4);
    return body;
}

inline std::string dfuFile(const std::vector<TestTarget>& targets) {
    return withSuffix(dfuBody(targets));
}
