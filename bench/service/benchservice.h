// What the service benchmarks share: an oxu-service process of this
// program's folder on a loopback address, seeded with numbered accounts, and
// percentiles of the measured latencies.
#pragma once

#include "tests/service/servicetestsupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchservice {

// Starts the service with `count` accounts (logins from `firstLogin`, the
// password "bench-pass"); false when it did not come up.
inline bool StartSeededService(QProcess& service, const QTemporaryDir& dir, const QString& address, int firstLogin,
    int count, const QStringList& extraArgs = {})
{
    qputenv("OXU_PROGRAM_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    QJsonArray accounts;
    for (int i = 0; i < count; ++i)
        accounts.append(QJsonObject { { "login", QString::number(firstLogin + i) }, { "password", "bench-pass" },
            { "nickname", QStringLiteral("Bench %1").arg(i) } });
    const QString seedPath = dir.filePath(QStringLiteral("seed.json"));
    QFile seed(seedPath);
    if (!seed.open(QIODevice::WriteOnly) || seed.write(QJsonDocument(QJsonObject { { "accounts", accounts } }).toJson()) < 0)
        return false;
    seed.close();
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The service ends with the benchmark, even when the benchmark crashes.
    service.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    service.start(QCoreApplication::applicationDirPath() + QStringLiteral("/oxu-service"),
        QStringList { QStringLiteral("--db"), dir.filePath(QStringLiteral("bench.db")), QStringLiteral("--listen"),
            address, QStringLiteral("--seed"), seedPath }
            + extraArgs);
    if (!service.waitForStarted() || !servicetest::PumpUntil([&] {
            service.waitForReadyRead(50);
            return service.readAllStandardOutput().contains("listening") || service.state() != QProcess::Running;
        }, 120000) || service.state() != QProcess::Running) {
        std::fprintf(stderr, "the service did not start\n");
        return false;
    }
    return true;
}

// Runs the event loop until `done` holds, sleeping until an event comes
// rather than polling, so a wait adds no latency of its own; false after `ms`.
inline bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    // Ends the last wait at the deadline even when nothing else happens.
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace benchservice
