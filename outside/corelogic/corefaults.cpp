/*
 * Turns the words of one environment variable into fault switches. Load first puts every switch
 * back to its default, so words from an earlier call do not linger.
 */
#include "outside/corelogic/corefaults.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

void CoreFaults::Load()
{
    *this = CoreFaults();
    const char* text = std::getenv("OXU_CORE_FAULTS");
    if (!text)
        return;
    const QStringList words = QString::fromLocal8Bit(text).split(u',', Qt::SkipEmptyParts);
    auto has = [&words](const char* word) { return words.contains(QLatin1String(word)); };
    refuseChannel = has("channel");
    failNat = has("nat");
    failKeepAlive = has("keepalive");
    // The minus sign comes from the number: -10 makes "drop-10". If several are given, the last in
    // this list wins.
    for (int code : { -10, -15, -20 })
        if (has(qPrintable(QStringLiteral("drop%1").arg(code))))
            dropUnitCode = code;
    refuseConference = has("conference");
    failEntity = has("entity");
    delayPeer = has("p2p-delay");
    repeatPeer = has("p2p-repeat");
    reorderPeer = has("p2p-reorder");
    loseArrival = has("lose-arrival");
    loseJoinAnswer = has("lose-join-answer");
    // The number follows the prefix: "voice-loss-80" is clamped to 50, and text that is no number
    // counts as 0.
    for (const QString& word : words) {
        if (word.startsWith(QLatin1String("voice-loss-")))
            voiceLossPercent = std::clamp(word.mid(11).toInt(), 0, 50);
        if (word.startsWith(QLatin1String("hold-offline-")))
            holdOfflineAsk = std::max(word.mid(13).toInt(), 0);
    }
}
