#pragma once

#include "DfuMapping.h"

#include <cstdint>
#include <string>
#include <vector>

// One element as callers pass it in and out: a run of bytes for one start address. data points
// at the caller's buffer; the image always copies.
struct ImageElement {
    uint32_t address = 0;
    uint32_t size = 0;
    uint8_t* data = nullptr;
};

// Operation codes shared with the operation layer; 0 to 2 start nothing there.
constexpr uint8_t kDfuOperationErase = 3;
constexpr uint8_t kDfuOperationDownload = 4;

// A run of addresses [first, end); end may pass 4 GiB where an element runs past the top.
struct AddressRange {
    uint64_t first = 0;
    uint64_t end = 0;
    bool operator==(const AddressRange&) const = default;
};

// The addresses of the record's sectors that Filter keeps for the operation, joined where
// sectors meet, in ascending order.
std::vector<AddressRange> mappedRanges(const MappingRecord& record, uint8_t operation);

constexpr size_t kImageNameSize = 256;   // the name with its terminator
constexpr size_t kImageErrorSize = 1000; // the last error text with its terminator

// The in-memory form of one extended DFU target: its alternate setting, an optional name and an
// ordered list of elements. Loaded from .dfu targets, S-record and Intel HEX files, cut to a
// device's sectors before an erase or a download.
class CImage {
public:
    // An empty, valid image.
    CImage(uint8_t alternate, int named, const char* name);
    // Loads a .S19 or .HEX file, chosen by the path's extension; valid reports the load.
    CImage(uint8_t alternate, const char* path, int named, const char* name);
    // One 0xFF-filled element per selected sector of the record, in table order.
    CImage(const MappingRecord& record, int named, const char* name);
    CImage(const CImage& other) = default;
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage() = default;

    // Copies address and size, and the data too when element->data is not null (the caller's
    // buffer holds size bytes). 0 when not valid, the index is out of range or element is null.
    int GetElement(uint32_t index, ImageElement* element) const;
    // With insert, a copy of the data goes in before position index (index = count appends);
    // without, element index takes the new address and a copy of the data.
    int SetElement(uint32_t index, int insert, uint32_t address, uint32_t size, const uint8_t* data);
    int RemoveElement(uint32_t index);
    uint64_t GetTotalSize() const;
    int HasElementAt(uint32_t address) const;
    // Fills the buffer with 0xFF and copies every overlapping part of every element into it;
    // 0 and the buffer untouched when nothing overlaps [address, address + length).
    int ReadRange(uint32_t address, uint32_t length, uint8_t* buffer) const;
    // Sorts the elements by address and joins those that meet end to start.
    int Compact();
    // Cuts the image to the record's sectors for the operation (see CImage.cpp).
    int Filter(const MappingRecord& record, uint8_t operation, int skipBlank);
    // True when two elements share an address; such an image cannot be written as it stands.
    bool HasOverlappingElements() const;
    // The addresses the image's bytes occupy, joined where elements meet or overlap, ascending.
    std::vector<AddressRange> Ranges() const;
    // The image's addresses that lie in no sector Filter keeps for the operation: what the cut
    // leaves out (blank data dropped on request is not counted).
    std::vector<AddressRange> OutsideOf(const MappingRecord& record, uint8_t operation) const;

    int SaveToFile(const char* path) const;
    int LoadS19(const char* path);
    int LoadHex(const char* path);
    int SaveS19(const char* path) const;
    int SaveHex(const char* path) const;

    uint8_t GetAlternate() const { return m_nAlternate; }
    int IsValid() const { return m_bValid; }
    int IsNamed() const { return m_bNamed; }
    const std::string& GetName() const { return m_strName; }
    void SetName(const char* name);
    const std::string& GetLastError() const { return m_strLastError; }
    uint32_t GetElementCount() const { return static_cast<uint32_t>(m_Elements.size()); }

    // The loaders and the .dfu reader hand over whole buffers without another copy.
    void appendElement(uint32_t address, std::vector<uint8_t>&& data);
    // Appends to the last element when it ends exactly at address, else starts a new one.
    void appendLoadedData(uint32_t address, const uint8_t* data, size_t size);

    struct Element {
        uint32_t address = 0;
        std::vector<uint8_t> data;
        uint64_t end() const { return uint64_t(address) + data.size(); }
    };
    const std::vector<Element>& elements() const { return m_Elements; }

private:
    void setLastError(const char* format, unsigned line);
    void filterErase(const MappingRecord& record, int skipBlank);
    void filterTake(const MappingRecord& record, uint8_t operation, int skipBlank);

    std::string m_strLastError;
    uint8_t m_nAlternate = 0;
    std::vector<Element> m_Elements;
    int m_bValid = 1;
    int m_bNamed = 0;
    std::string m_strName;
};
