/*
 * Draws a random code as a distorted picture. The constructor fills the pools of characters,
 * patterns, colours, scales and fonts and picks a first code, so there is one before the first
 * paint. Two random sources are kept apart: the system's picks the code, and the widget's own
 * generator picks the look in paintEvent. A repaint therefore changes the look but not the code.
 */
#include "client/bridge/verificationpicture.h"

#include <QPainter>
#include <QPen>
#include <QTime>

VerificationPicture::VerificationPicture(QWidget* parent)
    : QWidget(parent)
{
    for (char c = 'A'; c <= 'Z'; ++c)
        m_pool << QString(QLatin1Char(c));
    for (char c = 'a'; c <= 'z'; ++c)
        m_pool << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c)
        m_pool << QString(QLatin1Char(c));
    m_patterns = {Qt::Dense4Pattern, Qt::Dense6Pattern, Qt::Dense7Pattern, Qt::HorPattern, Qt::VerPattern,
                  Qt::CrossPattern,  Qt::BDiagPattern,  Qt::FDiagPattern,  Qt::DiagCrossPattern};
    // Black twice on purpose: it is drawn twice as often as each other colour.
    m_colours = {Qt::black,    Qt::red,      Qt::blue,     Qt::magenta,  Qt::black,      Qt::darkRed,
                 Qt::darkGreen, Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow};
    // Gives the two scales 1.0 and 1.1.
    for (int tenths = 10; tenths < 12; ++tenths)
        m_scales << tenths / 10.0;
    m_families = {QStringLiteral("Helvetica"), QStringLiteral("SansSerif"),  QStringLiteral("Serif"),
                  QStringLiteral("Times"),     QStringLiteral("TypeWriter"), QStringLiteral("Courier"),
                  QStringLiteral("OldEnglish"), QStringLiteral("Decorative"), QStringLiteral("System")};
    generateCode();
}

void VerificationPicture::changeCode()
{
    generateCode();
}

void VerificationPicture::SetPaintSeed(quint32 seed)
{
    m_paintRandom.seed(seed);
    // From now on paintEvent no longer reseeds, so successive paints continue one sequence: the
    // same seed repeats the same series of pictures, not one picture each time.
    m_fixedPaintSeed = true;
}

void VerificationPicture::generateCode()
{
    // The system's source rather than a generator seeded from the clock: a
    // millisecond seed leaves only a thousand possible codes.
    QRandomGenerator* random = QRandomGenerator::system();
    m_code.clear();
    // bounded() excludes its limit, so the index runs from 0 to 61 and stays inside the pool.
    for (int i = 0; i < CODE_LENGTH; ++i)
        m_code += m_pool.at(int(random->bounded(quint32(m_pool.size()))));
    update();
}

void VerificationPicture::paintEvent(QPaintEvent*)
{
    if (!m_fixedPaintSeed)
        m_paintRandom.seed(quint32(QTime::currentTime().msec()));
    // The order of the calls below decides the picture for a given seed; adding or moving one
    // changes what a fixed seed draws.
    auto next = [this](int count) { return int(m_paintRandom.bounded(quint32(count))); };

    QPainter painter(this);
    const Qt::BrushStyle pattern = Qt::BrushStyle(m_patterns.at(next(int(m_patterns.size()))));
    // One less each way, because a one-pixel outline is drawn at the right and bottom edge of the
    // rectangle and would fall outside the widget.
    const QRect frame(0, 0, width() - 1, height() - 1);
    painter.setPen(QPen(QColor(Qt::gray), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(frame);
    painter.fillRect(frame, QBrush(pattern));

    for (int i = 0; i < m_code.size(); ++i) {
        const QColor colour(Qt::GlobalColor(m_colours.at(next(int(m_colours.size())))));
        const double scale = m_scales.at(next(int(m_scales.size())));
        const QString family = m_families.at(next(int(m_families.size())));
        painter.setFont(QFont(family, 20, -1, false));
        painter.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Not reset between characters: the scaling accumulates.
        painter.scale(scale, scale);
        // The position is scaled as well: if the first two characters both draw 1.1, the second
        // stands at 75 * 1.21 = 90.75 instead of 75.
        painter.drawText(QPoint(50 + 25 * i, 35), m_code.at(i));
    }
}
