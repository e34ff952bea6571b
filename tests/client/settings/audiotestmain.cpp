// The Audio page's tests run over the real sound manager and audio kit from
// the build's program folder, with the kit's file backend and a device file
// of two microphones and three speakers written here. With --null-audio the
// kit has no devices (as without a sound server) and only the NoSoundDevice
// tests run; with --speaker-only-audio it has one speaker and no microphone
// (a sound server with only a null sink) and only the OnlyASpeaker tests run;
// without either both are left out.
#include "client/shell/application.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    QTemporaryDir devices;
    const char* programDir = std::getenv("OXU_TEST_PROGRAM_DIR");
    if (!config.isValid() || !devices.isValid() || !programDir) {
        std::fprintf(stderr, "no temporary folder, or OXU_TEST_PROGRAM_DIR is not set\n");
        return 2;
    }
    const QString file = devices.filePath(QStringLiteral("devices.ini"));
    QFile ini(file);
    if (!ini.open(QIODevice::WriteOnly))
        return 2;
    ini.write("[capture]\nname=Line In (Volnex-580)\nsource=silence.wav\n"
              "[capture]\nname=USB Headset Mic\nsource=silence.wav\n"
              "[playback]\nname=Speakers\nsink=out0.wav\n"
              "[playback]\nname=USB Headset\nsink=out1.wav\n"
              "[playback]\nname=HDMI Monitor\nsink=out2.wav\n");
    ini.close();
    const QString speakerOnly = devices.filePath(QStringLiteral("speaker-only.ini"));
    QFile sinkIni(speakerOnly);
    if (!sinkIni.open(QIODevice::WriteOnly))
        return 2;
    sinkIni.write("[playback]\nname=Null Output\nsink=null.wav\n");
    sinkIni.close();
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", programDir);
    std::vector<char*> args;
    bool nullAudio = false;
    bool speakerOnlyAudio = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--null-audio") == 0)
            nullAudio = true;
        else if (std::strcmp(argv[i], "--speaker-only-audio") == 0)
            speakerOnlyAudio = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    if (nullAudio) {
        qputenv("OXU_AUDIO_BACKEND", "null");
    } else {
        qputenv("OXU_AUDIO_BACKEND", "file");
        qputenv("OXU_AUDIO_DEVICES", (speakerOnlyAudio ? speakerOnly : file).toLocal8Bit());
    }
    QApplication app(count, args.data());
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    ::testing::InitGoogleTest(&count, args.data());
    const std::string filter = GTEST_FLAG_GET(filter);
    if (nullAudio && filter == "*")
        GTEST_FLAG_SET(filter, "*NoSoundDevice*");
    else if (speakerOnlyAudio && filter == "*")
        GTEST_FLAG_SET(filter, "*OnlyASpeaker*");
    else if (filter == "*")
        GTEST_FLAG_SET(filter, "-*NoSoundDevice*:*OnlyASpeaker*");
    return RUN_ALL_TESTS();
}
