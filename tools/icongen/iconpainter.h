// Drawing primitives of the icon set: one palette, and glyphs drawn in a
// 24-unit design grid that the caller scales to the picture size.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace icons {

// Palette shared by every picture, so the set stays consistent.
namespace colour {
inline const QColor Blue(45, 140, 240);
inline const QColor BlueLight(92, 170, 250);
inline const QColor BlueDark(26, 111, 209);
inline const QColor BlueTint(220, 235, 250);
inline const QColor BlueTintDark(197, 221, 246);
inline const QColor Green(46, 184, 114);
inline const QColor Red(229, 72, 77);
inline const QColor RedDark(198, 47, 53);
inline const QColor Amber(245, 166, 35);
inline const QColor Grey(160, 170, 180);
inline const QColor GreyDark(107, 124, 143);
inline const QColor White(255, 255, 255);
} // namespace colour

// Sets up antialiasing and maps the 24-unit design grid onto `box`.
void BeginGlyph(QPainter& p, const QRectF& box);

QLinearGradient VerticalGradient(double top, double bottom, const QColor& from, const QColor& to);

// Glyphs in the 24-unit grid.
void Person(QPainter& p, const QColor& c);
void Keypad(QPainter& p, const QColor& c);
void Clock(QPainter& p, const QColor& c);
void Globe(QPainter& p, const QColor& c);
void Handset(QPainter& p, const QColor& c);
void Check(QPainter& p, const QColor& c, double width = 2.6);
void Cross(QPainter& p, const QColor& c, double width = 2.6);
void Bar(QPainter& p, const QColor& c, double width = 3.0);
void InfoMark(QPainter& p, const QColor& c);
void QuestionMark(QPainter& p, const QColor& c);
void ExclamationMark(QPainter& p, const QColor& c);
void Envelope(QPainter& p, const QColor& body, const QColor& lines);
void LogoBubble(QPainter& p, const QColor& top, const QColor& bottom, const QColor& ring);

} // namespace icons
