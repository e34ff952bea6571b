// Small dialog that asks for the name of a new contact group. It only
// collects the name; its owner creates the group and discards the dialog
// after every close.
#pragma once

#include "client/contacts/groupnamedialog.h"

class AddNewGroupWidget : public GroupNameDialog
{
    Q_OBJECT
public:
    explicit AddNewGroupWidget(QWidget* parent = nullptr);

    // Shown with an empty name.
    void ShowWindow();

    CommonButton* AddButton() const { return ConfirmButton(); }

signals:
    void signal_CreateNewGroup(const QString& name);
    void signal_CreateNewGroupDlgClose();

public slots:
    void slot_AddNewGroup();

protected:
    void retranslateUi() override;
    void NameConfirmed(const QString& name) override;
    void DialogClosed() override;
};
