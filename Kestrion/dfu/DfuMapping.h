#pragma once

#include <cstdint>

// The memory map that an extended DFU device publishes for each alternate setting of its DFU
// interface. The protocol layer fills it from the string descriptors; images are cut to it.

// One sector. Bit 0 of the type letter ('a' to 'g') means readable, bit 1 erasable, bit 2
// writable.
struct MappingSector {
    uint32_t startAddress = 0;
    uint32_t secondAddress = 0; // a segment's end address when written as start-end, else its start
    uint32_t index = 0;         // counted from 0 over the whole record
    uint32_t size = 0;          // bytes
    char type = 0;
    int32_t selected = 0;
};

constexpr int kMappingNameSize = 260;

// One alternate setting. A mapping is an array of these, indexed by alternate index and ended by
// an all-zero record; the sector table belongs to the mapping.
struct MappingRecord {
    uint8_t alternate = 0;
    char name[kMappingNameSize] = {};
    uint32_t sectorCount = 0;
    MappingSector* sectors = nullptr;
};

constexpr bool sectorReadable(const MappingSector& s) {
    return (s.type & 1) != 0;
}
constexpr bool sectorErasable(const MappingSector& s) {
    return (s.type & 2) != 0;
}
constexpr bool sectorWritable(const MappingSector& s) {
    return (s.type & 4) != 0;
}
