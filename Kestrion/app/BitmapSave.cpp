/*
 * Joins the bitmap writer to the message boxes: the writer's error code picks the language text
 * that is shown, and success shows nothing.
 */
#include "BitmapSave.h"

#include "LangText.h"
#include "platform/UserInterface.h"

bool SaveBitmap(const std::string& path, int width, int height, const std::uint32_t* pixels, std::size_t count) {
    const BitmapError error = WriteBitmapFile(path, width, height, pixels, count);
    if (error == BitmapError::None)
        return true;
    platform::messageBox(LoadLangString(BitmapErrorKey(error)), {}, platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return false;
}
