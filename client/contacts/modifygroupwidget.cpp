/*
 * Passes a name typed in the shared group-name dialog on to the owner as a rename request. Both
 * hooks of the base class end in a signal, and nothing is renamed here.
 */
#include "client/contacts/modifygroupwidget.h"

#include "client/shell/widgets/commonbutton.h"

ModifyGroupWidget::ModifyGroupWidget(QWidget* parent)
    : GroupNameDialog(QStringLiteral("modifyButton"), CancelButtonShown::Yes, parent)
{
    // Called from this constructor because a virtual call made inside the base constructor would
    // not reach this override.
    retranslateUi();
}

void ModifyGroupWidget::showWithName(const QString& name)
{
    ShowWithName(name);
}

void ModifyGroupWidget::slot_RenameGroup()
{
    ConfirmName();
}

void ModifyGroupWidget::NameConfirmed(const QString& name)
{
    emit signal_RenameGroup(name);
}

void ModifyGroupWidget::DialogClosed()
{
    emit signal_RenameGroupDlgClose();
}

void ModifyGroupWidget::retranslateUi()
{
    SetTexts(tr("Rename Group"), tr("Please input the new name of the group."),
             tr("Input the new name of the group in the edit and click Modify button."));
    ModifyButton()->setText(QStringLiteral("    %1    ").arg(tr("Modify")));
    CancelButton()->setText(QStringLiteral("    %1    ").arg(tr("Cancel")));
}
