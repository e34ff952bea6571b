/*
 * Converts font weights between the 0..99 wire scale and Qt's scale, and checks family, colour and
 * size before they are written into markup. The two paragraph builders run their values through
 * these checks themselves; only the body HTML goes in as given, so callers must clean it first.
 */
#include "client/chat/chatfont.h"

#include <QColor>
#include <QRegularExpression>

#include <array>
#include <climits>
#include <cstdlib>

namespace {

// Qt's own pairing of the old and the OpenType weights.
constexpr std::array<std::array<int, 2>, 9> kWeights{{
    {0, 100}, {12, 200}, {25, 300}, {50, 400}, {57, 500}, {63, 600}, {75, 700}, {81, 800}, {87, 900},
}};

int closest(int value, int from, int to)
{
    // Only a strictly smaller distance wins, so a tie keeps the earlier, lighter row: Qt weight
    // 650 is 50 away from both 600 and 700 and gives wire weight 63.
    int best = -1;
    int bestDist = INT_MAX;
    for (const auto& row : kWeights) {
        const int dist = std::abs(row[size_t(from)] - value);
        if (dist < bestDist) {
            bestDist = dist;
            best = row[size_t(to)];
        }
    }
    return best;
}

} // namespace

int ChatFont::wireWeightFromQt(int qtWeight)
{
    if (qtWeight < 1 || qtWeight > 1000)
        return 50;
    return closest(qtWeight, 1, 0);
}

int ChatFont::qtWeightFromWire(int wireWeight)
{
    if (wireWeight >= 0 && wireWeight <= 99)
        return closest(wireWeight, 0, 1);
    // Some peers already send the new scale.
    if (wireWeight >= 100 && wireWeight <= 1000)
        return wireWeight;
    return QFont::Normal;
}

bool ChatFont::isBoldWireWeight(int wireWeight)
{
    // On the old scale bold starts at 70, which is nearest to 75 and so gives 700; 69 is as near
    // to 63 as to 75 and stays at 600.
    return qtWeightFromWire(wireWeight) >= QFont::Bold;
}

int ChatFont::displayWeight(int wireWeight)
{
    return isBoldWireWeight(wireWeight) ? 600 : 400;
}

bool ChatFont::isSafeFamily(const QString& family)
{
    static const QRegularExpression allowed(QStringLiteral("^[\\p{L}\\p{N} _.\\-]{1,64}$"));
    // The pattern lets blanks through, so a name made of blanks alone is refused separately.
    return allowed.match(family).hasMatch() && !family.trimmed().isEmpty();
}

QString ChatFont::safeFamily(const QString& family, const QString& fallback)
{
    return isSafeFamily(family) ? family : fallback;
}

QString ChatFont::safeColourName(const QString& colour, const QString& fallback)
{
    static const QRegularExpression form(QStringLiteral("^(#[0-9A-Fa-f]{3}|#[0-9A-Fa-f]{6}|#[0-9A-Fa-f]{8}|[A-Za-z]{3,20})$"));
    const QString c = colour.trimmed();
    if (!form.match(c).hasMatch())
        return fallback;
    // The pattern also admits words that are no colour, which parse as invalid and give the
    // fallback. name() drops the alpha part: "#80ff0000" becomes "#ff0000".
    const QColor parsed = QColor::fromString(c);
    return parsed.isValid() ? parsed.name() : fallback;
}

int ChatFont::safePointSize(int pointSize)
{
    return (pointSize >= 1 && pointSize <= 72) ? pointSize : 9;
}

QString ChatFont::displayParagraph(const QString& family, int pointSize, int wireWeight, bool italic,
                                   const QString& colour, const QString& bodyHtml)
{
    // All values go into one arg() call, which fills the places in a single pass; with chained
    // calls, a "%1" typed in the message body could be replaced by a later value.
    return QStringLiteral("<p style=\" font-family:'%1'; font-size:%2pt; font-weight:%3; color:%4; font-style:%5;\">%6</p>")
        .arg(safeFamily(family), QString::number(safePointSize(pointSize)),
             QString::number(displayWeight(wireWeight)), safeColourName(colour),
             italic ? QStringLiteral("italic") : QStringLiteral("normal"), bodyHtml);
}

QString ChatFont::displayParagraphInDefaultFont(const QString& colour, const QString& bodyHtml)
{
    return QStringLiteral("<p style=\" color:%1;\">%2</p>").arg(safeColourName(colour), bodyHtml);
}
