// The process-wide state the client sets up before its main window exists:
// the application font from "settings.ini", the plug-in folder and the
// translations, all beside the program.
#pragma once

#include <QFont>
#include <QString>

class ClientStartup
{
public:
    // The face used when there is no "settings.ini".
    static constexpr const char* kFallbackFamily = "微软雅黑";
    static constexpr int kFallbackPointSize = 9;

    // The font from "settings.ini" group "Font" key "ClearText" of the
    // folder; the toolkit's default font when the key is missing, empty or
    // unreadable; the fallback face when the file is missing.
    static QFont ApplicationFont(const QString& programDir);

    // Sets the application font, adds "<dir>/plugins" to the library path
    // and loads the translations of "<dir>/lang". Needs the application
    // object.
    static void Prepare(const QString& programDir);
};
