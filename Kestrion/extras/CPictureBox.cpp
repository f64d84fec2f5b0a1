/*
 * Decodes an image file afresh for each paint and draws it into the control's rectangle, giving up
 * quietly when there is no picture.
 */
#include "CPictureBox.h"

#include <QImageReader>
#include <QPainter>
#include <array>

QImage loadPictureFile(const QString& path) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The file's content decides the format, not its extension, so a JPEG named .bmp still loads.
    reader.setDecideFormatFromContent(true);
    // The formats a picture object loads; metafiles have no decoder here.
    static constexpr std::array<const char*, 4> kFormats = {"bmp", "jpeg", "gif", "ico"};
    const QByteArray format = reader.format();
    bool known = false;
    for (const char* f : kFormats)
        known = known || format == f;
    // Refuses formats outside the list even where Qt has a decoder for them.
    if (!known)
        return {};
    return reader.read();
}

CPictureBox::CPictureBox(QWidget* parent) : Window(parent) {}

CPictureBox::~CPictureBox() = default;

void CPictureBox::paintEvent(QPaintEvent*) {
    if (m_strImagePath.isEmpty())
        return;
    const QImage picture = loadPictureFile(m_strImagePath);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), picture);
}
