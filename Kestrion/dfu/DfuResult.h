#pragma once

#include <cstdint>

// Result codes shared by the firmware-upgrade layers (files, protocol, device). Every function of
// the three handle APIs returns one of these; the high half is always 0x1234. Opening or creating
// a file can also return the system's error code (errno), and a failed upload the system's last
// error.
using DfuResult = uint32_t;

constexpr DfuResult kDfuSuccess = 0x12340000;

// Device layer.
constexpr DfuResult kDfuNoDeviceManager = 0x12340001;  // also a failed or short word/byte request
constexpr DfuResult kDfuBadParameter = 0x12340002;     // unknown handle, null pointer, bad index or path
constexpr DfuResult kDfuCannotOpenDevice = 0x12340005; // also the protocol layer
constexpr DfuResult kDfuDescriptorsUnreadable = 0x12340006;
constexpr DfuResult kDfuPipeOpenFailed = 0x12340007;
constexpr DfuResult kDfuPipeControl1Failed = 0x12340008;
constexpr DfuResult kDfuPipeControl0Failed = 0x12340009;
constexpr DfuResult kDfuStringDescriptorUnreadable = 0x1234000A;
constexpr DfuResult kDfuDeviceNotOpen = 0x1234000B;
constexpr DfuResult kDfuControlRequestFailed = 0x1234000C;
constexpr DfuResult kDfuPipeTransferTimedOut = 0x1234000D;
constexpr DfuResult kDfuPipeTransferNotStarted = 0x1234000E;
constexpr DfuResult kDfuResetFailed = 0x12340011;
constexpr DfuResult kDfuUnplugEventRefused = 0x12340012;
constexpr DfuResult kDfuDescriptorTooLarge = 0x12340013;
constexpr DfuResult kDfuDescriptorNotFound = 0x12340014;
constexpr DfuResult kDfuPipesNotOpen = 0x12340015;
constexpr DfuResult kDfuPipesOpen = 0x12340016;

// Protocol layer: unknown operation or operation code, a missing image element, a malformed
// memory-mapping string. The file layer uses the same code for an unknown file handle.
constexpr DfuResult kDfuUnknownHandle = 0x12345008;
constexpr DfuResult kDfuUnexpectedState = 0x12345009;
constexpr DfuResult kDfuRequestFailed = 0x1234500A;
constexpr DfuResult kDfuDeviceErrorStatus = 0x1234500B;

// File layer.
constexpr DfuResult kDfuBadFile = 0x12346005;     // not an extended DFU file, short read, bad image
constexpr DfuResult kDfuBadImage = 0x12346008;    // unknown image handle, or the image refused
constexpr DfuResult kDfuWriteFailed = 0x1234600D; // a write failed, or the wanted target is damaged
