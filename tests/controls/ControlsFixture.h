#pragma once

#include "TempProgramDir.h"

#include "CVeltraneApp.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/Window.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

// A program folder with the delivered language files, one language chosen.
class DeliveredLanguage {
public:
    explicit DeliveredLanguage(const char* language = "EnglishUS") {
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language",
                              program.path() + "Language");
        app.InitAppDir();
        app.m_SysParam.m_Config.SetPath("");
        app.SelectLanguage(language);
    }
    TempProgramDir program;
    CVeltraneApp app;
};

// A dialog that records the messages its controls send it.
class RecordingHost : public platform::ui::Window<QWidget> {
public:
    struct Message {
        unsigned msg;
        platform::ui::WPARAM wParam;
        platform::ui::LPARAM lParam;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> messages;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override {
        messages.push_back({msg, wParam, lParam});
        return 0;
    }
};

// The smallest rectangle holding every pixel of the colour; empty when there is none.
inline QRect boundsOfColour(const QImage& image, platform::ui::COLORREF colour) {
    const QRgb wanted = platform::ui::toQColor(colour).rgb();
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline platform::ui::COLORREF pixelAt(const QImage& image, int x, int y) {
    return platform::ui::toColorRef(QColor(image.pixel(x, y)));
}
