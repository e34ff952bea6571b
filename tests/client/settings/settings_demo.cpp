// Shows the settings window on a real display, on its General and Network
// pages, in Chinese and in English, signed out and signed in, and saves a
// picture of each into the folder given as the argument:
//   xvfb-run -a -s "-screen 0 1280x1024x24" <build>/tests/settings_demo /tmp/out
#include "client/settings/settingswnd.h"
#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_demo OUTPUT_DIR\n");
        return 2;
    }
    QTemporaryDir config;
    QTemporaryDir program;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", program.path().toLocal8Bit());
    QApplication app(argc, argv);
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    InitGlobalSettingsDefaults();

    const struct
    {
        const char* language;
        int state;
        int page;
        const char* name;
    } shots[] = {
        {"oxu_ZH", 0, SettingsWnd::General, "zh-general-signed-out"},
        {"oxu_ZH", 0, SettingsWnd::Network, "zh-network-signed-out"},
        {"oxu_ZH", 2, SettingsWnd::General, "zh-general-signed-in"},
        {"oxu_EN", 0, SettingsWnd::General, "en-general-signed-out"},
        {"oxu_EN", 2, SettingsWnd::Network, "en-network-signed-in"},
        {"oxu_TR", 2, SettingsWnd::General, "tr-general-signed-in"},
    };
    int failed = 0;
    for (const auto& shot : shots) {
        const QString language = QString::fromLatin1(shot.language);
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("Language"), language);
        Application::setLanguage(language);
        Pentagon::GetSharedState()->SetValue(shot.state);
        SettingsWnd window;
        window.showPage(shot.page);
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        const QString file = out.filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failed;
        }
        window.close();
    }
    return failed;
}
