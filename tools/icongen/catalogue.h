// Every picture of the set: its resource name (relative to
// ":/MainFrame/Resources/"), its size and how it is drawn. To add pictures,
// add entries in catalogue.cpp.
#pragma once

#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace icons {

struct Picture {
    QString name;
    QSize size;
    std::function<void(QPainter&, const QSize&)> draw;
};

std::vector<Picture> Catalogue();

} // namespace icons
