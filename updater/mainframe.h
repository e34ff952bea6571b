// The updater's window and all of its work (the client has an unrelated
// class of the same name). It fetches the update server's recipe into the
// update folder, compares it with the installed release's recipe, downloads
// every changed file there one after another, and then installs them: the
// running client is asked to quit (killed only after a bounded wait), the
// files are moved into place, and the client, a downloaded set-up program
// or the update assistant (when the updater itself was among the files) is
// started. The window lists the files with their progress; it is reached
// from the tray icon and never shown by itself. With nothing to do (no
// settings or update server, nothing offered, a refused recipe) or once a
// failed update is out of sight (where the desktop has no tray, at once),
// the updater ends instead of waiting, invisible, to be ended from outside.
//
// Nothing outside the program folder is ever written: the recipe's names
// and folders are checked before they become paths, and a recipe that names
// anything else, or more entries than a release has, is refused whole. A
// recipe's folders are made only when its file is moved into place, and
// taken away again when that fails. A download goes to its file as it
// arrives (the network layer holds a bounded part of it). A download that
// fails (transport error, an answer other than 2xx, a stall past the
// time-out, a transfer slower than the minimum rate, the whole update not
// done by its deadline, a body past the size limit, announced or received)
// is removed and stops the update: nothing is installed, and the installed
// files stay as they were until every new one has arrived.
//
// GUI thread only; one request at a time.
#pragma once

#include "client/shell/updatecheck.h"
#include "updater/updateentry.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTimer;
class UpdateTreeWidget;

class MainFrame : public QWidget
{
    Q_OBJECT
public:
    // The quit event the window posts to itself once it has started the
    // client or the set-up program.
    static constexpr int kQuitEvent = 1699;
    static constexpr int kDefaultPort = 80;
    // No data for this long ends a request.
    static constexpr int kDefaultTransferTimeoutMs = 30000;
    static constexpr int kMaxRedirects = 5;
    // The whole update (the recipe and every file) still running this long
    // after its first request fails.
    static constexpr int kDefaultDownloadDeadlineMs = 60 * 60 * 1000;
    // A download that brings fewer bytes a second than this, on average
    // over each window of that length, fails.
    static constexpr int kDefaultMinBytesPerSecond = 1024;
    static constexpr int kDefaultRateWindowMs = 30000;
    // What the network layer is asked to hold of a download before it is
    // written, and the largest block taken from it at once.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    static constexpr qint64 kMaxRecipeBytes = UpdateCheck::kMaxRecipeBytes;
    static constexpr qint64 kMaxFileBytes = 512 * 1024 * 1024;
    // Many times the files of a release; a recipe naming more is refused.
    static constexpr int kMaxRecipeEntries = 2000;
    // How long the client gets to quit when asked, then to die when killed.
    static constexpr int kClientQuitWaitMs = 5000;
    static constexpr int kClientKillWaitMs = 2000;

    // Program names in the program folder.
    static constexpr const char* kClientProgram = "Oxu";
    static constexpr const char* kUpdaterProgram = "OxuUpdate";
    static constexpr const char* kAssistantProgram = "PemmetAssist";
    static constexpr const char* kSetupProgram = "OXU_Setup";
    static constexpr const char* kServerRecipe = "server_recipe.xml";
    static constexpr const char* kClientRecipe = "client_recipe.xml";
    static constexpr const char* kTempPrefix = "__temp_";

    struct Setup
    {
        QString programDir; // empty: the program folder
        int port = kDefaultPort;
        int transferTimeoutMs = kDefaultTransferTimeoutMs;
        int downloadDeadlineMs = kDefaultDownloadDeadlineMs;
        int minBytesPerSecond = kDefaultMinBytesPerSecond;
        int rateWindowMs = kDefaultRateWindowMs;
        qint64 maxFileBytes = kMaxFileBytes;
        // Milliseconds on a steady clock, for the overall deadline; empty:
        // the system's.
        std::function<qint64()> clock;
    };

    explicit MainFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    explicit MainFrame(const Setup& setup, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MainFrame() override;

    // Moves a finished download over the file it replaces in one step,
    // keeping (or, for a program, giving) the execute bits. False, with both
    // files as they were, when that cannot be done.
    static bool MoveIntoPlace(const QString& from, const QString& to);

    void Retranslate();
    void CentreOnScreen(int width, int height);

    int Stage() const { return m_stage; }
    const QList<UpdateEntry>& DownloadList() const { return m_downloadList; }
    UpdateTreeWidget* FileList() const { return m_fileList; }
    QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }
    QString UpdateDir() const { return m_updateDir; }
    QString ProgramDir() const { return m_programDir; }

public slots:
    void slot_HttpDone(bool error);
    void slot_HttpDataReadProgress(qint64 done, qint64 total);
    void slot_TimingUpdate();
    void slot_IconActivated(QSystemTrayIcon::ActivationReason reason);
    void slot_MessageClicked();
    void slot_RunInBackground();

protected:
    // What the install step does to the world outside the update folder;
    // tests replace them.
    virtual bool IsClientRunning();
    // The question before the running client is ended; true for OK.
    virtual bool AskToInstall();
    virtual void TerminateCertainProcess(const QString& programName);
    virtual void StartCertainProgram(const QString& applicationPath, const QStringList& arguments);
    // Each block of a download as it is taken from the network layer, just
    // before it is written: what the updater holds of a download at most.
    virtual void HoldingBeforeWrite(qint64 bytes) { Q_UNUSED(bytes); }
    // Whether the desktop has a tray to show the icon in.
    virtual bool IsSystemTrayAvailable() const;

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

private slots:
    void slot_MetaData();
    void slot_ReadyRead();
    void slot_ReplyFinished();
    void slot_RateCheck();
    void slot_Deadline();

private:
    void BuildWindow();
    void FetchServerRecipe();
    void CompareRecipes();
    void StartNextDownload();
    void Get(const QString& path);
    // Ends the running request with that fault (the first one counts).
    void Fail(const QString& fault);
    qint64 Now() const;
    qint64 SizeLimit() const;
    void RemoveTempFiles();
    void ClearUpdateFolder();
    QStringList ListUpdateFolder() const;
    void ShowWindow();
    // Ends the program when no request runs and neither the window nor the
    // tray icon shows.
    void QuitWhenIdle();

    void OnAllDownloaded();
    void TerminateClient();
    void InstallUpdate(bool noClientWindow);
    void RunSetup();
    void StartAssistant(const QString& argument);
    void StartClientAndQuit();

    int m_stage = 0;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QFile m_targetFile;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_webHost;
    QString m_webPath;
    QList<UpdateEntry> m_downloadList;
    QString m_tempPath;
    QString m_finalPath;
    QString m_currentName;
    int m_total = 0;
    int m_finished = 0;
    QString m_updateDir;
    QString m_programDir;
    int m_port = kDefaultPort;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    int m_downloadDeadlineMs = kDefaultDownloadDeadlineMs;
    int m_minBytesPerSecond = kDefaultMinBytesPerSecond;
    int m_rateWindowMs = kDefaultRateWindowMs;
    qint64 m_maxFileBytes = kMaxFileBytes;
    std::function<qint64()> m_clock;
    // When the update's first request was made (m_clock).
    qint64 m_updateStartMs = 0;
    QTimer* m_deadlineTimer = nullptr;
    QTimer* m_rateTimer = nullptr;
    // Bytes of the running request since the rate was last checked.
    qint64 m_windowBytes = 0;
    // Why the running request failed, when it did on our side.
    QString m_replyFault;

    QString m_textInformation;
    QString m_textStartDownload;
    QString m_textAllDownloaded;
    QString m_textUpdateNow;

    UpdateTreeWidget* m_fileList = nullptr;
    QPushButton* m_backgroundButton = nullptr;
    QTimer* m_timingTimer = nullptr;
};
