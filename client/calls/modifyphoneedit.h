// The phone book's dialog for changing the selected entry: filled with the
// entry's values; the entry itself does not count as its own duplicate.
#pragma once

#include "client/calls/phoneentrydialog.h"

class ModifyPhoneEdit : public PhoneEntryDialog
{
    Q_OBJECT
public:
    explicit ModifyPhoneEdit(QWidget* parent = nullptr);

    // Selects the country of `code` (the first row for an empty code, none
    // for an unknown one), fills name and number and shows the dialog.
    void showPhone(const QString& name, const QString& number, const QString& code);
    void retranslateUi() override;

signals:
    void signal_ModifyPhone(QString name, QString code, QString number);

protected:
    void deliver(const QString& name, const QString& code, const QString& number) override;
};
