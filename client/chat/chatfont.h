// Font and colour values as they travel in a chat message's wire text and
// as the display paragraphs write them. Peers send these values, so every
// one is validated before it reaches markup or a QFont.
#pragma once

#include <QFont>
#include <QString>

class ChatFont
{
public:
    // The wire carries the old 0..99 weight scale (50 normal, 75 bold);
    // Qt 6 uses 100..900. Mapped to the nearest entry of Qt's own table.
    static int wireWeightFromQt(int qtWeight);
    static int qtWeightFromWire(int wireWeight);
    // True when a wire weight stands for bold text.
    static bool isBoldWireWeight(int wireWeight);
    // The CSS weight of a display paragraph: 600 for bold, else 400.
    static int displayWeight(int wireWeight);

    // A family name that is safe inside a quoted CSS value, or `fallback`
    // when the name holds anything but letters, digits, blanks, '-', '_'
    // and '.', or is empty or longer than 64 characters.
    static bool isSafeFamily(const QString& family);
    static QString safeFamily(const QString& family, const QString& fallback = QStringLiteral("Arial"));

    // "#rrggbb" for a valid colour given as "#rgb", "#rrggbb", "#aarrggbb"
    // or an SVG colour name; `fallback` otherwise.
    static QString safeColourName(const QString& colour, const QString& fallback = QStringLiteral("#000000"));

    // Point sizes outside 1..72 are taken as the default 9.
    static int safePointSize(int pointSize);

    // The inline paragraph every chat message is shown in.
    static QString displayParagraph(const QString& family, int pointSize, int wireWeight, bool italic,
                                    const QString& colour, const QString& bodyHtml);
    // The same in the view's default font, only the colour set.
    static QString displayParagraphInDefaultFont(const QString& colour, const QString& bodyHtml);
};
