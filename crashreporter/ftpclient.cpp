/*
 * Runs queued FTP commands one after another, with the blocking libcurl calls on a worker thread
 * and the state and signals on the owner's thread. A command waits in m_pending until StartNext
 * takes it; a connect, put or close then goes through Worker::Start, Run and Execute, and its
 * outcome comes back as a queued call to OnJobDone, which ends in Finish. A login never reaches
 * the worker, because the connect before it has already tried the log-in and left the result in
 * m_loginOutcome. m_busy keeps a single job outstanding, which the worker's one-job slot relies
 * on.
 */
#include "crashreporter/ftpclient.h"

#include <QIODevice>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace {

constexpr int kDefaultConnectSeconds = 20;
constexpr int kDefaultAnswerSeconds = 60;

// libcurl's global set-up has to come before the first handle and is wanted once, however many
// clients are made; call_once also covers clients made on different threads.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "ftp://host:port/" with the host checked, or empty when it is not a host.
QString BaseUrl(const QString& host, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host.trimmed(), QUrl::StrictMode);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

// The name is appended to the base URL, so it has to be a single path step: "report.zip" passes,
// "a/b" and ".." do not.
bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

// Owns the curl handle and runs one job at a time on its own thread.
class FtpClient::Worker
{
public:
    using Report = std::function<void(Job, Outcome)>;

    explicit Worker(Report report)
        : m_report(std::move(report))
        , m_thread([this] { Run(); })
    {
    }

    // Ends the thread whether it is idle or in a transfer: m_stop releases the wait in Run, and
    // m_abort makes Progress return 1, so that curl_easy_perform gives up. The handle is freed
    // after the join, when no other thread uses it.
    ~Worker()
    {
        {
            // Set under the lock, or Run could test m_stop, miss the change and then sleep through
            // the notify.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_abort = true;
        m_wake.notify_all();
        m_thread.join();
        if (m_curl)
            curl_easy_cleanup(m_curl);
    }

    // Holds one job, not a queue: a second call before Run has taken the first would replace it.
    void Start(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_job = std::move(job);
        }
        m_wake.notify_all();
    }

    void SetTimeouts(int connectSeconds, int answerSeconds)
    {
        m_connectSeconds = connectSeconds;
        m_answerSeconds = answerSeconds;
    }

private:
    void Run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_job.has_value(); });
                // Stopping wins over a job that is still waiting in the slot.
                if (m_stop)
                    return;
                job = std::move(*m_job);
                // Moving the job out leaves the optional engaged, so without the reset the next
                // wait would return at once with an emptied job.
                m_job.reset();
            }
            Outcome outcome = Execute(job);
            // An aborted job is not reported, as the client is then being destroyed and waits in
            // the join.
            if (m_abort)
                return;
            m_report(std::move(job), std::move(outcome));
        }
    }

    Outcome Execute(const Job& job)
    {
        switch (job.command) {
        case ConnectToHost:
        case Login:
            return Open(job);
        case Put:
            return Store(job);
        case Close:
            if (m_curl) {
                // Sends QUIT on the open connection.
                curl_easy_cleanup(m_curl);
                // Makes the next Prepare create a fresh handle, and keeps the destructor from
                // freeing this one again.
                m_curl = nullptr;
            }
            return {};
        default:
            return {};
        }
    }

    bool Prepare(const Job& job)
    {
        if (!m_curl) {
            m_curl = curl_easy_init();
            if (!m_curl)
                return false;
        }
        // Drops the options of the previous job, such as NOBODY from Open or a finished put's
        // device pointer, but keeps the open connection, which lets Store go on with the log-in
        // made by Open.
        curl_easy_reset(m_curl);
        m_errorText[0] = 0;
        // libcurl keeps this pointer and writes through it during the transfer, so the buffer is a
        // member and not a local.
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorText);
        // Keeps libcurl from using signals for its time-outs, which do not suit a worker thread.
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, long(m_connectSeconds));
        curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_answerSeconds));
        // Works with the time below: a transfer slower than 1 byte per second for m_answerSeconds,
        // 60 by default, ends as a time-out.
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, long(m_answerSeconds));
        // libcurl calls the progress function only when this is 0, and the destructor's abort
        // depends on that call.
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Worker::Progress);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        // Credentials go in their own options, never into the URL. The log-in
        // step names them; the stores use the same, so that the logged-in
        // connection is reused.
        if (job.command == ConnectToHost || job.command == Login) {
            m_user = job.user.toUtf8();
            m_password = job.password.toUtf8();
        }
        // With no user name set, libcurl logs in to FTP as anonymous.
        if (!m_user.isEmpty()) {
            curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
            curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
        }
        return true;
    }

    // Connects and logs in, transferring nothing.
    Outcome Open(const Job& job)
    {
        Outcome out;
        m_base = BaseUrl(job.host, job.port).toUtf8();
        if (m_base.isEmpty()) {
            out.error = HostNotFound;
            out.text = QStringLiteral("not a valid server address");
            return out;
        }
        if (!Prepare(job)) {
            out.error = UnknownError;
            out.text = QStringLiteral("no FTP library handle");
            return out;
        }
        curl_easy_setopt(m_curl, CURLOPT_URL, m_base.constData());
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        const CURLcode rc = curl_easy_perform(m_curl);
        if (rc == CURLE_OK)
            return out;
        long reply = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &reply);
        const Error error = rc == CURLE_COULDNT_RESOLVE_HOST ? HostNotFound
            : rc == CURLE_COULDNT_CONNECT                   ? ConnectionRefused
            : rc == CURLE_OPERATION_TIMEDOUT                ? TimedOut
            : rc == CURLE_LOGIN_DENIED                      ? LoginRefused
                                                            : UnknownError;
        const QString text = Text(rc);
        // No answer from the server at all: the connection never opened.
        if (reply == 0 && rc != CURLE_LOGIN_DENIED) {
            out.error = error;
            out.text = text;
        } else {
            // The server did answer, so the connect counts as done and the failure is kept for the
            // login command. CURLE_LOGIN_DENIED after a 530 reply leaves error at NoError and sets
            // loginError to LoginRefused; a time-out after the 220 greeting gives TimedOut there.
            out.loginError = error == UnknownError ? LoginRefused : error;
            out.loginText = text;
        }
        return out;
    }

    Outcome Store(const Job& job)
    {
        Outcome out;
        if (!IsPlainFileName(job.remoteName) || !job.device || !job.device->isReadable()) {
            out.error = PutRefused;
            out.text = QStringLiteral("nothing to send under that name");
            return out;
        }
        if (!Prepare(job)) {
            out.error = UnknownError;
            out.text = QStringLiteral("no FTP library handle");
            return out;
        }
        // Every character that could mean something to the URL or to the FTP
        // path syntax (";type=") is escaped.
        const QByteArray url = m_base + QUrl::toPercentEncoding(job.remoteName);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, job.type == Ascii ? 1L : 0L);
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &Worker::ReadDevice);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, job.device);
        // A sequential device cannot tell its length, so the upload then runs until ReadDevice
        // returns 0. Otherwise only the rest counts: 1000 bytes with the position at 200 announces
        // 800.
        if (!job.device->isSequential()) {
            const qint64 left = job.device->size() - job.device->pos();
            curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(left));
        }
        const CURLcode rc = curl_easy_perform(m_curl);
        if (rc != CURLE_OK) {
            out.error = rc == CURLE_OPERATION_TIMEDOUT ? TimedOut : PutRefused;
            out.text = Text(rc);
        }
        return out;
    }

    QString Text(CURLcode rc) const
    {
        return QString::fromUtf8(m_errorText[0] ? m_errorText : curl_easy_strerror(rc)).trimmed();
    }

    // Called by libcurl on the worker thread. A count of 0 ends the upload normally; a negative
    // one aborts it, which Store reports as PutRefused.
    static size_t ReadDevice(char* buffer, size_t size, size_t count, void* data)
    {
        auto* device = static_cast<QIODevice*>(data);
        const qint64 n = device->read(buffer, qint64(size * count));
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    }

    // Any value but 0 makes libcurl abort the transfer.
    static int Progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Worker*>(data)->m_abort ? 1 : 0;
    }

    Report m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    bool m_stop = false;
    // Atomic because the owner's thread sets it while Progress reads it in the middle of a
    // transfer, without the mutex.
    std::atomic<bool> m_abort{false};
    // Read in Prepare, so a change applies from the next job that calls it, not to the one
    // running.
    std::atomic<int> m_connectSeconds{kDefaultConnectSeconds};
    std::atomic<int> m_answerSeconds{kDefaultAnswerSeconds};
    CURL* m_curl = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};
    // Set by Open and kept for the puts that follow, as their jobs carry no host.
    QByteArray m_base;
    QByteArray m_user;
    QByteArray m_password;
    // Declared last so that it starts after the other members are built; Run uses them at once.
    std::thread m_thread;
};

FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
{
    InitCurlOnce();
    m_worker = std::make_unique<Worker>([this](Job job, Outcome outcome) {
        // Back to the owner's thread; the worker is joined before this object
        // goes, so the posted call never outlives it.
        QMetaObject::invokeMethod(this, [this, job = std::move(job), outcome = std::move(outcome)] {
            OnJobDone(job, outcome);
        }, Qt::QueuedConnection);
    });
}

// Joins the worker while the rest of this object is still whole, since its report callback uses
// this.
FtpClient::~FtpClient()
{
    m_worker.reset();
}

// Raised to at least 1 because libcurl reads 0 as its own default or as no limit, not as an
// immediate time-out.
void FtpClient::setTimeouts(int connectSeconds, int answerSeconds)
{
    m_worker->SetTimeouts(qMax(1, connectSeconds), qMax(1, answerSeconds));
}

int FtpClient::connectToHost(const QString& host, quint16 port)
{
    Job job;
    job.command = ConnectToHost;
    job.host = host;
    job.port = port;
    return Enqueue(std::move(job));
}

int FtpClient::login(const QString& user, const QString& password)
{
    Job job;
    job.command = Login;
    job.user = user;
    job.password = password;
    return Enqueue(std::move(job));
}

int FtpClient::put(QIODevice* device, const QString& remoteName, TransferType type)
{
    Job job;
    job.command = Put;
    job.device = device;
    job.remoteName = remoteName;
    job.type = type;
    return Enqueue(std::move(job));
}

int FtpClient::close()
{
    Job job;
    job.command = Close;
    return Enqueue(std::move(job));
}

// Every call posts its own StartNext. After connect, login and put are queued together, the first
// post starts the connect and the other two find m_busy set and return.
int FtpClient::Enqueue(Job job)
{
    job.id = m_nextId++;
    const int id = job.id;
    m_pending.enqueue(std::move(job));
    // Commands start from the event loop, after the caller has queued the
    // ones that belong together.
    QTimer::singleShot(0, this, &FtpClient::StartNext);
    return id;
}

void FtpClient::StartNext()
{
    if (m_busy || m_pending.isEmpty())
        return;
    Job job = m_pending.dequeue();
    m_busy = true;
    m_current = job.command;
    emit commandStarted(job.id);

    switch (job.command) {
    case ConnectToHost:
        // The log-in queued right after goes with the connection.
        if (!m_pending.isEmpty() && m_pending.head().command == Login) {
            // Only looked at, not dequeued: the login keeps its place and later reports under its
            // own id.
            job.user = m_pending.head().user;
            job.password = m_pending.head().password;
        }
        m_loginOutcome = Outcome();
        SetState(Connecting);
        m_worker->Start(std::move(job));
        return;
    case Login:
        if (m_state != Connected) {
            Finish(job, UnknownError, QStringLiteral("not connected"));
            return;
        }
        // Answers from the stored result without using the worker.
        Finish(job, m_loginOutcome.loginError, m_loginOutcome.loginText);
        return;
    case Put:
        if (m_state != LoggedIn) {
            Finish(job, UnknownError, QStringLiteral("not logged in"));
            return;
        }
        m_worker->Start(std::move(job));
        return;
    case Close:
        if (m_state == Unconnected) {
            Finish(job, NoError, QString());
            return;
        }
        SetState(Closing);
        m_worker->Start(std::move(job));
        return;
    case None:
        break;
    }
    Finish(job, NoError, QString());
}

void FtpClient::OnJobDone(Job job, Outcome outcome)
{
    switch (job.command) {
    case ConnectToHost:
        if (outcome.error != NoError) {
            SetState(Unconnected);
        } else {
            SetState(Connected);
            m_loginOutcome = outcome;
        }
        break;
    case Close:
        SetState(Unconnected);
        break;
    // A put leaves the state at LoggedIn even when it fails, so another put can be queued
    // afterwards.
    default:
        break;
    }
    Finish(job, outcome.error, outcome.text);
}

// Reached from OnJobDone, or straight from StartNext for commands that need no worker. The state,
// error and busy flag are settled before the signal, so a slot sees the final values and may queue
// more.
void FtpClient::Finish(const Job& job, Error error, const QString& text)
{
    if (job.command == Login && error == NoError)
        SetState(LoggedIn);
    m_error = error;
    m_errorString = text;
    m_busy = false;
    // As a queued FTP client does: an error drops what was waiting; a command
    // queued from the slot below still runs.
    if (error != NoError)
        m_pending.clear();
    m_current = job.command;
    // A slot may delete the client, after which no member may be touched.
    QPointer<FtpClient> self(this);
    emit commandFinished(job.id, error != NoError);
    if (!self)
        return;
    m_current = None;
    // Looked at after the signal, so a command queued by a slot puts off done until the queue runs
    // dry.
    if (m_pending.isEmpty())
        emit done(error != NoError);
    else
        QTimer::singleShot(0, this, &FtpClient::StartNext);
}

void FtpClient::SetState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}
