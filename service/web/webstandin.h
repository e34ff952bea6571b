// The answers of the local web stand-in: the pages the client's portal
// links, call-back links and e-box button open (one plain page each, naming
// the link and the account it was opened for, nothing else of the query),
// the media page the main window shows, and the update recipe of the
// current release. No network here: the program (web/main.cpp) serves them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>

struct WebAnswer
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

class WebStandIn
{
public:
    // The path prefix of the update recipe ("webpath" in the client's
    // settings.ini).
    static constexpr const char* kUpdatePath = "/update/";
    // Longest account text a page repeats.
    static constexpr int kMaxEchoedChars = 64;

    // `version`: the release the update recipe names.
    explicit WebStandIn(const QString& version);

    // The answer to a GET of `path` with the query's decoded parameters.
    WebAnswer Answer(const QString& path, const QHash<QString, QString>& query) const;

    // The update recipe: the release's files at `version`.
    static QByteArray Recipe(const QString& version);
    // The portal page a login link's "id" names ("" when none does).
    static QString PortalPageName(int id);
    // The help page a "type" names ("" when none does).
    static QString HelpPageName(int type);
    // A request's text as the log may show it: bytes outside printable
    // ASCII as \xNN and the backslash doubled, so that a request can neither
    // start a log line of its own nor reach the terminal with controls.
    // Past `limit` characters the rest is left out and the text says it was
    // cut, and from how many bytes.
    static std::string LogText(const std::string& text, std::size_t limit = LOG_TEXT_CHARS);
    // What the log shows of a request's text at most (the note of a cut
    // aside).
    static constexpr std::size_t LOG_TEXT_CHARS = 200;

private:
    static WebAnswer Page(const QString& title, const QString& what, const QHash<QString, QString>& query);
    static WebAnswer NotFound(const QString& path);

    QString m_version;
};
