#pragma once

#include <QRect>
#include <QString>

class QWidget;

// The window style bit that shows a child as soon as it is made.
constexpr unsigned kWsVisible = 0x10000000u;

// Makes w a child window of parent at rect (parent coordinates) with the given caption, shown
// when the style has kWsVisible, with the arrow cursor, and registered under id when the parent
// keeps its controls by id. Window classes and extended styles have no meaning here. False
// without a parent.
bool createChildWindow(QWidget& w, const QString& windowName, unsigned style, const QRect& rect,
                       QWidget* parent, int id);
