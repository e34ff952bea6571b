#include "commonmenu.h"

CommonMenu::CommonMenu(QWidget* parent)
    : QMenu(parent)
{
}
