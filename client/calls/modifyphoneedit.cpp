#include "client/calls/modifyphoneedit.h"

#include "client/shell/widgets/clearlineedit.h"

#include <QComboBox>

ModifyPhoneEdit::ModifyPhoneEdit(QWidget* parent)
    : PhoneEntryDialog(false, parent)
{
    retranslateUi();
}

void ModifyPhoneEdit::retranslateUi()
{
    setTexts(tr("Modify Phone Number"), tr("Modify the information of the contact in your phone book."),
             tr("Modify"));
}

void ModifyPhoneEdit::showPhone(const QString& name, const QString& number, const QString& code)
{
    QComboBox* box = countryBox();
    const int row = code.isEmpty() ? 0 : box->findData(code, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(row < box->count() ? row : -1);
    // A box that stays on the same row reports no change.
    slot_CountryChanged(box->currentIndex());
    // An entry kept by the service may be longer than what the form takes
    // for new input; it is shown whole rather than cut and sent back cut.
    nameEdit()->setMaxLength(qMax<int>(MaxNameLength, name.size()));
    numberEdit()->setMaxLength(qMax<int>(MaxNumberLength, number.size()));
    nameEdit()->setText(name);
    numberEdit()->setText(number);
    present();
}

void ModifyPhoneEdit::deliver(const QString& name, const QString& code, const QString& number)
{
    emit signal_ModifyPhone(name, code, number);
}
