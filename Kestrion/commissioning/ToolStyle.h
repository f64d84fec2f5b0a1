#pragma once

#include <QColor>

class CStateButton;
class QPainter;
class QWidget;

// The look the trial-run, homing, compensation and IO tools share.

// The tools' plain background (the JOG-style hosts paint a gradient instead).
inline const QColor kToolBackground(203, 216, 240);
void paintToolBackground(QWidget* tool);

// Face colours of a tab or state button: light at rest, darker while checked.
void colourToolButton(CStateButton* button);

// A start button of the wizard pages: light blue under the pointer, green at rest and with the
// focus, yellow while checked.
void colourRunButton(CStateButton* button);

// The servo toggle: a check-style button with the servo icon, "伺服ON" while checked, "伺服OFF"
// otherwise.
// A new servo toggle of a tool at its top left (made before the tool's other controls).
CStateButton* makeServoButton(QWidget* tool, int x);
void styleServoButton(CStateButton* button);
void showServoState(CStateButton* button, bool on);
