// Every picture of the set: its resource name (relative to
// ":/MainFrame/Resources/"), its size and how it is drawn. To add pictures,
// add entries in catalogue.cpp.
#pragma once

#include <QColor>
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

// An animated picture, written as a looping GIF: `frames` pictures, each
// shown `delayMs`, composed over `matte` (the colour it is shown on).
struct Animation {
    QString name;
    QSize size;
    int frames;
    int delayMs;
    QColor matte;
    std::function<void(QPainter&, const QSize&, int frame)> draw;
};

std::vector<Animation> Animations();

} // namespace icons
