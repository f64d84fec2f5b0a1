#pragma once

// The file layer's handle API: .dfu files and the images read from them or made here. Every
// function returns a result code (kDfuSuccess on success, see DfuResult.h) and hands results out
// through pointers; no exception leaves it. A handle is valid from the call that hands it out
// until DfuFileClose or DfuImageDestroy. A handle is a number, not the object's address: it is
// never given out again, and only the functions here turn it into the object.

#include "CDFUFile.h"
#include "CImage.h"
#include "DfuMapping.h"
#include "DfuResult.h"

#include <cstdint>

// Opens a file read-only and checks it; each id output may be null.
DfuResult DfuFileOpen(const char* path, CDFUFile** file, uint16_t* idVendor, uint16_t* idProduct,
                      uint16_t* bcdDevice, uint8_t* targetCount);
// Creates or replaces a file with no targets.
DfuResult DfuFileCreate(const char* path, CDFUFile** file, uint16_t idVendor, uint16_t idProduct,
                        uint16_t bcdDevice);
DfuResult DfuFileClose(CDFUFile* file);
// Reads target n (by position, from 0) into a new image handle.
DfuResult DfuFileReadImage(CDFUFile* file, int n, CImage** image);
// Appends a target made from the image. On failure the file stays as it was.
DfuResult DfuFileAppendImage(CDFUFile* file, CImage* image);

DfuResult DfuImageCreate(CImage** image, uint8_t alternate);
DfuResult DfuImageCreateFromMapping(CImage** image, const MappingRecord* record);
// Loads a .S19 or .HEX file.
DfuResult DfuImageCreateFromFile(const char* path, CImage** image, uint8_t alternate);
// Writes the image as S-records or Intel HEX by the path's extension.
DfuResult DfuImageSaveFile(const char* path, CImage* image);
// Destroys the image and sets the caller's handle to null.
DfuResult DfuImageDestroy(CImage** image);
DfuResult DfuImageDuplicate(CImage* image, CImage** copy);
DfuResult DfuImageFilter(CImage* image, const MappingRecord* record, uint8_t operation, int skipBlank);
DfuResult DfuImageGetAlternate(CImage* image, uint8_t* alternate);
// Copies the name (the buffer holds kImageNameSize bytes); an unnamed image leaves it untouched.
DfuResult DfuImageGetName(CImage* image, char* name);
DfuResult DfuImageSetName(CImage* image, const char* name);
DfuResult DfuImageGetElementCount(CImage* image, uint32_t* count);
DfuResult DfuImageGetElement(CImage* image, uint32_t index, ImageElement* element);
DfuResult DfuImageSetElement(CImage* image, uint32_t index, int insert, ImageElement element);
DfuResult DfuImageRemoveElement(CImage* image, uint32_t index);
// Whether two of the image's elements share an address; such an image is not written to a device.
DfuResult DfuImageHasOverlaps(CImage* image, int* overlapping);
// The sum of the element sizes in bytes; 0 for an unknown image.
uint64_t DfuImageGetSize(CImage* image);
// The image a handle stands for, for the layers that work on its elements; null for a handle
// that is not (or no longer) valid.
CImage* DfuImageObject(CImage* image);
