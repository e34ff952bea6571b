/*
 * Gives the base name dialog its wording and an empty start, and turns the base's NameConfirmed
 * and DialogClosed hooks into signals for the owner.
 */
#include "client/contacts/addnewgroupwidget.h"

#include "client/shell/widgets/commonbutton.h"

AddNewGroupWidget::AddNewGroupWidget(QWidget* parent)
    : GroupNameDialog(QStringLiteral("addButton"), CancelButtonShown::No, parent)
{
    // Called here because a virtual call made in the base constructor would not reach this
    // override.
    retranslateUi();
}

void AddNewGroupWidget::ShowWindow()
{
    ShowWithName(QString());
}

void AddNewGroupWidget::slot_AddNewGroup()
{
    ConfirmName();
}

void AddNewGroupWidget::NameConfirmed(const QString& name)
{
    emit signal_CreateNewGroup(name);
}

void AddNewGroupWidget::DialogClosed()
{
    emit signal_CreateNewGroupDlgClose();
}

void AddNewGroupWidget::retranslateUi()
{
    SetTexts(tr("Add New Group"), tr("Please input the name of the new group."),
             tr("Input the name of the new group in the edit and click OK button."));
    AddButton()->setText(QStringLiteral("    %1    ").arg(tr("Add")));
}
