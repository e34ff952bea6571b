/*
 * Fills the shared entry dialog with the texts for adding a number and hands the entered values on
 * as a signal.
 */
#include "client/calls/infoeditor.h"

#include "client/shell/widgets/clearlineedit.h"

InfoEditor::InfoEditor(QWidget* parent)
    : PhoneEntryDialog(true, parent)
{
    // The base constructor cannot reach this override, so the texts are set here.
    retranslateUi();
}

void InfoEditor::retranslateUi()
{
    setTexts(tr("Add Phone Number"),
             tr("Add new phone into your phone book. Input the nickname and the number, and then click Add."),
             tr("Add"));
}

void InfoEditor::showEditor()
{
    nameEdit()->clear();
    numberEdit()->clear();
    selectDefaultCountry();
    present();
}

void InfoEditor::deliver(const QString& name, const QString& code, const QString& number)
{
    emit signal_AddPhone(name, code, number);
}
