// The dialog for a fixed-line number with its country code.
#pragma once

#include "client/calls/modifyphonedialog.h"

class CModifyFixedphone : public ModifyPhoneDialog
{
    Q_OBJECT
public:
    explicit CModifyFixedphone(QWidget* parent = nullptr);
    void retranslateUi() override;
};
