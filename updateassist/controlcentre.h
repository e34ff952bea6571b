// The update assistant's whole job, run once: the updater cannot replace
// its own running program file, so the updater starts this program and
// waits; it ends the updater (asked to quit on the window bus, killed only
// after a bounded wait), puts the downloaded updater from the update folder
// over the old one in one step (the old one stays when that fails, and the
// new one keeps the execute bits), and starts the client again.
//
// It works on the program folder: the folder of its own executable (or
// OXU_PROGRAM_DIR), never whatever folder it was started in.
#pragma once

#include <QString>

class ControlCentre
{
public:
    static constexpr const char* kUpdaterTitle = "OxuUpdate";
    static constexpr const char* kUpdaterProgram = "OxuUpdate";
    static constexpr const char* kClientProgram = "Oxu";
    static constexpr int kUpdaterQuitWaitMs = 5000;
    static constexpr int kUpdaterKillWaitMs = 2000;
    // The program's exit code once its work is done, whatever the outcome.
    static constexpr int kExitCode = 1;

    explicit ControlCentre(QString programDir);

    // TerminateUpdater, ReplaceUpdater, StartClient, in that order; a failed
    // step is logged and the next one runs.
    void Run();

    bool TerminateUpdater();
    bool ReplaceUpdater();
    bool StartClient();

private:
    QString m_programDir;
};
