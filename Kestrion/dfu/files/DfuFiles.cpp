/*
 * Gives callers numbered handles for .dfu files and images and turns a call on a handle into a
 * call on the object behind it. Open, create, read and duplicate calls build the object under a
 * unique_ptr, then handOut puts it on DfuFileList or DfuImageList, which keeps it until the close
 * or destroy call. Other calls look the handle up first and answer an unknown one with a result
 * code, or with 0 or null where they return a value. Both lists share one handle counter, so a
 * file's handle never matches an image's.
 */
#include "DfuFiles.h"

#include "DfuModules.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The next handle to give out; 0 is never one, so a null handle is never valid.
std::uintptr_t nextHandle = 1;

// The result only has the type of a pointer: it carries the counter's number, not an address, so
// it must go through find or unlist and never be dereferenced.
template <typename T> T* handleValue(std::uintptr_t handle) {
    return reinterpret_cast<T*>(handle);
}

// The listed object of a handle, or null when the handle is not (or no longer) valid.
template <typename T> T* find(const std::vector<DfuListed<T>>& list, const T* handle) {
    // Compares numbers only, so a stale or made-up handle is refused without touching memory.
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const auto at =
        std::find_if(list.begin(), list.end(), [value](const DfuListed<T>& e) { return e.handle == value; });
    return value != 0 && at != list.end() ? at->object : nullptr;
}

// Takes the object of a valid handle off its list; the caller deletes it.
template <typename T> T* unlist(std::vector<DfuListed<T>>& list, const T* handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const auto at =
        std::find_if(list.begin(), list.end(), [value](const DfuListed<T>& e) { return e.handle == value; });
    if (value == 0 || at == list.end())
        return nullptr;
    T* object = at->object;
    list.erase(at);
    return object;
}

// Lists a new object under a handle never given out before and hands the handle out.
template <typename T> DfuResult handOut(std::vector<DfuListed<T>>& list, std::unique_ptr<T> object, T** out) {
    // Numbers are not reused: with handles 1 and 2 given out and 1 closed, the next is 3, and a
    // late call with 1 still finds nothing.
    const std::uintptr_t handle = nextHandle++;
    // The unique_ptr still owns the object while the list grows; if push_back throws, the object
    // is freed and *out stays as it was. Releasing first would leak it.
    list.push_back({handle, object.get()});
    object.release();
    *out = handleValue<T>(handle);
    return kDfuSuccess;
}

DfuResult handOut(std::unique_ptr<CImage> image, CImage** out) {
    return handOut(DfuImageList, std::move(image), out);
}

// Runs an image call on a listed image: kDfuBadImage when it is unknown or the call refuses.
template <typename Call> DfuResult onImage(CImage* handle, Call call) {
    CImage* image = find(DfuImageList, handle);
    if (image == nullptr)
        return kDfuBadImage;
    // The call may return bool or the int of a CImage method; zero means refused. The caller
    // therefore gets the same code for an unknown handle and for a bad argument such as an index
    // out of range.
    return call(*image) ? kDfuSuccess : kDfuBadImage;
}

// Memory runs out only for absurd sizes (a sector of gigabytes): that is a refusal, never a
// crash of the program.
template <typename Call> DfuResult guarded(DfuResult onNoMemory, Call call) {
    // The call must return DfuResult itself. onNoMemory lets each entry point report exhaustion
    // with a code that suits its own operation.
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
        // The constructor reports failure through the status, not by throwing. Returning here
        // destroys the object, so a failed open leaves no list entry and no output written.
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
        return handOut(DfuFileList, std::move(opened), file);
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
        return handOut(DfuFileList, std::move(created), file);
    });
}

DfuResult DfuFileClose(CDFUFile* handle) {
    // Images read from this file stay valid after the close: they are separate objects with their
    // own entries in DfuImageList.
    CDFUFile* file = unlist(DfuFileList, handle);
    if (file == nullptr)
        return kDfuUnknownHandle;
    delete file;
    return kDfuSuccess;
}

DfuResult DfuFileReadImage(CDFUFile* handle, int n, CImage** image) {
    CDFUFile* file = find(DfuFileList, handle);
    if (file == nullptr)
        return kDfuUnknownHandle;
    if (image == nullptr)
        return kDfuBadImage;
    return guarded(kDfuWriteFailed, [&] {
        CImage* read = nullptr;
        const DfuResult result = file->ReadImage(n, &read);
        if (result != kDfuSuccess)
            return result;
        // ReadImage leaves ownership with its caller; the unique_ptr takes it at once, so the
        // image is freed if listing it fails.
        return handOut(std::unique_ptr<CImage>(read), image);
    });
}

DfuResult DfuFileAppendImage(CDFUFile* handle, CImage* imageHandle) {
    CDFUFile* file = find(DfuFileList, handle);
    if (file == nullptr)
        return kDfuUnknownHandle;
    const CImage* image = find(DfuImageList, imageHandle);
    if (image == nullptr)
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
        // An unknown extension and a failed load both end here, since the constructor marks the
        // image not valid in either case.
        if (!loaded->IsValid())
            return kDfuBadFile;
        return handOut(std::move(loaded), image);
    });
}

DfuResult DfuImageSaveFile(const char* path, CImage* image) {
    return guarded(kDfuBadImage,
                   [&] { return onImage(image, [path](CImage& i) { return i.SaveToFile(path); }); });
}

DfuResult DfuImageDestroy(CImage** handle) {
    // Once unlisted, other copies of this handle are refused too; clearing the caller's variable
    // covers only that one.
    CImage* image = handle != nullptr ? unlist(DfuImageList, *handle) : nullptr;
    if (image == nullptr)
        return kDfuBadImage;
    delete image;
    *handle = nullptr;
    return kDfuSuccess;
}

DfuResult DfuImageDuplicate(CImage* handle, CImage** copy) {
    const CImage* image = find(DfuImageList, handle);
    if (image == nullptr)
        return kDfuUnknownHandle;
    if (!image->IsValid())
        return kDfuBadFile;
    if (copy == nullptr)
        return kDfuBadImage;
    // The copy has its own elements and handle, so changing or destroying either image leaves the
    // other alone.
    return guarded(kDfuBadImage, [&] { return handOut(std::make_unique<CImage>(*image), copy); });
}

DfuResult DfuImageFilter(CImage* image, const MappingRecord* record, uint8_t operation, int skipBlank) {
    if (record == nullptr)
        return kDfuBadImage;
    return guarded(kDfuBadImage, [&] {
        // Filter replaces the image's elements for good. After an erase filter they hold addresses
        // without data, and a second filter would drop them all, so duplicate the image first if
        // its data is still needed.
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
        // The buffer needs room for kImageNameSize bytes, as SetName keeps up to 255 characters
        // plus the terminator. An unnamed image also returns success but leaves the buffer
        // untouched, so callers should preset it.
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
    // Meant for two calls: with data null it fills in address and size, then with a buffer of that
    // size it copies the bytes. The size passed in is not read as a limit.
    return onImage(image, [&](CImage& i) { return i.GetElement(index, element); });
}

DfuResult DfuImageSetElement(CImage* image, uint32_t index, int insert, ImageElement element) {
    return guarded(kDfuBadImage, [&] {
        return onImage(image, [&](CImage& i) {
            // The bytes are copied, so the caller keeps its buffer. With 3 elements, index 3 is
            // accepted only with insert, where it appends.
            return i.SetElement(index, insert, element.address, element.size, element.data);
        });
    });
}

DfuResult DfuImageRemoveElement(CImage* image, uint32_t index) {
    // Later elements move down by one, so remove several from the highest index down.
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

uint64_t DfuImageGetSize(CImage* handle) {
    const CImage* image = find(DfuImageList, handle);
    // An unknown handle and an image without data both give 0.
    return image != nullptr ? image->GetTotalSize() : 0;
}

CImage* DfuImageObject(CImage* handle) {
    // Returns the real object for direct member calls. It has the same type as a handle but is not
    // one, and it dangles once the image is destroyed.
    return find(DfuImageList, handle);
}
