#include "client/calls/eboxmodulemgr.h"

EBoxModuleMgr::EBoxModuleMgr(QWidget* parent)
    : QWidget(parent)
{
}
