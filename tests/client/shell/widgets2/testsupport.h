// Helpers shared by the toolkit tests: a translator that marks every text
// with its context, and pixel reads of rendered widgets.
#pragma once

#include "tests/client/shell/widgets/widgetevents.h"

#include <QApplication>
#include <QImage>
#include <QTranslator>
#include <QWidget>

namespace testsupport {

class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
};

// Installs the marking translator for the life of the object.
class ScopedMarking
{
public:
    // Windows receive the language change as a posted event.
    ScopedMarking()
    {
        QApplication::installTranslator(&m_translator);
        QApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
    ~ScopedMarking()
    {
        QApplication::removeTranslator(&m_translator);
        QApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
    ScopedMarking(const ScopedMarking&) = delete;
    ScopedMarking& operator=(const ScopedMarking&) = delete;

private:
    MarkingTranslator m_translator;
};

inline QImage Render(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A picture in the form the screen is given it: premultiplied, as a pixmap
// keeps its pixels. Compare a shown pixmap with its file in this form: the
// file's pixels are premultiplied here by the same code that made the
// pixmap, while the way back from a pixmap to straight alpha rounds faint
// pixels differently from one processor to another.
inline QImage AsShown(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Colour channels within `tolerance` of each other.
inline bool Near(QColor a, QColor b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace testsupport
