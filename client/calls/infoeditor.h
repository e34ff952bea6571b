// The phone book's dialog for a new entry: an empty form with "0086"
// selected; every row of the phone book counts for the duplicate check.
#pragma once

#include "client/calls/phoneentrydialog.h"

class InfoEditor : public PhoneEntryDialog
{
    Q_OBJECT
public:
    explicit InfoEditor(QWidget* parent = nullptr);

    // Empties the form, selects the default country and shows the dialog.
    void showEditor();
    void retranslateUi() override;

signals:
    void signal_AddPhone(QString name, QString code, QString number);

protected:
    void deliver(const QString& name, const QString& code, const QString& number) override;
};
