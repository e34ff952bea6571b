#include "corefaults.h"

#include <QStringList>

#include <cstdlib>

void CoreFaults::Load()
{
    *this = CoreFaults();
    const char* text = std::getenv("OXU_CORE_FAULTS");
    if (!text)
        return;
    const QStringList words = QString::fromLocal8Bit(text).split(u',', Qt::SkipEmptyParts);
    refuseChannel = words.contains(QStringLiteral("channel"));
    failNat = words.contains(QStringLiteral("nat"));
    failKeepAlive = words.contains(QStringLiteral("keepalive"));
}
