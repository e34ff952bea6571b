/*
 * Gives the shared phone dialog its fixed-line texts.
 */
#include "client/calls/cmodifyfixedphone.h"

CModifyFixedphone::CModifyFixedphone(QWidget* parent)
    : ModifyPhoneDialog(330, parent)
{
    // Called here because a base constructor cannot reach this override.
    retranslateUi();
}

void CModifyFixedphone::retranslateUi()
{
    setTexts(tr("Modify fixed phone number"),
             tr("Input fixed phone number of this contact. The maximum length is 18 numbers."));
}
