// oxu-web: the local web stand-in beside the demo service. It answers the
// client's portal links, its media area and its update check (see
// WebStandIn) on one loopback address; the HTTP side is cpp-httplib's
// behind a bounded front (BoundedHttpServer).
#include "service/web/boundedhttpserver.h"
#include "service/web/webstandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>

#include <csignal>
#include <sys/socket.h>
#include <cstdio>
#include <pthread.h>
#include <thread>

int main(int argc, char** argv)
{
    // SIGINT and SIGTERM end the server from a thread of their own; every
    // thread started below inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oxu-web"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The local web stand-in: a plain page per portal link, the media page (/media/default.swf) and the "
        "update recipe of this release (/update/server_recipe.xml)."));
    parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
        QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("HTTP port."), QStringLiteral("PORT"),
        QStringLiteral("80"));
    const QCommandLineOption versionOption(QStringLiteral("release"),
        QStringLiteral("The version the update recipe names (default: this build's)."), QStringLiteral("VERSION"),
        QStringLiteral(OXU_RELEASE_VERSION));
    parser.addOptions({ listenOption, portOption, versionOption });
    parser.process(app);

    const QString address = parser.value(listenOption);
    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        std::fprintf(stderr, "oxu-web: --port takes a number from 1 to 65535\n");
        return 2;
    }
    if (QHostAddress(address).protocol() != QAbstractSocket::IPv4Protocol) {
        std::fprintf(stderr, "oxu-web: the address is dotted IPv4\n");
        return 2;
    }

    const WebStandIn site(parser.value(versionOption));
    BoundedHttpServer server;
    server.set_payload_max_length(4096);
    // Not the library's default SO_REUSEPORT: a second stand-in must fail
    // on a port in use rather than share it.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.Get(R"(/.*)", [&site](const httplib::Request& request, httplib::Response& response) {
        QHash<QString, QString> query;
        for (const auto& [key, value] : request.params)
            query.insert(QString::fromStdString(key), QString::fromStdString(value));
        const WebAnswer answer = site.Answer(QString::fromStdString(request.path), query);
        response.status = answer.status;
        response.set_header("Cache-Control", "no-store");
        response.set_content(answer.body.toStdString(), answer.contentType.toStdString());
    });
    // What was asked for and the answer's status; the path alone, since a
    // portal link's query carries the user's password, escaped, since it is
    // decoded, and cut to a bounded length. Answers that are no page (404,
    // and what the library refuses itself: 400, 414) have a line a second
    // for each status; the rest are counted in the refusal log.
    server.set_logger([&server](const httplib::Request& request, const httplib::Response& response) {
        if (response.status >= 400 && !server.TakeLogTurn(response.status))
            return;
        std::printf("%d %s %s\n", response.status, WebStandIn::LogText(request.method).c_str(),
            WebStandIn::LogText(request.path).c_str());
        std::fflush(stdout);
    });
    // Requests the front answered itself, before they had a path, and those
    // counted above: a line a second at most for each status, however many
    // came.
    server.SetRefusalLogger([](int status, std::size_t count) {
        std::printf("%d - %zu times\n", status, count);
        std::fflush(stdout);
    });
    if (!server.Bind(address.toStdString(), port)) {
        std::fprintf(stderr, "oxu-web: cannot listen on %s port %d\n", qPrintable(address), port);
        return 1;
    }
    std::thread stopper([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.RequestStop();
    });
    std::printf("oxu-web listening on http://%s:%d/\n", qPrintable(address), port);
    std::fflush(stdout);
    const bool served = server.Serve();
    // Ended by a signal the stopper waits for; otherwise wake it.
    if (stopper.joinable())
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}
