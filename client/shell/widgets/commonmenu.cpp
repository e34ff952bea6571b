/*
 * Passes its parent to QMenu and adds no behaviour.
 */
#include "client/shell/widgets/commonmenu.h"

CommonMenu::CommonMenu(QWidget* parent)
    : QMenu(parent)
{
}
