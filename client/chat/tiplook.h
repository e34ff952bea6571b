// The shared look of the thin strips around the message display.
#pragma once

#include <QPalette>

class QPainter;
class QWidget;

class TipLook
{
public:
    // The separator lines' pen colour is (127, 157, 185).
    static void drawBottomSeparator(QWidget* widget, QPainter& painter);
    static void drawTopSeparator(QWidget* widget, QPainter& painter);
    // Qt's two-colour palette with the strips' button colour (0, 0, 10).
    static QPalette twoColourPalette(const QColor& window);
    // The light blue vertical gradient of the participant strip.
    static void applyStripGradient(QWidget* widget);
    // Window text (13, 55, 85).
    static QPalette darkLabelPalette();
};
