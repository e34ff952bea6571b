/*
 * Fetches a recipe of files over HTTP, downloads the entries that differ from the installed
 * recipe, one at a time, and moves them into the program folder. FetchServerRecipe starts in stage
 * 0; CompareRecipes switches m_stage to 1, and slot_HttpDone then leads from file to file until
 * OnAllDownloaded installs them. m_reply and m_targetFile are shared by all transfers, so one must
 * end before the next begins. Fail records a fault and aborts; slot_ReplyFinished turns it into
 * the result. Paths that end without work call QuitWhenIdle.
 */
#include "updater/mainframe.h"

#include "client/shell/commonlog.h"
#include "client/shell/singleinstance.h"
#include "client/shell/updatecheck.h"
#include "platform/filereplace.h"
#include "platform/processend.h"
#include "platform/programdir.h"
#include "platform/windowbus.h"
#include "updater/updatepaths.h"
#include "updater/updatetreewidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kLogLevel = 1000;
constexpr int kWidth = 650;
constexpr int kHeight = 500;

void Log(const QString& line)
{
    const QString text = QStringLiteral("PEMMET --- ") + line;
    // utf16() points into text, so the local string has to outlive the call.
    WriteCommonLog(nullptr, kLogLevel, u"%s", reinterpret_cast<LPCTSTR>(text.utf16()));
}

// Gives 0 while no response header has arrived, or when the connection failed before one came;
// IsSuccess takes that as no success.
int HttpStatus(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsSuccess(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

MainFrame::MainFrame(QWidget* parent, Qt::WindowFlags flags)
    : MainFrame(Setup(), parent, flags)
{
}

// An empty programDir in the setup stands for the folder platform::ProgramDir() reports. The
// constructor itself starts the first fetch, so the object is at work as soon as it exists.
MainFrame::MainFrame(const Setup& setup, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_programDir(setup.programDir.isEmpty() ? QString::fromStdString(platform::ProgramDir()) : setup.programDir)
    , m_port(setup.port)
    , m_transferTimeoutMs(setup.transferTimeoutMs)
    , m_downloadDeadlineMs(setup.downloadDeadlineMs)
    , m_minBytesPerSecond(setup.minBytesPerSecond)
    , m_rateWindowMs(setup.rateWindowMs)
    , m_maxFileBytes(setup.maxFileBytes)
    , m_clock(setup.clock)
{
    // Ends in a slash, because file names are appended to it directly throughout.
    m_updateDir = m_programDir + QStringLiteral("/update/");
    m_network = new QNetworkAccessManager(this);
    m_deadlineTimer = new QTimer(this);
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, &MainFrame::slot_Deadline);
    m_rateTimer = new QTimer(this);
    connect(m_rateTimer, &QTimer::timeout, this, &MainFrame::slot_RateCheck);
    m_timingTimer = new QTimer(this);
    connect(m_timingTimer, &QTimer::timeout, this, &MainFrame::slot_TimingUpdate);
    BuildWindow();
    Retranslate();
    // Has to come last: it uses the network manager and the timers, and its early exits call
    // QuitWhenIdle, which reads the tray icon made in BuildWindow.
    FetchServerRecipe();
}

MainFrame::~MainFrame()
{
    if (QNetworkReply* reply = m_reply.data()) {
        // abort() emits finished at once, which would run slot_ReplyFinished on an object being
        // destroyed, so the reply is disconnected first.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        delete reply;
    }
}

// ---------------------------------------------------------------- window

void MainFrame::BuildWindow()
{
    m_fileList = new UpdateTreeWidget(this);
    m_backgroundButton = new QPushButton(this);
    connect(m_backgroundButton, &QPushButton::clicked, this, &MainFrame::slot_RunInBackground);

    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/MainFrame/Resources/update.png")), this);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainFrame::slot_IconActivated);
    connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &MainFrame::slot_MessageClicked);

    auto* layout = new QVBoxLayout;
    layout->addWidget(m_fileList);
    auto* buttons = new QHBoxLayout;
    // The stretching spacer pushes the button to the right edge.
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_backgroundButton);
    layout->addLayout(buttons);
    setLayout(layout);

    resize(kWidth, kHeight);
    CentreOnScreen(kWidth, kHeight);
}

// For the 650 by 500 window in an available area of 1920 by 1080 this gives (635, 290). Without a
// screen the window stays where it is.
void MainFrame::CentreOnScreen(int width, int height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    move(available.width() / 2 - width / 2, available.height() / 2 - height / 2);
}

// Runs once from the constructor and again at each language change. The texts kept in members are
// used later, by the tray message and the question before the install, which so appear in the
// language set last.
void MainFrame::Retranslate()
{
    QFont font(QStringLiteral("微软雅黑"), 8);
    m_textInformation = tr("Information");
    m_textStartDownload = tr("Start downloading update packages, click to view download progress.");
    m_textAllDownloaded = tr("All update packages have downloaded OK.");
    m_textUpdateNow = tr("Click OK to update now, OXU will start automatically after update.");
    m_backgroundButton->setFont(font);
    m_backgroundButton->setText(QStringLiteral("    %1    ").arg(tr("Run in background")));
    setWindowTitle(tr("Oxu Update Manager"));
    m_fileList->header()->setFont(font);
    m_fileList->setFont(font);
}

void MainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void MainFrame::ShowWindow()
{
    show();
    // show() alone does not bring forward a window that is already visible behind others.
    raise();
    activateWindow();
}

void MainFrame::slot_IconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        ShowWindow();
}

void MainFrame::slot_MessageClicked()
{
    ShowWindow();
}

// Hides the window and the icon but leaves a running transfer alone. If none is running,
// QuitWhenIdle ends the program right away.
void MainFrame::slot_RunInBackground()
{
    hide();
    m_trayIcon->hide();
    QuitWhenIdle();
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // The downloads go on without a window.
    hide();
    m_trayIcon->hide();
    // An accepted close would let Qt go on closing the window; hiding it has already done what is
    // wanted.
    event->ignore();
    QuitWhenIdle();
}

void MainFrame::QuitWhenIdle()
{
    // Nothing running and nothing shown: nobody could reach this updater
    // any more, and its work is over until the client starts the next one.
    // Without a tray its icon shows nothing, whatever it says of itself.
    if (m_reply || isVisible() || (m_trayIcon->isVisible() && IsSystemTrayAvailable()))
        return;
    Log(QStringLiteral("nothing to do; the updater ends"));
    // Posted instead of exiting here: QuitWhenIdle can run inside the constructor, before
    // app.exec() has started, when exit() would have no effect. The event waits until the loop
    // runs.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kQuitEvent)));
}

bool MainFrame::IsSystemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainFrame::customEvent(QEvent* event)
{
    // exit(), not quit(): quit() asks the windows to close first, and this
    // one never closes.
    if (int(event->type()) == kQuitEvent)
        QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- downloads

void MainFrame::slot_TimingUpdate()
{
    FetchServerRecipe();
}

// Returns a finished list of names, so callers can remove or move files while they go through it.
QStringList MainFrame::ListUpdateFolder() const
{
    // Every file, with or without a dot in its name (programs have none);
    // System also lists links that point nowhere.
    return QDir(m_updateDir).entryList(QDir::Files | QDir::System | QDir::Hidden,
                                       QDir::Name | QDir::IgnoreCase);
}

// The prefix is looked for anywhere in the name and without regard to case, not just at its start.
void MainFrame::RemoveTempFiles()
{
    for (const QString& name : ListUpdateFolder()) {
        if (name.contains(QLatin1String(kTempPrefix), Qt::CaseInsensitive))
            QFile::remove(m_updateDir + name);
    }
}

// Keeps the installed recipe, which CompareRecipes needs. Everything else goes, so files left from
// an earlier run are never installed with this one.
void MainFrame::ClearUpdateFolder()
{
    for (const QString& name : ListUpdateFolder()) {
        if (name != QLatin1String(kClientRecipe))
            QFile::remove(m_updateDir + name);
    }
}

void MainFrame::FetchServerRecipe()
{
    // The trailing slash has to go for this test, since a path ending in one is resolved through
    // the link. The test stands before the two clean-ups because they would otherwise delete files
    // in the folder the link points to.
    if (QFileInfo(m_updateDir.chopped(1)).isSymLink()) {
        Log(QStringLiteral("the update folder %1 is a link; nothing is updated").arg(m_updateDir));
        QuitWhenIdle();
        return;
    }
    RemoveTempFiles();
    ClearUpdateFolder();
    // Stage 0 is the recipe and stage 1 the files; SizeLimit and slot_HttpDone choose by it.
    m_stage = 0;

    // Installed by a package manager: the files are not ours to replace.
    if (!QFileInfo(m_programDir).isWritable()) {
        Log(QStringLiteral("the program folder %1 cannot be written; nothing is updated").arg(m_programDir));
        QuitWhenIdle();
        return;
    }

    m_targetFile.setFileName(m_updateDir + QLatin1String(kServerRecipe));
    // Opening makes the file but not its folder, so without an update folder the update ends here.
    if (!m_targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QuitWhenIdle();
        return;
    }

    const QString settingsPath = m_programDir + QStringLiteral("/settings.ini");
    // QSettings takes a missing file for an empty one, which would lead to a request without a
    // host.
    if (!QFileInfo::exists(settingsPath)) {
        QuitWhenIdle();
        return;
    }
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("UpdateServer"));
    m_webHost = settings.value(QStringLiteral("webhost"), QString()).toString();
    m_webPath = settings.value(QStringLiteral("webpath"), QString()).toString();
    settings.endGroup();

    // An empty name makes slot_ReplyFinished log a failure under the recipe's name.
    m_currentName.clear();
    // The time limit of the whole update counts from here, for the recipe and all files together.
    m_updateStartMs = Now();
    Get(m_webPath + QLatin1String(kServerRecipe));
}

// Starts the one transfer that may run at a time; m_targetFile must already be open for the data.
// Callers join webpath and the file name without a separator, so webpath has to end in a slash:
// "pub/" and "a.bin" give the path "/pub/a.bin".
void MainFrame::Get(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_webHost, QUrl::StrictMode);
    url.setPort(m_port);
    // A URL with a host is invalid when its path lacks the leading slash.
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);

    QNetworkRequest request(url);
    // Allows redirects from http to https but not from https back to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // Bounds the time without any data, not the whole transfer. When it runs out, Qt cancels the
    // reply, and slot_ReplyFinished reports it as "no data".
    request.setTransferTimeout(m_transferTimeoutMs);
    // A fault left from the last transfer would make Fail ignore a new one and slot_ReadyRead drop
    // all data.
    m_replyFault.clear();
    QNetworkReply* reply = m_network->get(request);
    // The rest waits in the socket until what is held has been written.
    reply->setReadBufferSize(kReadBufferBytes);
    m_reply = reply;
    m_windowBytes = 0;
    // What is left of the whole update's time, not a new term for each file;
    // past it, the request fails at once.
    const qint64 left = m_updateStartMs + m_downloadDeadlineMs - Now();
    // With a limit of 600000 ms and 590000 used, 10000 are left. An overspent limit is raised to
    // 0, which fires at the next turn of the event loop; the upper bound holds even if the clock
    // gave an earlier time than at the start.
    m_deadlineTimer->start(int(std::clamp<qint64>(left, 0, m_downloadDeadlineMs)));
    m_rateTimer->start(m_rateWindowMs);
    connect(reply, &QNetworkReply::metaDataChanged, this, &MainFrame::slot_MetaData);
    connect(reply, &QNetworkReply::readyRead, this, &MainFrame::slot_ReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &MainFrame::slot_HttpDataReadProgress);
    connect(reply, &QNetworkReply::finished, this, &MainFrame::slot_ReplyFinished);
}

qint64 MainFrame::SizeLimit() const
{
    return m_stage == 0 ? kMaxRecipeBytes : m_maxFileBytes;
}

// Keeps the first fault only; later calls for the same reply do nothing. It does not finish the
// transfer itself: the queued abort makes the reply emit finished, and slot_ReplyFinished takes
// the fault from m_replyFault. Data that arrives in between is read and dropped.
void MainFrame::Fail(const QString& fault)
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || !m_replyFault.isEmpty())
        return;
    m_replyFault = fault;
    m_deadlineTimer->stop();
    m_rateTimer->stop();
    // Not from inside the reply's own signal.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void MainFrame::slot_MetaData()
{
    QNetworkReply* reply = m_reply.data();
    // The sender is compared because a signal of an earlier reply must not be judged by the
    // current one's limits. Headers of an error page say nothing about the file's size.
    if (!reply || sender() != reply || !IsSuccess(HttpStatus(reply)))
        return;
    // A body announced past the limit is not fetched at all.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A server may leave the length out; then only the count in slot_ReadyRead enforces the limit.
    if (length.isValid() && length.toLongLong() > SizeLimit())
        Fail(QStringLiteral("%1 bytes announced, more than %2").arg(length.toLongLong()).arg(SizeLimit()));
}

// Each window is judged by itself, so a fast start does not make up for a later stall. At 1000
// bytes a second and a window of 30000 ms, fewer than 30000 bytes in one window is a fault.
void MainFrame::slot_RateCheck()
{
    if (!m_reply)
        return;
    // Widened before multiplying, as the product of two ints could overflow.
    const qint64 needed = qint64(m_minBytesPerSecond) * m_rateWindowMs / 1000;
    if (m_windowBytes < needed)
        Fail(QStringLiteral("%1 bytes in %2 ms, slower than %3 bytes a second")
                 .arg(m_windowBytes).arg(m_rateWindowMs).arg(m_minBytesPerSecond));
    m_windowBytes = 0;
}

void MainFrame::slot_Deadline()
{
    Fail(QStringLiteral("the update was not done within %1 ms").arg(m_downloadDeadlineMs));
}

// Milliseconds of a steady clock, which a change of the system's date does not move; only
// differences between two values mean anything. A clock given in the setup takes its place.
qint64 MainFrame::Now() const
{
    if (m_clock)
        return m_clock();
    return QDeadlineTimer::current().deadline();
}

// Runs on each readyRead and once more from slot_ReplyFinished, to take what is left in the
// buffer.
void MainFrame::slot_ReadyRead()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || !reply->isOpen())
        return;
    // Block by block: the network layer may have taken in more than its read
    // buffer by now, but no more than one block is held here at a time.
    while (reply->bytesAvailable() > 0) {
        const QByteArray data = reply->read(kReadBufferBytes);
        if (data.isEmpty())
            break;
        HoldingBeforeWrite(data.size());
        // After a fault the loop keeps reading, so that the buffer empties, but nothing more is
        // counted or written.
        if (!m_replyFault.isEmpty())
            continue;
        m_windowBytes += data.size();
        // An error page is not the file (the reply ends with its status as
        // the fault); a redirect's body is not read.
        if (!IsSuccess(HttpStatus(reply)))
            continue;
        const qint64 limit = SizeLimit();
        // Checked before the block is written, so the file never grows past the limit: with a
        // limit of 100 and 96 bytes held, a block of 4 still fits and one of 5 is a fault.
        if (m_targetFile.size() + data.size() > limit)
            Fail(QStringLiteral("more than %1 bytes").arg(limit));
        else if (m_targetFile.write(data) != data.size())
            Fail(QStringLiteral("cannot write %1: %2").arg(m_targetFile.fileName(), m_targetFile.errorString()));
    }
}

void MainFrame::slot_ReplyFinished()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    // Data that came with the end of the reply has to be in the file before the result is judged;
    // this call may still set m_replyFault.
    slot_ReadyRead();
    m_deadlineTimer->stop();
    m_rateTimer->stop();
    // The order matters: an abort by Fail also ends in OperationCanceledError, so the recorded
    // fault has to be looked at first or it would be reported as a timeout.
    QString fault = m_replyFault;
    if (fault.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
        fault = QStringLiteral("no data for %1 ms").arg(m_transferTimeoutMs);
    if (fault.isEmpty() && reply->error() != QNetworkReply::NoError)
        fault = reply->errorString();
    if (fault.isEmpty() && !IsSuccess(HttpStatus(reply)))
        fault = QStringLiteral("HTTP status %1").arg(HttpStatus(reply));
    // write() may only have filled QFile's buffer; a full disk can show up as late as this.
    if (fault.isEmpty() && m_targetFile.isOpen() && !m_targetFile.flush())
        fault = m_targetFile.errorString();
    // Cleared before slot_HttpDone, which may start the next transfer and set m_reply anew, or
    // call QuitWhenIdle, which does nothing while a reply is set.
    m_reply.clear();
    // Not deleted directly, because this slot runs inside the reply's own signal.
    reply->deleteLater();
    if (!fault.isEmpty())
        Log(QStringLiteral("download of %1 failed: %2")
                .arg(m_currentName.isEmpty() ? QLatin1String(kServerRecipe) : m_currentName, fault));
    slot_HttpDone(!fault.isEmpty());
}

// Takes the result of one transfer and decides what comes next: the comparison after the recipe,
// the next file or the install after a file.
void MainFrame::slot_HttpDone(bool error)
{
    if (m_stage == 0) {
        m_targetFile.close();
        if (error) {
            QFile::remove(m_updateDir + QLatin1String(kServerRecipe));
            QuitWhenIdle();
            return;
        }
        CompareRecipes();
        return;
    }
    if (m_stage != 1)
        return;
    // Closed before the file is removed or renamed, and so that StartNextDownload can open
    // m_targetFile under another name.
    m_targetFile.close();
    // A failed file stops the update; the tray icon stays to tell of it.
    if (error) {
        QFile::remove(m_tempPath);
        m_fileList->MarkFailed(m_currentName);
        QuitWhenIdle();
        return;
    }
    if (!MoveIntoPlace(m_tempPath, m_finalPath)) {
        QFile::remove(m_tempPath);
        m_fileList->MarkFailed(m_currentName);
        QuitWhenIdle();
        return;
    }
    m_fileList->MarkFinished(m_currentName);
    Log(QStringLiteral("downloaded %1").arg(m_currentName));
    // Only files that are in place count, so the install begins after the last one: with a total
    // of 3, the third success makes 3 and resets both counters.
    if (++m_finished == m_total) {
        m_finished = 0;
        m_total = 0;
        OnAllDownloaded();
        return;
    }
    StartNextDownload();
}

void MainFrame::slot_HttpDataReadProgress(qint64 done, qint64 total)
{
    Log(QStringLiteral("nTotal = %1    nDone = %2").arg(total).arg(done));
    // The bytes of an error page are no progress of the file.
    if (const QNetworkReply* reply = m_reply.data(); reply && !IsSuccess(HttpStatus(reply)))
        return;
    m_fileList->SetProgress(done, total);
}

// Checks the whole offered recipe first and starts the downloads only when every entry has passed,
// so a refused recipe leaves no partial work. On refusal the server's recipe is removed again.
void MainFrame::CompareRecipes()
{
    const RecipeTable installed = ReadRecipeFile(m_updateDir + QLatin1String(kClientRecipe));
    const RecipeTable offered = ReadRecipeFile(m_updateDir + QLatin1String(kServerRecipe));

    // A recipe that names a file outside the program folder is not a
    // release of ours: none of it is taken.
    for (const RecipeEntry& entry : offered) {
        if (!UpdatePaths::IsSafeEntry(entry.Name, entry.RelativePath)) {
            Log(QStringLiteral("refused the update recipe: it names the file \"%1\" in \"%2\"")
                    .arg(entry.Name, entry.RelativePath));
            QFile::remove(m_updateDir + QLatin1String(kServerRecipe));
            QuitWhenIdle();
            return;
        }
    }

    // Nor is one that names more files than any release has: each would be
    // a download and perhaps a folder.
    if (offered.size() > kMaxRecipeEntries) {
        Log(QStringLiteral("refused the update recipe: it names %1 files, more than %2")
                .arg(offered.size()).arg(kMaxRecipeEntries));
        QFile::remove(m_updateDir + QLatin1String(kServerRecipe));
        QuitWhenIdle();
        return;
    }

    m_downloadList.clear();
    for (const RecipeEntry& entry : offered) {
        // An entry is skipped only when the installed recipe has the same name with an equal
        // entry. Names that stand only in the installed recipe are not looked at, so their files
        // stay.
        const auto same = installed.constFind(entry.Name);
        if (same != installed.constEnd() && *same == entry)
            continue;
        m_downloadList.append(UpdateEntry{entry.Name, entry.Version, entry.RelativePath, true});
    }
    if (m_downloadList.isEmpty()) {
        QFile::remove(m_updateDir + QLatin1String(kServerRecipe));
        QuitWhenIdle();
        return;
    }

    // The files' folders are made when each is installed, not before.
    for (const UpdateEntry& entry : std::as_const(m_downloadList))
        m_fileList->AddFile(entry);
    // Set before StartNextDownload, because the size limit and the handling of the finished reply
    // depend on it.
    m_stage = 1;
    m_total = int(m_downloadList.size());
    m_finished = 0;
    StartNextDownload();

    m_trayIcon->show();
    m_trayIcon->showMessage(m_textInformation, m_textStartDownload, QSystemTrayIcon::Information, 0);
}

// Takes the first entry still pending. The flag is cleared before anything can fail, so no entry
// is tried twice in one run.
void MainFrame::StartNextDownload()
{
    auto next = std::find_if(m_downloadList.begin(), m_downloadList.end(),
                             [](const UpdateEntry& e) { return e.pending; });
    if (next == m_downloadList.end())
        return;
    next->pending = false;
    const QString name = next->Name;
    m_currentName = name;
    m_fileList->MarkDownloading(name);
    QFile::remove(m_updateDir + name);

    // The data goes to a prefixed name and gets its own name only when complete, so a broken
    // download is never taken for a finished file; RemoveTempFiles clears what is left.
    m_targetFile.setFileName(m_updateDir + QLatin1String(kTempPrefix) + name);
    if (!m_targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Log(QStringLiteral("cannot write %1: %2").arg(m_targetFile.fileName(), m_targetFile.errorString()));
        m_fileList->MarkFailed(name);
        // Once the tray icon that tells of it has been shown, where it can be.
        QTimer::singleShot(0, this, [this] { QuitWhenIdle(); });
        return;
    }
    Get(m_webPath + name);
    // Setting the two paths after Get is early enough: the reply finishes from the event loop, and
    // only then does slot_HttpDone read them.
    m_tempPath = m_updateDir + QLatin1String(kTempPrefix) + name;
    m_finalPath = m_updateDir + name;
}

// Used both for finished downloads within the update folder and for installing into the program
// folder. A missing source returns false without a log line; a failed replacement is logged.
bool MainFrame::MoveIntoPlace(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from))
        return false;
    std::string error;
    if (platform::ReplaceFile(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), &error))
        return true;
    Log(QString::fromStdString(error));
    return false;
}

// ---------------------------------------------------------------- install

bool MainFrame::IsClientRunning()
{
    return platform::FindWindowByTitle(QString::fromLatin1(SingleInstance::kEndpointName));
}

bool MainFrame::AskToInstall()
{
    QMessageBox box;
    box.setWindowTitle(m_textInformation);
    box.setIcon(QMessageBox::Information);
    box.setText(m_textAllDownloaded);
    box.setInformativeText(m_textUpdateNow);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // exec() runs an event loop of its own, so timers, tray clicks and bus messages are still
    // handled while the question is open.
    return box.exec() == QMessageBox::Ok;
}

// With no client running there is nobody to disturb, so the install starts without a question. The
// flag passed on ends up as the assistant's argument: true gives "0", false "1".
void MainFrame::OnAllDownloaded()
{
    if (!IsClientRunning()) {
        InstallUpdate(true);
        return;
    }
    if (AskToInstall()) {
        TerminateClient();
        InstallUpdate(false);
        return;
    }
    // Not now: the next start of the client offers the update again.
    QuitWhenIdle();
}

void MainFrame::TerminateClient()
{
    TerminateCertainProcess(QString::fromLatin1(SingleInstance::kEndpointName));
}

void MainFrame::TerminateCertainProcess(const QString& programName)
{
    // The client may have ended by itself while the question was open.
    if (!platform::FindWindowByTitle(programName))
        return;
    Log(QStringLiteral(" 00000 TerminateCertainProcess, lpszProgramName=%1").arg(programName));
    // Asks first and kills after the first wait. A failure is only logged, and the callers go on
    // with the install.
    const platform::EndProcessResult result
        = platform::EndWindowProcess(programName, kClientQuitWaitMs, kClientKillWaitMs);
    using How = platform::EndProcessResult::How;
    if (result.how == How::Failed)
        Log(QStringLiteral("11111 TerminateProcess, lpszProgramName=%1, hHandle=%2, dwError=%3")
                .arg(programName).arg(result.pid).arg(result.error));
    else if (result.how != How::NotRunning)
        Log(QStringLiteral("process %1 of %2 %3").arg(result.pid).arg(programName,
                result.how == How::Quit ? QStringLiteral("quit when asked") : QStringLiteral("was killed")));
}

void MainFrame::InstallUpdate(bool noClientWindow)
{
    RemoveTempFiles();
    // A downloaded setup program takes over the whole install: no file is moved here, and the
    // installed recipe stays as it is.
    if (QFileInfo::exists(m_updateDir + QLatin1String(kSetupProgram))) {
        RunSetup();
        return;
    }

    // The folder listing gives bare names, so each file's target folder is looked up in this
    // table.
    QHash<QString, QString> relativePaths;
    for (const UpdateEntry& entry : std::as_const(m_downloadList))
        relativePaths.insert(entry.Name, entry.RelativePath);

    bool updaterDownloaded = false;
    bool allInstalled = true;
    for (const QString& name : ListUpdateFolder()) {
        if (name == QLatin1String(kClientRecipe) || name == QLatin1String(kServerRecipe))
            continue;
        // This program's own new file stays in the update folder; the assistant puts it in place
        // after this process has ended.
        if (name == QLatin1String(kUpdaterProgram)) {
            updaterDownloaded = true;
            continue;
        }
        const auto relativePath = relativePaths.constFind(name);
        if (relativePath == relativePaths.constEnd()) {
            Log(QStringLiteral("%1 is not part of this update and stays in the update folder").arg(name));
            continue;
        }
        // Its folders now that it is moved into place; gone again when it
        // cannot be.
        QStringList madeFolders;
        const bool folderReady = UpdatePaths::PrepareFolder(m_programDir, *relativePath, &madeFolders);
        const QString target = folderReady ? UpdatePaths::TargetPath(m_programDir, *relativePath, name) : QString();
        // An empty target stands for a folder that could not be prepared, and the move is then not
        // tried. One failed file does not stop the others, but it keeps the old recipe in place.
        if (target.isEmpty() || !MoveIntoPlace(m_updateDir + name, target)) {
            Log(QStringLiteral("cannot install %1 in \"%2\"").arg(name, *relativePath));
            UpdatePaths::RemoveFolders(madeFolders);
            allInstalled = false;
        }
    }
    // The installed recipe only ever names what is installed: after a
    // failure the old one stays, so the next run fetches the files again.
    if (allInstalled)
        MoveIntoPlace(m_updateDir + QLatin1String(kServerRecipe), m_updateDir + QLatin1String(kClientRecipe));

    if (updaterDownloaded)
        StartAssistant(noClientWindow ? QStringLiteral("0") : QStringLiteral("1"));
    else
        StartClientAndQuit();
}

void MainFrame::RunSetup()
{
    for (const QString& name : ListUpdateFolder()) {
        if (name != QLatin1String(kSetupProgram))
            continue;
        // The client is ended before the setup program starts, as it may have been left running
        // until now.
        TerminateClient();
        const QString path = m_updateDir + name;
        // It arrived over the network without its execute bits.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        StartCertainProgram(path, {});
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kQuitEvent)));
    }
}

void MainFrame::StartAssistant(const QString& argument)
{
    // Started once, in the program folder: it replaces this program's file
    // there and ends this process.
    StartCertainProgram(m_programDir + QLatin1Char('/') + QLatin1String(kAssistantProgram), {argument});
}

// The quit event is posted even when the client could not be started; that failure is only logged.
void MainFrame::StartClientAndQuit()
{
    StartCertainProgram(m_programDir + QLatin1Char('/') + QLatin1String(kClientProgram), {});
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kQuitEvent)));
}

void MainFrame::StartCertainProgram(const QString& applicationPath, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(applicationPath);
    process.setArguments(arguments);
    process.setWorkingDirectory(m_programDir);
    // Detached, the started program outlives this one, which in most cases is about to end.
    if (!process.startDetached())
        Log(QStringLiteral("22222 StartCertainProgram, lpszMainProgram=%1, lpszCmdLine=%2, dwError=%3")
                .arg(applicationPath, arguments.join(QLatin1Char(' ')))
                .arg(int(process.error())));
}
