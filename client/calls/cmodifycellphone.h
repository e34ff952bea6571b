// The dialog for a cellphone number with its country code.
#pragma once

#include "client/calls/modifyphonedialog.h"

class CModifyCellPhone : public ModifyPhoneDialog
{
    Q_OBJECT
public:
    explicit CModifyCellPhone(QWidget* parent = nullptr);
    void retranslateUi() override;
};
