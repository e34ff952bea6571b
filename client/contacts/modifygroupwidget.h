// Small dialog in which the user types a new name for a custom group. Every
// close (Modify, Cancel, the frame's close button) tells the owner, which
// discards the dialog.
#pragma once

#include "client/contacts/groupnamedialog.h"

class ModifyGroupWidget : public GroupNameDialog
{
    Q_OBJECT
public:
    explicit ModifyGroupWidget(QWidget* parent = nullptr);

    // Shown with the group's current name selected.
    void showWithName(const QString& name);

    CommonButton* ModifyButton() const { return ConfirmButton(); }
    CommonButton* CancelButton() const { return GroupNameDialog::CancelButton(); }

signals:
    void signal_RenameGroup(const QString& name);
    void signal_RenameGroupDlgClose();

public slots:
    void slot_RenameGroup();

protected:
    void retranslateUi() override;
    void NameConfirmed(const QString& name) override;
    void DialogClosed() override;
};
