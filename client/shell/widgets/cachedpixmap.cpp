/*
 * Looks a path up in QPixmapCache and, on a miss, decodes, converts and stores the picture; an
 * empty path gives a null pixmap.
 */
#include "client/shell/widgets/cachedpixmap.h"

#include <QImage>
#include <QPixmapCache>

QPixmap CachedPixmap(const QString& path)
{
    QPixmap pixmap;
    if (path.isEmpty())
        return pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    const QImage image(path);
    if (image.isNull())
        return QPixmap();
    pixmap = QPixmap::fromImage(image, Qt::OrderedDither | Qt::OrderedAlphaDither);
    if (!pixmap.isNull())
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}
