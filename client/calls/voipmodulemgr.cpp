#include "voipmodulemgr.h"

VoIPModuleMgr::VoIPModuleMgr(QWidget* parent)
    : QWidget(parent)
{
}
