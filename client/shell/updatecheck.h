// The client's own update check: fetches the update server's recipe over
// HTTP into "server_recipe.xml" in the program folder, compares it with the
// installed release's "update/client_recipe.xml", and restarts the updater
// program (a running one is told to quit first). The outcome is reported by
// signals; the owner (the main window) shows the window, the balloons and
// the update question. GUI thread only.
//
// The owner's part, per outcome:
//   signal_CheckFailed()          show the window, then the "update failed" balloon
//   signal_NotARecipe()           the "update failed" balloon (another outcome follows)
//   signal_UpdateFound(list)      the update question; OK ends the event loop
//   signal_UpToDate(remindLatest) the "latest version" balloon when remindLatest,
//                                 then show the window; also the outcome of a
//                                 check that cannot run (no "settings.ini", no
//                                 "webhost", the recipe file cannot be written)
//   signal_CannotCheck(why)       a check asked for from the menu cannot run:
//                                 why, in the user's language (signal_UpToDate
//                                 follows)
// After signal_CheckFailed or signal_NotARecipe, FailureReason() says what
// went wrong (the transfer's error, the HTTP status, not a recipe).
//
// The update recipe format, shared with the updater: root "Recipe", child
// elements "File" with the attributes "Name", "Version", "RelativePath".
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class BoundedXmlReader;
class QSaveFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

struct RecipeEntry
{
    QString Name;
    QString Version;
    QString RelativePath;

    bool operator==(const RecipeEntry&) const = default;
};

// Entries by Name; a later entry with the same Name replaces the earlier.
using RecipeTable = QMap<QString, RecipeEntry>;

// Reads a recipe file; empty when the file is missing, unreadable, not
// well-formed XML or has another root element than "Recipe". It came from
// the update server: a file past UpdateCheck::kMaxRecipeBytes or past the
// bounds of BoundedXmlReader is refused, with a line in the debug log; so is
// one that is not well-formed. `refused` (when given) gets why, or an empty
// text.
RecipeTable ReadRecipeFile(const QString& path, QString* refused = nullptr);
// With the reader on the root's start element: reads up to the root's end,
// adding every "File" child of the root to the table (other children and
// everything deeper skipped).
void ReadRecipeEntries(BoundedXmlReader& reader, RecipeTable& table);

class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kServerRecipe = "server_recipe.xml";
    static constexpr const char* kClientRecipe = "update/client_recipe.xml";
    static constexpr const char* kUpdaterTitle = "OxuUpdate";
    static constexpr const char* kUpdaterProgram = "OxuUpdate";
    static constexpr int kDefaultPort = 80;
    // A recipe lists file names and versions; anything larger is not one,
    // and it must not fill the disk.
    static constexpr qint64 kMaxRecipeBytes = 4 * 1024 * 1024;
    // A server that never answers still ends the check, soon enough that
    // the window waiting for it is not missed.
    static constexpr int kDefaultTransferTimeoutMs = 10000;
    // The whole check, from the request to the recipe's last byte, however
    // the server sends it: a recipe is a few kilobytes.
    static constexpr int kDefaultDeadlineMs = 10000;
    // How long a running updater gets to go away before the new one starts.
    static constexpr int kUpdaterQuitWaitMs = 3000;

    explicit UpdateCheck(QObject* parent = nullptr);
    ~UpdateCheck() override;

    // The program folder (platform::ProgramDir() by default).
    void SetProgramDir(const QString& dir) { m_programDir = dir; }
    QString ProgramDir() const { return m_programDir; }
    // For tests: the HTTP port (80) and the transfer time-out.
    void SetPort(int port) { m_port = port; }
    void SetTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void SetDeadline(int ms) { m_deadlineMs = ms; }
    // Whether a check restarts the updater (on by default).
    void SetUpdaterEnabled(bool enabled) { m_updaterEnabled = enabled; }

    // True while a download runs.
    bool IsRunning() const { return !m_reply.isNull(); }
    bool Remind() const { return m_remind; }
    // Why the last check failed; empty after one that did not.
    QString FailureReason() const { return m_failureReason; }

    // The entries of the server table that the client table does not hold
    // with the same Name, Version and RelativePath, in the server table's
    // order.
    static QList<RecipeEntry> CompareRecipes(const RecipeTable& client, const RecipeTable& server);

public slots:
    // Starts a check: the recipe download, then the updater's restart. A
    // check that still runs is dropped: its answer is never read.
    void slot_CheckUpdate();
    // The same, and from now on an up-to-date result is reported as such.
    void slot_CheckUpdateWithRemind();

signals:
    void signal_CheckFailed();
    void signal_NotARecipe();
    void signal_UpdateFound(const QList<RecipeEntry>& files);
    void signal_UpToDate(bool remindLatest);
    void signal_CannotCheck(const QString& why);

private slots:
    void slot_ReadyRead();
    void slot_Finished();
    void slot_Deadline();

private:
    void StartRecipeDownload();
    void DropRunningDownload();
    void RestartUpdater();
    void StartUpdater();
    void CompareDownloaded();
    void EndWithoutCheck(const QString& why);
    QString ServerRecipePath() const;

    QString m_programDir;
    int m_port = kDefaultPort;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    int m_deadlineMs = kDefaultDeadlineMs;
    QTimer* m_deadline = nullptr;
    bool m_deadlinePassed = false;
    bool m_updaterEnabled = true;
    bool m_remind = false;
    QString m_failureReason;
    QString m_cannotCheck;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QSaveFile* m_recipeFile = nullptr;
    QTimer* m_endNow = nullptr;
    QTimer* m_updaterWait = nullptr;
    int m_updaterWaitSteps = 0;
};
