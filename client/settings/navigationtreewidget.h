// The list of page entries at the left of the settings and profile windows:
// a one-column tree without header, indentation or branch marks, so that its
// top-level items read as a flat list of icons with captions. It takes no
// keyboard focus: entries are chosen with the mouse or by the window. The
// windows add the entries and follow currentItemChanged. GUI thread.
#pragma once

#include <QTreeWidget>

class NavigationTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit NavigationTreeWidget(QWidget* parent = nullptr);
};
