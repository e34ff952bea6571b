// The audio module manager: the sound manager's recorded voice arrives at
// its callback face. Voice is not carried yet; packets are counted.
#pragma once

#include "interfaces/isoundmgr.h"

#include <QWidget>

#include <atomic>

class AudioModuleMgr : public QWidget, public I_soundmgr_callback
{
    Q_OBJECT
public:
    explicit AudioModuleMgr(QWidget* parent = nullptr);

    // Called on the sound manager's own threads.
    void OnRecordedData(const void* data, int length) override;
    void Reserved(int a, int b) override;

    int recordedPackets() const { return m_packets.load(); }

private:
    std::atomic<int> m_packets{0};
};
