#pragma once

#include "platform/ui/Window.h"

#include <QImage>
#include <QLabel>

// The picture of an image file (BMP, JPEG, GIF or ICO), decoded under Qt's allocation limit;
// null for any other format or a file that is missing, unreadable or damaged.
QImage loadPictureFile(const QString& path);

// A static control that paints the picture of an image file stretched over its whole client
// area, upright. The file is read again at every paint; with no path, or a file that gives no
// picture, nothing is painted and the control goes on working.
class CPictureBox : public platform::ui::Window<QLabel> {
public:
    explicit CPictureBox(QWidget* parent = nullptr);
    ~CPictureBox() override;

    // Stores the path; the next paint uses it.
    void SetImagePath(const QString& path) { m_strImagePath = path; }
    const QString& GetImagePath() const { return m_strImagePath; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strImagePath;
};
