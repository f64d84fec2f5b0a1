#pragma once

#include <cstddef>
#include <cstdint>

// The fuzz targets' bodies: each takes one input, runs it through the file layer and cleans up
// after itself. libFuzzer calls them in the clang build; the corpus replay calls them in the
// ordinary test build.

// The input as a .dfu file: open it and read every target through the handle API.
int fuzzDfuFile(const uint8_t* data, size_t size);
// The input as an Intel HEX file.
int fuzzHexLoad(const uint8_t* data, size_t size);
// The input as a Motorola S-record file.
int fuzzS19Load(const uint8_t* data, size_t size);
// The input as the memory-map string of a DFU device's alternate setting.
int fuzzMapping(const uint8_t* data, size_t size);
