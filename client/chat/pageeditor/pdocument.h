// The text document behind the page editor: one A4 sheet in points, a page
// format code that switches portrait and landscape, fixed defaults, and a
// loader for one HTML file.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextDocument>

class QPainter;

class PDocument : public QTextDocument
{
    Q_OBJECT
public:
    // Format codes: Portrait; every other value is landscape.
    static constexpr int Portrait = 1000;
    static constexpr int Landscape = 2000;
    // A4, 210 x 297 mm at 72 points to the inch.
    static constexpr qreal A4Width = 595.2766218;
    static constexpr qreal A4Height = 841.89122226;
    // Margins put in place of a file's missing ones: 15 mm and 25 mm.
    static constexpr qreal DefaultSideMargin = 42.5197587;
    static constexpr qreal DefaultTopBottomMargin = 70.8662645;
    static constexpr qreal MinimumLeftMargin = 10.0;

    PDocument();

    void openFormat();
    void setDefaults();
    void setFormat(int format);
    qreal pageRatio() const;
    int format() const;
    void openFile(const QString& fileName);
    void setHtmlDocument(const QString& html);
    QRectF boundingRect() const;
    QPointF pageOrigin(int page) const;
    void paintPage(int page, QPainter* painter, const QRectF& target);

signals:
    void formatChance();

private:
    int pageFormat = Portrait;
};
