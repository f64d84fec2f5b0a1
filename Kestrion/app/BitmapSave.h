#pragma once

#include "platform/BitmapFile.h"

// Writes the picture as a .bmp file (see WriteBitmapFile); a failed step is shown in a message
// box (no caption, error icon) in the language in force. False after a failure.
bool SaveBitmap(const std::string& path, int width, int height, const std::uint32_t* pixels, std::size_t count);
