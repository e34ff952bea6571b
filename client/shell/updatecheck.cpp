#include "client/shell/updatecheck.h"

#include "client/shell/boundedxmlreader.h"
#include "client/shell/commonlog.h"
#include "platform/programdir.h"
#include "platform/windowbus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kUpdaterPollMs = 50;

int HttpStatus(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

RecipeTable ReadRecipeFile(const QString& path, QString* refused)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read within bounds: it came from the update server.
    const QByteArray data = file.read(UpdateCheck::kMaxRecipeBytes + 1);
    QString refusal;
    RecipeTable table;
    if (data.size() > UpdateCheck::kMaxRecipeBytes) {
        refusal = QStringLiteral("it is larger than %1 bytes").arg(UpdateCheck::kMaxRecipeBytes);
    } else {
        BoundedXmlReader reader(data);
        while (!reader.AtEnd() && reader.ReadNext() != QXmlStreamReader::StartElement) {
        }
        const bool isRecipe = !reader.HasError() && reader.Token().name() == QLatin1String("Recipe");
        if (isRecipe)
            ReadRecipeEntries(reader, table);
        // Only a whole well-formed document counts.
        while (!reader.AtEnd())
            reader.ReadNext();
        refusal = reader.ErrorString();
        if (!isRecipe)
            table.clear();
    }
    if (refused)
        *refused = refusal;
    if (!refusal.isEmpty()) {
        const QString line
            = QStringLiteral("refused the update recipe %1: %2").arg(QDir::toNativeSeparators(path), refusal);
        WriteCommonLog(nullptr, 1000, u"%s", reinterpret_cast<LPCTSTR>(line.utf16()));
        return {};
    }
    return table;
}

void ReadRecipeEntries(BoundedXmlReader& reader, RecipeTable& table)
{
    const int rootDepth = reader.Depth();
    while (reader.ReadNext() != QXmlStreamReader::Invalid && reader.Depth() >= rootDepth) {
        if (reader.Token().tokenType() != QXmlStreamReader::StartElement || reader.Depth() != rootDepth + 1
            || reader.Token().name() != QLatin1String("File"))
            continue;
        const QXmlStreamAttributes attributes = reader.Token().attributes();
        RecipeEntry entry;
        entry.Name = attributes.value(QLatin1String("Name")).toString();
        entry.Version = attributes.value(QLatin1String("Version")).toString();
        entry.RelativePath = attributes.value(QLatin1String("RelativePath")).toString();
        table.insert(entry.Name, entry);
    }
}

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent)
    , m_programDir(QString::fromStdString(platform::ProgramDir()))
{
}

UpdateCheck::~UpdateCheck()
{
    DropRunningDownload();
}

QList<RecipeEntry> UpdateCheck::CompareRecipes(const RecipeTable& client, const RecipeTable& server)
{
    QList<RecipeEntry> changed;
    for (const RecipeEntry& entry : server) {
        const auto installed = client.constFind(entry.Name);
        if (installed == client.constEnd() || !(*installed == entry))
            changed.append(entry);
    }
    return changed;
}

void UpdateCheck::slot_CheckUpdate()
{
    StartRecipeDownload();
    RestartUpdater();
}

void UpdateCheck::slot_CheckUpdateWithRemind()
{
    m_remind = true;
    slot_CheckUpdate();
}

QString UpdateCheck::ServerRecipePath() const
{
    return m_programDir + QLatin1Char('/') + QLatin1String(kServerRecipe);
}

void UpdateCheck::DropRunningDownload()
{
    // The dropped answer must neither write into nor report on the file of
    // the check that replaces it.
    if (QNetworkReply* reply = m_reply.data()) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_reply.clear();
    delete m_recipeFile;
    m_recipeFile = nullptr;
    if (m_endNow)
        m_endNow->stop();
    if (m_deadline)
        m_deadline->stop();
    m_deadlinePassed = false;
}

void UpdateCheck::EndWithoutCheck(const QString& why)
{
    // Reported from the event loop, like every other outcome, so that the
    // owner has finished starting the check when the answer arrives. A check
    // the user asked for says why it could not run.
    m_cannotCheck = m_remind ? why : QString();
    if (!m_endNow) {
        m_endNow = new QTimer(this);
        m_endNow->setSingleShot(true);
        m_endNow->setInterval(0);
        connect(m_endNow, &QTimer::timeout, this, [this] {
            if (!m_cannotCheck.isEmpty())
                emit signal_CannotCheck(m_cannotCheck);
            emit signal_UpToDate(false);
        });
    }
    m_endNow->start();
}

void UpdateCheck::StartRecipeDownload()
{
    DropRunningDownload();
    m_failureReason.clear();

    // Without an update server there is nothing to check: the check ends as
    // "no update" at once, so the window that waits for it is shown.
    const QString settingsPath = m_programDir + QStringLiteral("/settings.ini");
    QString webhost;
    QString webpath;
    if (QFileInfo::exists(settingsPath)) {
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("UpdateServer"));
        webhost = settings.value(QStringLiteral("webhost"), QString()).toString();
        webpath = settings.value(QStringLiteral("webpath"), QString()).toString();
        settings.endGroup();
    }
    if (webhost.trimmed().isEmpty()) {
        EndWithoutCheck(tr("No update server is set (\"webhost\" in [UpdateServer] of %1).")
                            .arg(QDir::toNativeSeparators(settingsPath)));
        return;
    }

    // The answer goes to a temporary copy that replaces the file only when
    // it is complete: a stop mid-download never leaves half a recipe.
    auto* file = new QSaveFile(ServerRecipePath());
    if (!file->open(QIODevice::WriteOnly)) {
        EndWithoutCheck(tr("The update cannot be checked: %1 cannot be written (%2).")
                            .arg(QDir::toNativeSeparators(ServerRecipePath()), file->errorString()));
        delete file;
        return;
    }
    m_recipeFile = file;

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(webhost, QUrl::StrictMode);
    url.setPort(m_port);
    QString path = webpath + QLatin1String(kServerRecipe);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path, QUrl::StrictMode);

    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // A redirect answer is not the recipe; the updater reads the same server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_transferTimeoutMs);
    // An empty or malformed host still gets a request, which fails at once.
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateCheck::slot_ReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateCheck::slot_Finished);
    // The transfer time-out ends only a silent server; one that sends a byte
    // now and then would hold the check, and the window waiting for it.
    if (!m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, &UpdateCheck::slot_Deadline);
    }
    m_deadline->start(m_deadlineMs);
}

void UpdateCheck::slot_Deadline()
{
    if (QNetworkReply* reply = m_reply.data()) {
        m_deadlinePassed = true;
        reply->abort();
    }
}

void UpdateCheck::slot_ReadyRead()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply || !reply->isOpen())
        return;
    const QByteArray data = reply->readAll();
    // Only a successful answer's body is the recipe; an error page is not.
    if (HttpStatus(reply) != 200 || !m_recipeFile || !m_recipeFile->isOpen())
        return;
    if (m_recipeFile->size() + data.size() > kMaxRecipeBytes) {
        reply->abort();
        return;
    }
    m_recipeFile->write(data);
}

void UpdateCheck::slot_Finished()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    slot_ReadyRead();
    if (m_deadline)
        m_deadline->stop();
    // An answer's status says more than the transfer's error about it.
    const int status = HttpStatus(reply);
    if (m_deadlinePassed)
        m_failureReason = tr("The update server did not send the recipe within %1 seconds.").arg(m_deadlineMs / 1000.0);
    else if (status != 0 && status != 200)
        m_failureReason = tr("The update server answered with HTTP status %1.").arg(status);
    else if (reply->error() != QNetworkReply::NoError)
        m_failureReason = reply->errorString();
    else if (status != 200)
        m_failureReason = tr("The update server answered with HTTP status %1.").arg(status);
    else if (!m_recipeFile || !m_recipeFile->isOpen() || !m_recipeFile->commit())
        m_failureReason = tr("%1 cannot be written.").arg(QDir::toNativeSeparators(ServerRecipePath()));
    const bool failed = !m_failureReason.isEmpty();
    m_reply.clear();
    reply->deleteLater();
    // Uncommitted, the temporary copy goes with it.
    delete m_recipeFile;
    m_recipeFile = nullptr;

    if (failed) {
        QFile::remove(ServerRecipePath());
        emit signal_CheckFailed();
        return;
    }
    CompareDownloaded();
}

void UpdateCheck::CompareDownloaded()
{
    const RecipeTable client = ReadRecipeFile(m_programDir + QLatin1Char('/') + QLatin1String(kClientRecipe));
    const RecipeTable server = ReadRecipeFile(ServerRecipePath());
    if (server.isEmpty()) {
        m_failureReason = tr("The update server's answer is not an update recipe.");
        emit signal_NotARecipe();
    }
    const QList<RecipeEntry> changed = CompareRecipes(client, server);
    if (!changed.isEmpty()) {
        // The updater reads the kept recipe.
        emit signal_UpdateFound(changed);
        return;
    }
    QFile::remove(ServerRecipePath());
    emit signal_UpToDate(!server.isEmpty() && m_remind);
}

void UpdateCheck::RestartUpdater()
{
    if (!m_updaterEnabled)
        return;
    const QString title = QLatin1String(kUpdaterTitle);
    if (!platform::FindWindowByTitle(title)) {
        if (!m_updaterWait || !m_updaterWait->isActive())
            StartUpdater();
        return;
    }
    platform::PostWindowMessage(title, platform::WM_QUIT_MSG, 0, 0);
    // The updater keeps a single instance: the new one starts once the old
    // one has let go, or after a bounded wait.
    if (!m_updaterWait) {
        m_updaterWait = new QTimer(this);
        m_updaterWait->setInterval(kUpdaterPollMs);
        connect(m_updaterWait, &QTimer::timeout, this, [this] {
            if (platform::FindWindowByTitle(QLatin1String(kUpdaterTitle))
                && ++m_updaterWaitSteps < kUpdaterQuitWaitMs / kUpdaterPollMs)
                return;
            m_updaterWait->stop();
            StartUpdater();
        });
    }
    m_updaterWaitSteps = 0;
    m_updaterWait->start();
}

void UpdateCheck::StartUpdater()
{
    // Detached: the updater outlives the client, which it replaces and
    // starts again. Its start is not checked.
    QProcess::startDetached(m_programDir + QLatin1Char('/') + QLatin1String(kUpdaterProgram), {}, m_programDir);
}
