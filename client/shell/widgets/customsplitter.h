// Splitter whose handles are invisible.
#pragma once

#include <QSplitter>

class CustomSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit CustomSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;

private:
    // Axis given to the latest handle; createHandle() refreshes it from orientation() before each
    // new one.
    Qt::Orientation m_orientation;
};
