#include "CImage.h"

#include "ImageText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

bool allBlank(const uint8_t* data, size_t size) {
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0xFF; });
}

uint64_t sectorEnd(const MappingSector& s) {
    return uint64_t(s.startAddress) + s.size;
}

// The overlap of [a1, e1) and [a2, e2); empty when lo >= hi.
struct Span {
    uint64_t lo, hi;
    bool empty() const { return lo >= hi; }
};
Span overlap(uint64_t a1, uint64_t e1, uint64_t a2, uint64_t e2) {
    return {std::max(a1, a2), std::min(e1, e2)};
}

// The sectors of a record as a range; a record without a table has none.
struct Sectors {
    const MappingSector* b;
    const MappingSector* e;
    const MappingSector* begin() const { return b; }
    const MappingSector* end() const { return e; }
};
Sectors sectorsOf(const MappingRecord& record) {
    if (record.sectors == nullptr)
        return {nullptr, nullptr};
    return {record.sectors, record.sectors + record.sectorCount};
}

// Whether a sector takes part in a filter other than the erase's: code 0 takes none; 1 and 2
// readable ones; 4 writable ones; others any selected sector.
bool takesPart(const MappingSector& s, uint8_t operation) {
    if (!s.selected || operation == 0)
        return false;
    if (operation == 1 || operation == 2)
        return sectorReadable(s);
    if (operation == kDfuOperationDownload)
        return sectorWritable(s);
    return true;
}

// Sorts the ranges and joins those that meet or overlap; empty ranges go.
std::vector<AddressRange> joined(std::vector<AddressRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.first < b.first; });
    std::vector<AddressRange> out;
    for (const AddressRange& r : ranges) {
        if (r.first >= r.end)
            continue;
        if (!out.empty() && r.first <= out.back().end)
            out.back().end = std::max(out.back().end, r.end);
        else
            out.push_back(r);
    }
    return out;
}

// Covered address intervals (start -> end), kept disjoint.
using Coverage = std::map<uint64_t, uint64_t>;

// True when a byte of [lo, hi) that no interval of the coverage holds is not 0xFF; then adds
// [lo, hi) to the coverage. base and data are the element the bytes come from.
bool uncoveredHasData(Coverage& covered, uint64_t lo, uint64_t hi, uint64_t base, const uint8_t* data) {
    bool found = false;
    uint64_t pos = lo;
    auto it = covered.upper_bound(lo);
    if (it != covered.begin())
        pos = std::max(pos, std::prev(it)->second);
    while (pos < hi && !found) {
        const uint64_t gapEnd = (it == covered.end() || it->first >= hi) ? hi : it->first;
        if (gapEnd > pos && !allBlank(data + (pos - base), gapEnd - pos))
            found = true;
        if (it == covered.end() || it->first >= hi)
            break;
        pos = std::max(pos, it->second);
        ++it;
    }
    auto first = covered.lower_bound(lo);
    if (first != covered.begin() && std::prev(first)->second >= lo)
        first = std::prev(first);
    uint64_t start = lo, end = hi;
    while (first != covered.end() && first->first <= hi) {
        start = std::min(start, first->first);
        end = std::max(end, first->second);
        first = covered.erase(first);
    }
    covered[start] = end;
    return found;
}

} // namespace

CImage::CImage(uint8_t alternate, int named, const char* name) : m_nAlternate(alternate) {
    if (named)
        SetName(name);
    m_bNamed = named;
}

CImage::CImage(uint8_t alternate, const char* path, int named, const char* name)
    : CImage(alternate, named, name) {
    switch (imageFileKind(path)) {
    case ImageFileKind::S19:
        m_bValid = LoadS19(path);
        break;
    case ImageFileKind::Hex:
        m_bValid = LoadHex(path);
        break;
    case ImageFileKind::Other:
        m_bValid = 0;
        break;
    }
}

CImage::CImage(const MappingRecord& record, int named, const char* name)
    : CImage(record.alternate, named, name) {
    for (const MappingSector& s : sectorsOf(record)) {
        if (s.selected)
            m_Elements.push_back({s.startAddress, std::vector<uint8_t>(s.size, 0xFF)});
    }
}

void CImage::SetName(const char* name) {
    m_bNamed = 1;
    m_strName = name ? std::string(name, strnlen(name, kImageNameSize - 1)) : std::string();
}

void CImage::setLastError(const char* format, unsigned line) {
    char text[kImageErrorSize];
    // The line is shown as the 16-bit number it always was.
    std::snprintf(text, sizeof text, format, int(uint16_t(line)));
    m_strLastError = text;
}

int CImage::GetElement(uint32_t index, ImageElement* element) const {
    if (!m_bValid || index >= m_Elements.size() || element == nullptr)
        return 0;
    const Element& e = m_Elements[index];
    element->address = e.address;
    element->size = static_cast<uint32_t>(e.data.size());
    if (element->data != nullptr && !e.data.empty())
        std::memcpy(element->data, e.data.data(), e.data.size());
    return 1;
}

int CImage::SetElement(uint32_t index, int insert, uint32_t address, uint32_t size, const uint8_t* data) {
    if (!m_bValid || index > m_Elements.size() || (data == nullptr && size != 0))
        return 0;
    Element e{address, data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>()};
    if (insert) {
        m_Elements.insert(m_Elements.begin() + index, std::move(e));
        return 1;
    }
    if (index == m_Elements.size())
        return 0;
    m_Elements[index] = std::move(e);
    return 1;
}

int CImage::RemoveElement(uint32_t index) {
    if (!m_bValid || index >= m_Elements.size())
        return 0;
    m_Elements.erase(m_Elements.begin() + index);
    if (m_Elements.empty())
        m_Elements.shrink_to_fit();
    return 1;
}

uint64_t CImage::GetTotalSize() const {
    uint64_t total = 0;
    for (const Element& e : m_Elements)
        total += e.data.size();
    return total;
}

int CImage::HasElementAt(uint32_t address) const {
    return std::any_of(m_Elements.begin(), m_Elements.end(),
                       [address](const Element& e) { return e.address == address; });
}

int CImage::ReadRange(uint32_t address, uint32_t length, uint8_t* buffer) const {
    if (!m_bValid)
        return 0;
    const uint64_t end = uint64_t(address) + length;
    bool any = false;
    for (const Element& e : m_Elements) {
        const Span s = overlap(address, end, e.address, e.end());
        if (s.empty())
            continue;
        if (!any)
            std::memset(buffer, 0xFF, length);
        any = true;
        std::memcpy(buffer + (s.lo - address), e.data.data() + (s.lo - e.address), s.hi - s.lo);
    }
    return any;
}

int CImage::Compact() {
    std::stable_sort(m_Elements.begin(), m_Elements.end(),
                     [](const Element& a, const Element& b) { return a.address < b.address; });
    // One forward pass: each element either joins the run before it or starts a new one, so
    // every byte is moved at most once more.
    std::vector<Element> joined;
    joined.reserve(m_Elements.size());
    for (Element& e : m_Elements) {
        if (!joined.empty() && joined.back().end() == e.address)
            joined.back().data.insert(joined.back().data.end(), e.data.begin(), e.data.end());
        else
            joined.push_back(std::move(e));
    }
    m_Elements = std::move(joined);
    return 1;
}

bool CImage::HasOverlappingElements() const {
    std::vector<Span> spans;
    for (const Element& e : m_Elements) {
        if (!e.data.empty())
            spans.push_back({e.address, e.end()});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    uint64_t reach = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i > 0 && spans[i].lo < reach)
            return true;
        reach = std::max(reach, spans[i].hi);
    }
    return false;
}

std::vector<AddressRange> mappedRanges(const MappingRecord& record, uint8_t operation) {
    std::vector<AddressRange> ranges;
    for (const MappingSector& s : sectorsOf(record)) {
        if (takesPart(s, operation))
            ranges.push_back({s.startAddress, sectorEnd(s)});
    }
    return joined(std::move(ranges));
}

std::vector<AddressRange> CImage::Ranges() const {
    std::vector<AddressRange> ranges;
    ranges.reserve(m_Elements.size());
    for (const Element& e : m_Elements)
        ranges.push_back({e.address, e.end()});
    return joined(std::move(ranges));
}

std::vector<AddressRange> CImage::OutsideOf(const MappingRecord& record, uint8_t operation) const {
    const std::vector<AddressRange> kept = mappedRanges(record, operation);
    std::vector<AddressRange> outside;
    // Both lists are ascending and disjoint: one walk over the kept ranges per image range.
    auto k = kept.begin();
    for (const AddressRange& r : Ranges()) {
        uint64_t pos = r.first;
        while (k != kept.end() && k->end <= pos)
            ++k;
        for (auto m = k; m != kept.end() && m->first < r.end; ++m) {
            if (m->first > pos)
                outside.push_back({pos, m->first});
            pos = std::max(pos, m->end);
        }
        if (pos < r.end)
            outside.push_back({pos, r.end});
    }
    return outside;
}

int CImage::Filter(const MappingRecord& record, uint8_t operation, int skipBlank) {
    if (!m_bValid)
        return 0;
    if (operation == kDfuOperationErase)
        filterErase(record, skipBlank);
    else
        filterTake(record, operation, skipBlank);
    return 1;
}

// Erase: one entry (the sector's address, no data) per selected, erasable sector that the image
// touches, in table order. With skipBlank a sector whose image bytes are all 0xFF is left alone;
// where elements overlap, the earlier element's byte is the one that counts.
void CImage::filterErase(const MappingRecord& record, int skipBlank) {
    std::vector<Element> entries;
    for (const MappingSector& s : sectorsOf(record)) {
        if (!s.selected || !sectorErasable(s))
            continue;
        bool touched = false;
        bool hasData = false;
        Coverage covered;
        for (const Element& e : m_Elements) {
            const Span o = overlap(s.startAddress, sectorEnd(s), e.address, e.end());
            if (o.empty())
                continue;
            touched = true;
            if (!skipBlank)
                break;
            if (uncoveredHasData(covered, o.lo, o.hi, e.address, e.data.data())) {
                hasData = true;
                break;
            }
        }
        if (touched && (!skipBlank || hasData))
            entries.push_back({s.startAddress, {}});
    }
    m_Elements = std::move(entries);
}

// Any other code: each element is replaced by its overlaps with the sectors that take part, in
// table order; code 2 joins the result, and 4 drops blank data with skipBlank.
void CImage::filterTake(const MappingRecord& record, uint8_t operation, int skipBlank) {
    const bool dropBlank = operation == kDfuOperationDownload && skipBlank;
    std::vector<Element> pieces;
    for (const Element& e : m_Elements) {
        if (dropBlank && allBlank(e.data.data(), e.data.size()))
            continue;
        for (const MappingSector& s : sectorsOf(record)) {
            if (!takesPart(s, operation))
                continue;
            const Span o = overlap(s.startAddress, sectorEnd(s), e.address, e.end());
            if (o.empty())
                continue;
            const uint8_t* from = e.data.data() + (o.lo - e.address);
            if (dropBlank && allBlank(from, o.hi - o.lo))
                continue;
            pieces.push_back({static_cast<uint32_t>(o.lo), std::vector<uint8_t>(from, from + (o.hi - o.lo))});
        }
    }
    m_Elements = std::move(pieces);
    if (operation == 2)
        Compact();
}

void CImage::appendElement(uint32_t address, std::vector<uint8_t>&& data) {
    m_Elements.push_back({address, std::move(data)});
}

void CImage::appendLoadedData(uint32_t address, const uint8_t* data, size_t size) {
    if (!m_Elements.empty() && m_Elements.back().end() == address) {
        std::vector<uint8_t>& last = m_Elements.back().data;
        last.insert(last.end(), data, data + size);
    } else {
        m_Elements.push_back({address, std::vector<uint8_t>(data, data + size)});
    }
}
