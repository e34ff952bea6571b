// The client program: one instance per user; a later start shows the running
// client's main window and ends.
#include "client/shell/application.h"
#include "client/shell/clientstartup.h"
#include "client/shell/commonlog.h"
#include "client/shell/globalsettings.h"
#include "client/shell/settingshealth.h"
#include "client/app/mainframe.h"
#include "platform/crashhandler.h"
#include "platform/programdir.h"
#include "client/shell/desktopbrowser.h"
#include "client/shell/singleinstance.h"
#include "client/shell/soundplayer.h"
#include "client/shell/terminationwatch.h"


int main(int argc, char** argv)
{
    // Before the application object: a later start opens no display.
    SingleInstance instance;
    const SingleInstance::Role role = instance.Start();
    if (role != SingleInstance::Role::First)
        return SingleInstance::ExitCode(role);

    // Debug lines go to the log folder; the terminal gets only what the user
    // must see.
    InstallCommonLogMessageHandler();

    // A crash leaves a report in the program folder and starts the reporter.
    platform::CrashHandler::Install(platform::ProgramDir());

    Application app(argc, argv);
    // Web links open through xdg-open watched by the client: a failure is
    // told, its output goes to the log.
    DesktopBrowser::Install();
    // Only this instance saves these files: copies left by a save that was
    // stopped before its rename are stale.
    ClientStartup::RemoveSaveLeftovers(QString::fromStdString(platform::ProgramDir()),
                                       GlobalSettings::FilePath());
    // A disk that refuses the settings is told, and they are written again
    // once it takes them.
    SettingsHealth::Install();
    // Every later reader finds every key.
    InitGlobalSettingsDefaults();
    ClientStartup::Prepare(QString::fromStdString(platform::ProgramDir()));

    int result = 0;
    {
        SoundPlayer sounds;
        MainFrame frame;
        frame.SetSoundPlayer(sounds.Player());
        // QApplication::quit() first asks every window to close, and the main
        // window only hides on close, which would cancel the quit. Quitting
        // (and accepting an update) ends the event loop directly.
        frame.SetQuitHandler([] { QCoreApplication::exit(0); });
        QObject::connect(&instance, &SingleInstance::signal_ShowRequested, &frame, [&frame] {
            frame.OnNativeMessage(SingleInstance::kShowMsg, SingleInstance::kShowRequest, 0);
        });
        // The updater's request before it replaces the client's files.
        QObject::connect(&instance, &SingleInstance::signal_QuitRequested, &app, [] { QCoreApplication::exit(0); });
        // Ended from outside (session end, Ctrl+C): the same way out.
        TerminationWatch termination;
        QObject::connect(&termination, &TerminationWatch::signal_TerminationRequested, &app,
                         [] { QCoreApplication::exit(0); });
        termination.Install();
        instance.Listen();
        result = app.exec();
        instance.StopListening();
        // Every way out (quit action, the updater's quit, "update now") ends
        // here: sign out and stop the loaded libraries' threads before any
        // library goes, and before the process exits.
        frame.ShutDown();
    }
    return result;
}
