/*
 * Gives the shared phone dialog its cellphone texts.
 */
#include "client/calls/cmodifycellphone.h"

CModifyCellPhone::CModifyCellPhone(QWidget* parent)
    : ModifyPhoneDialog(350, parent)
{
    // Called here because a base constructor cannot reach this override.
    retranslateUi();
}

void CModifyCellPhone::retranslateUi()
{
    setTexts(tr("Modify cellphone number"),
             tr("Input cellphone number of this contact. The maximum length is 18 numbers."));
}
