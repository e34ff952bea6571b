// Splitter handle that paints nothing: invisible, but still draggable and
// still showing the resize cursor.
#pragma once

#include <QSplitterHandle>

class CustomSplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    CustomSplitterHandle(Qt::Orientation orientation, QSplitter* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
