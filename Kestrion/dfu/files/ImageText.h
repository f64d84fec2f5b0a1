#pragma once

// The text formats an image is loaded from and saved to, chosen by the file's extension.
enum class ImageFileKind { S19, Hex, Other };

// ".S19" or ".HEX" in any case; anything else, or no extension, is Other.
ImageFileKind imageFileKind(const char* path);
