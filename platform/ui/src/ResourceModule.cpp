/*
 * Finds numbered bitmaps, icons and strings under a module's root, which is either a folder on
 * disk or the compiled-in ":/res" tree. A lookup turns kind, id and a list of extensions into a
 * path, and the first existing file is then decoded. Folder names are resolved piece by piece,
 * starting from the program's directory unless absolute. Nothing is cached, so each request reads
 * its file again.
 */
#include "platform/ui/ResourceModule.h"

#include "platform/Paths.h"
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace platform::ui {

ResourceModule::ResourceModule(QString root, bool program) : m_root(std::move(root)), m_program(program) {}

// Backslashes count as separators, and empty or "." pieces are dropped. "Docs\.\a.txt" thus
// resolves "Docs" in the program's directory, then "a.txt" in the result; "/Docs" starts at "/"
// instead.
std::string resolveDocumentPath(const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::string resolved = path.starts_with('/') ? "/" : programDir();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string piece = path.substr(start, end - start);
        if (!piece.empty() && piece != ".")
            resolved = resolveInFolder(resolved, piece);
        start = end + 1;
    }
    return resolved;
}

std::unique_ptr<ResourceModule> ResourceModule::load(const std::string& name) {
    if (name.empty())
        return nullptr;
    const QString folder = QString::fromStdString(resolveDocumentPath(name));
    if (!QFileInfo(folder).isDir())
        return nullptr;
    return std::make_unique<ResourceModule>(folder);
}

const ResourceModule& ResourceModule::program() {
    static const ResourceModule module(QStringLiteral(":/res"), true);
    return module;
}

Bitmap loadBitmapFile(const QString& path) {
    QImageReader reader(path);
    // The size is checked before read() so that an oversized picture is refused without being
    // decoded. A picture whose size the reader cannot tell beforehand is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxBitmapSide || size.height() > kMaxBitmapSide ||
        static_cast<long long>(size.width()) * size.height() > kMaxBitmapPixels)
        return {};
    const QImage image = reader.read();
    return image.isNull() ? Bitmap() : Bitmap::fromImage(image);
}

namespace {

// The file of a numbered resource in a kind's folder; a module's folder and file names are matched
// without regard to case.
QString numberedFile(const QString& root, const char* kind, int id, std::initializer_list<const char*> extensions) {
    // A root starting with ':' is a Qt resource path, not a disk folder, so its path is joined as
    // written and must match exactly.
    const bool compiledIn = root.startsWith(':');
    const std::string folder = compiledIn ? std::string() : resolveInFolder(root.toStdString(), kind);
    for (const char* ext : extensions) {
        const QString name = QString::number(id) + ext;
        const QString path = compiledIn ? root + '/' + kind + '/' + name
                                        : QString::fromStdString(resolveInFolder(folder, name.toStdString()));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

Bitmap ResourceModule::bitmap(int id) const {
    const QString file = numberedFile(m_root, "bitmap", id, {".bmp", ".png"});
    return file.isEmpty() ? Bitmap() : loadBitmapFile(file);
}

Icon ResourceModule::icon(int id, QSize size) const {
    // The program's own icons are numbered SVGs outside m_root, rendered at the requested size.
    if (m_program)
        return Icon::fromNumbered(id, size);
    const QString file = numberedFile(m_root, "icon", id, {".ico", ".png"});
    return file.isEmpty() ? Icon() : Icon::fromFile(file, size);
}

std::optional<std::string> ResourceModule::string(int id) const {
    const QString file = numberedFile(m_root, "string", id, {".txt"});
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty string, distinct from the nullopt of a missing one.
    return f.readAll().toStdString();
}

} // namespace platform::ui
