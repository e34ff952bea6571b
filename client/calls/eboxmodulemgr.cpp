#include "eboxmodulemgr.h"

EBoxModuleMgr::EBoxModuleMgr(QWidget* parent)
    : QWidget(parent)
{
}
