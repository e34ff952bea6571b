// Settings store timings: the start-up seeding of the defaults, the copy
// made for an account after its login, reads and single writes. Each figure
// is the median of the rounds, in milliseconds.
#include "client/shell/globalsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void ClearStore()
{
    QSettings store(QStringLiteral("OXU"), QStringLiteral("GlobalSettings"));
    store.clear();
    store.sync();
}

// Runs `prepare` untimed, then `body` timed, `rounds` times.
double Time(int rounds, const std::function<void()>& prepare, const std::function<void()>& body)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        body();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return Median(ms);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 2;
    // Before anything touches QSettings: it fixes its folder on first use.
    setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    const double seedDefaults = Time(rounds, ClearStore, [] { InitGlobalSettingsDefaults(); });
    const double seedAgain = Time(rounds, [] {}, [] { InitGlobalSettingsDefaults(); });
    const double seedAccount = Time(
        rounds, [] { ClearStore(); InitGlobalSettingsDefaults(); },
        [] {
            GlobalSettings settings;
            settings.SetValue(QStringLiteral("10001"), QStringLiteral("10001"));
            settings.SeedAccountSettings(QStringLiteral("10001"));
        });
    GlobalSettings settings;
    const double reads = Time(rounds, [] {}, [&settings] {
        for (int i = 0; i < 1000; ++i)
            settings.GetAccountValue(QStringLiteral("10001"), QStringLiteral("Language"));
    });
    const double writes = Time(rounds, [] {}, [&settings] {
        for (int i = 0; i < 100; ++i)
            settings.SetValue(QStringLiteral("MicVol"), i);
    });

    std::printf("seed defaults into an empty store: %8.2f ms\n", seedDefaults);
    std::printf("seed defaults again (no change):   %8.2f ms\n", seedAgain);
    std::printf("seed an account after its login:   %8.2f ms\n", seedAccount);
    std::printf("1000 per-account reads:            %8.2f ms\n", reads);
    std::printf("100 single writes:                 %8.2f ms\n", writes);
    return 0;
}
