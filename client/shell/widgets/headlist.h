// Icon-mode list of the built-in head portraits (48 by 48); each entry keeps
// its picture's path as Qt::UserRole data.
#pragma once

#include <QListWidget>

class HeadList : public QListWidget
{
    Q_OBJECT
public:
    explicit HeadList(QWidget* parent = nullptr);

    void AddHead(const QString& path);
};
