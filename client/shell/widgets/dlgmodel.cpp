/*
 * Sets up the base window with style 5 and adds nothing else.
 */
#include "client/shell/widgets/dlgmodel.h"

DlgModel::DlgModel(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(5);
}
