#include "DfuFiles.h"

#include "DfuModules.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

template <typename T> bool listed(const std::vector<T*>& list, const T* object) {
    return object != nullptr && std::find(list.begin(), list.end(), object) != list.end();
}

template <typename T> void unlist(std::vector<T*>& list, const T* object) {
    list.erase(std::find(list.begin(), list.end(), object));
}

// Runs an image call on a listed image: kDfuBadImage when it is unknown or the call refuses.
template <typename Call> DfuResult onImage(CImage* image, Call call) {
    if (!listed(DfuImageList, image))
        return kDfuBadImage;
    return call(*image) ? kDfuSuccess : kDfuBadImage;
}

// Hands a new image out through its handle and lists it.
DfuResult handOut(std::unique_ptr<CImage> image, CImage** out) {
    DfuImageList.push_back(image.get());
    *out = image.release();
    return kDfuSuccess;
}

// Memory runs out only for absurd sizes (a sector of gigabytes): that is a refusal, never a
// crash of the program.
template <typename Call> DfuResult guarded(DfuResult onNoMemory, Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return onNoMemory;
    } catch (const std::length_error&) {
        return onNoMemory;
    }
}

} // namespace

DfuResult DfuFileOpen(const char* path, CDFUFile** file, uint16_t* idVendor, uint16_t* idProduct,
                      uint16_t* bcdDevice, uint8_t* targetCount) {
    if (file == nullptr)
        return kDfuUnknownHandle;
    return guarded(kDfuBadFile, [&] {
        auto opened = std::make_unique<CDFUFile>(path, kDfuOpenReadOnly);
        if (opened->GetStatus() != kDfuSuccess)
            return opened->GetStatus();
        if (idVendor)
            *idVendor = opened->GetVendorId();
        if (idProduct)
            *idProduct = opened->GetProductId();
        if (bcdDevice)
            *bcdDevice = opened->GetDeviceVersion();
        if (targetCount)
            *targetCount = opened->GetTargetCount();
        DfuFileList.push_back(opened.get());
        *file = opened.release();
        return kDfuSuccess;
    });
}

DfuResult DfuFileCreate(const char* path, CDFUFile** file, uint16_t idVendor, uint16_t idProduct,
                        uint16_t bcdDevice) {
    if (file == nullptr)
        return kDfuUnknownHandle;
    return guarded(kDfuWriteFailed, [&] {
        auto created =
            std::make_unique<CDFUFile>(path, kDfuOpenCreateReadWrite, idVendor, idProduct, bcdDevice);
        if (created->GetStatus() != kDfuSuccess)
            return created->GetStatus();
        DfuFileList.push_back(created.get());
        *file = created.release();
        return kDfuSuccess;
    });
}

DfuResult DfuFileClose(CDFUFile* file) {
    if (!listed(DfuFileList, file))
        return kDfuUnknownHandle;
    unlist(DfuFileList, file);
    delete file;
    return kDfuSuccess;
}

DfuResult DfuFileReadImage(CDFUFile* file, int n, CImage** image) {
    if (!listed(DfuFileList, file))
        return kDfuUnknownHandle;
    if (image == nullptr)
        return kDfuBadImage;
    return guarded(kDfuWriteFailed, [&] {
        CImage* read = nullptr;
        const DfuResult result = file->ReadImage(n, &read);
        if (result != kDfuSuccess)
            return result;
        return handOut(std::unique_ptr<CImage>(read), image);
    });
}

DfuResult DfuFileAppendImage(CDFUFile* file, CImage* image) {
    if (!listed(DfuFileList, file))
        return kDfuUnknownHandle;
    // The image is looked up too: an address that is no image must not be read.
    if (!listed(DfuImageList, image))
        return kDfuBadImage;
    return guarded(kDfuWriteFailed, [&] { return file->AppendImage(*image); });
}

DfuResult DfuImageCreate(CImage** image, uint8_t alternate) {
    if (image == nullptr)
        return kDfuBadImage;
    return guarded(kDfuBadImage,
                   [&] { return handOut(std::make_unique<CImage>(alternate, 0, nullptr), image); });
}

DfuResult DfuImageCreateFromMapping(CImage** image, const MappingRecord* record) {
    if (image == nullptr || record == nullptr)
        return kDfuBadImage;
    return guarded(kDfuBadImage,
                   [&] { return handOut(std::make_unique<CImage>(*record, 0, nullptr), image); });
}

DfuResult DfuImageCreateFromFile(const char* path, CImage** image, uint8_t alternate) {
    if (image == nullptr)
        return kDfuBadImage;
    return guarded(kDfuBadFile, [&] {
        auto loaded = std::make_unique<CImage>(alternate, path, 0, nullptr);
        if (!loaded->IsValid())
            return kDfuBadFile;
        return handOut(std::move(loaded), image);
    });
}

DfuResult DfuImageSaveFile(const char* path, CImage* image) {
    return guarded(kDfuBadImage,
                   [&] { return onImage(image, [path](CImage& i) { return i.SaveToFile(path); }); });
}

DfuResult DfuImageDestroy(CImage** image) {
    if (image == nullptr || !listed(DfuImageList, *image))
        return kDfuBadImage;
    unlist(DfuImageList, *image);
    delete *image;
    *image = nullptr;
    return kDfuSuccess;
}

DfuResult DfuImageDuplicate(CImage* image, CImage** copy) {
    if (!listed(DfuImageList, image))
        return kDfuUnknownHandle;
    if (!image->IsValid())
        return kDfuBadFile;
    if (copy == nullptr)
        return kDfuBadImage;
    return guarded(kDfuBadImage, [&] { return handOut(std::make_unique<CImage>(*image), copy); });
}

DfuResult DfuImageFilter(CImage* image, const MappingRecord* record, uint8_t operation, int skipBlank) {
    if (record == nullptr)
        return kDfuBadImage;
    return guarded(kDfuBadImage, [&] {
        return onImage(image, [&](CImage& i) { return i.Filter(*record, operation, skipBlank); });
    });
}

DfuResult DfuImageGetAlternate(CImage* image, uint8_t* alternate) {
    return onImage(image, [alternate](CImage& i) {
        if (alternate == nullptr)
            return false;
        *alternate = i.GetAlternate();
        return true;
    });
}

DfuResult DfuImageGetName(CImage* image, char* name) {
    return onImage(image, [name](CImage& i) {
        if (name == nullptr)
            return false;
        if (i.IsNamed()) {
            const std::string& text = i.GetName();
            std::memcpy(name, text.c_str(), text.size() + 1);
        }
        return true;
    });
}

DfuResult DfuImageSetName(CImage* image, const char* name) {
    return onImage(image, [name](CImage& i) {
        if (name == nullptr)
            return false;
        i.SetName(name);
        return true;
    });
}

DfuResult DfuImageGetElementCount(CImage* image, uint32_t* count) {
    return onImage(image, [count](CImage& i) {
        if (count == nullptr)
            return false;
        *count = i.GetElementCount();
        return true;
    });
}

DfuResult DfuImageGetElement(CImage* image, uint32_t index, ImageElement* element) {
    return onImage(image, [&](CImage& i) { return i.GetElement(index, element); });
}

DfuResult DfuImageSetElement(CImage* image, uint32_t index, int insert, ImageElement element) {
    return guarded(kDfuBadImage, [&] {
        return onImage(image, [&](CImage& i) {
            return i.SetElement(index, insert, element.address, element.size, element.data);
        });
    });
}

DfuResult DfuImageRemoveElement(CImage* image, uint32_t index) {
    return onImage(image, [index](CImage& i) { return i.RemoveElement(index); });
}

DfuResult DfuImageHasOverlaps(CImage* image, int* overlapping) {
    return onImage(image, [overlapping](CImage& i) {
        if (overlapping == nullptr)
            return false;
        *overlapping = i.HasOverlappingElements() ? 1 : 0;
        return true;
    });
}

uint64_t DfuImageGetSize(CImage* image) {
    return listed(DfuImageList, image) ? image->GetTotalSize() : 0;
}
