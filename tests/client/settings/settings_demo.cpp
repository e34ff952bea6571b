// Shows the settings window on a real display, on each of its pages, in
// Chinese and in English, signed out and signed in, and the portal-links
// panel, and saves a picture of each into the folder given as the argument
// (the Audio page lists the audio kit's file devices):
//   xvfb-run -a -s "-screen 0 1280x1024x24" <build>/tests/settings_demo /tmp/out
#include "client/settings/settingswnd.h"
#include "client/settings/weblinkmgr.h"
#include "platform/wintext.h"
#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    // The sound manager and the audio kit come from the build's program
    // folder, with two file devices of each kind.
    qputenv("OXU_PROGRAM_DIR", OXU_DEMO_PROGRAM_DIR);
    QFile devices(config.filePath(QStringLiteral("devices.ini")));
    if (devices.open(QIODevice::WriteOnly)) {
        devices.write("[capture]\nname=Line In (Volnex-580)\nsource=a.wav\n[capture]\nname=USB Headset Mic\nsource=b.wav\n"
                      "[playback]\nname=Speakers\nsink=c.wav\n[playback]\nname=USB Headset\nsink=d.wav\n");
        devices.close();
    }
    qputenv("OXU_AUDIO_BACKEND", "file");
    qputenv("OXU_AUDIO_DEVICES", devices.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    InitGlobalSettingsDefaults();
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("alice"));
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice"), QStringLiteral("alice"));
    Pentagon::GetGlobalSettings()->SeedAccountSettings(QStringLiteral("alice"));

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
        {"oxu_ZH", 2, SettingsWnd::Audio, "zh-audio"},
        {"oxu_ZH", 2, SettingsWnd::VoIP, "zh-voip"},
        {"oxu_ZH", 2, SettingsWnd::Hotkeys, "zh-hotkeys"},
        {"oxu_ZH", 2, SettingsWnd::EBox, "zh-ebox"},
        {"oxu_EN", 2, SettingsWnd::Audio, "en-audio"},
        {"oxu_EN", 2, SettingsWnd::VoIP, "en-voip"},
        {"oxu_EN", 2, SettingsWnd::Hotkeys, "en-hotkeys"},
        {"oxu_EN", 2, SettingsWnd::EBox, "en-ebox"},
    };
    int failed = 0;
    for (const auto& shot : shots) {
        const QString language = QString::fromLatin1(shot.language);
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("Language"), language);
        Application::setLanguage(language);
        Pentagon::GetSharedState()->SetValue(shot.state);
        // Signing out empties the friends: signed in, the E-Box page lists three.
        for (int i = 0; i < 3 && shot.state == 2; ++i) {
            StructFriendInfo info;
            platform::ToWide(QStringLiteral("friend%1").arg(i + 1), info.szLoginID, LOGIN_ID_LEN);
            platform::ToWide(QStringLiteral("Friend %1").arg(i + 1), info.szNickName, NICKNAME_LEN);
            info.nPictureIndex = i + 1;
            info.globalID.nUnitID = 100 + i;
            Pentagon::GetCurrentUser()->AddFriend(info);
        }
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
    for (const char* language : {"oxu_ZH", "oxu_EN"}) {
        Application::setLanguage(QString::fromLatin1(language));
        WebLinkMgr panel;
        panel.resize(250, 470);
        panel.show();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        const QString file = out.filePath(QStringLiteral("panel-%1.png").arg(QLatin1String(language)));
        if (!panel.grab().save(file))
            ++failed;
    }
    return failed;
}
