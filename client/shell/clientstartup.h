// The process-wide state the client sets up before its main window exists:
// the application font from "settings.ini", the plug-in folder and the
// translations, all beside the program.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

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

    // The files the client saves whole (a temporary copy, then a rename),
    // by folder: the program folder, each account folder in it, and the
    // folder of the settings file.
    static QStringList ProgramFolderFiles();
    static QStringList AccountFolderFiles();

    // Removes the temporary copies that a save stopped before its rename
    // left behind ("<file>.XXXXXX", six letters or digits, beside one of
    // the files above, only in those folders); returns how many went.
    // Nothing else is touched. Call before anything is saved.
    static int RemoveSaveLeftovers(const QString& programDir, const QString& settingsFile);
};
