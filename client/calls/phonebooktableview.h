// The phone book's table: highlight colours, whole-row single selection,
// sorting by the column headers, no editing in place, the arrow cursor
// everywhere. Mouse moves are swallowed, so a drag never extends the
// selection. GUI thread; owned by its parent.
#pragma once

#include <QTableView>

class PhoneBookTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PhoneBookTableView(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
