#include "client/calls/audiomodulemgr.h"

AudioModuleMgr::AudioModuleMgr(QWidget* parent)
    : QWidget(parent)
{
}

void AudioModuleMgr::OnRecordedData(const void* data, int length)
{
    if (data && length > 0)
        ++m_packets;
}

void AudioModuleMgr::Reserved(int, int) {}
