#include "client/calls/voipmodulemgr.h"

VoIPModuleMgr::VoIPModuleMgr(QWidget* parent)
    : QWidget(parent)
{
}
