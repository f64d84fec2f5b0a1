#pragma once

#include "platform/ui/DeviceContext.h"

#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {

// A set of numbered resources: bitmaps, icons and strings. A module is a folder holding
// bitmap/<n>.bmp, icon/<n>.ico (or .png) and string/<n>.txt (UTF-8); the program's own set is
// compiled in under :/res (bitmaps and strings) with the program's numbered icons.
class ResourceModule {
public:
    explicit ResourceModule(QString root, bool program = false);

    // The module in a folder; a relative name is taken from the program folder, "\" reads as "/"
    // and each piece is matched without regard to case. Null when there is no such folder.
    static std::unique_ptr<ResourceModule> load(const std::string& name);
    // The program's own resources.
    static const ResourceModule& program();

    // Null when there is no such bitmap or it is larger than a bitmap can be.
    Bitmap bitmap(int id) const;
    // At the requested size (empty: its own); null when there is no such icon.
    Icon icon(int id, QSize size) const;
    // None when there is no such string.
    std::optional<std::string> string(int id) const;
    const QString& root() const { return m_root; }

private:
    QString m_root;
    bool m_program = false;
};

// A file name written in a document or a setting: "\" reads as "/", a relative name is taken from
// the program folder, and each piece is matched without regard to case.
std::string resolveDocumentPath(const std::string& name);

// A picture file as a 32-bit bitmap; null when it cannot be read or is larger than a bitmap can be
// (the size is checked before the pixels are read).
Bitmap loadBitmapFile(const QString& path);

} // namespace platform::ui
