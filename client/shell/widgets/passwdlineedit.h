// Password field: masked, never selectable and without a context menu, so
// its text can be neither copied nor cut.
#pragma once

#include <QLineEdit>

class PasswdLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasswdLineEdit(QWidget* parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void slot_SelChanged();
};
