// Pictures painted on every paint event (window slices, button slices) are
// decoded once and then served from the application's pixmap cache, keyed by
// their path. A picture that fails to load is not cached, so it is tried again
// at the next paint.
#pragma once

#include <QPixmap>
#include <QString>

QPixmap CachedPixmap(const QString& path);
