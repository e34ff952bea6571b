// oxu-gateway: the stand-in for the IP-call gateway server and its call
// nodes, on the communication kernel and the simple-call library.
#include "service/gateway/callnode.h"
#include "service/gateway/cardbook.h"
#include "service/gateway/gatewayeventlog.h"
#include "service/gateway/gatewayoptions.h"
#include "service/gateway/gatewayserver.h"
#include "service/gateway/numberingplan.h"
#include "service/gateway/simplecallbinding.h"
#include "service/gateway/voicecodec.h"
#include "service/gateway/wavwriter.h"
#include "service/admissionrules.h"
#include "platform/owneronly.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Carries a signal into the event loop: the handler writes to [1], a socket notifier in main
// watches [0].
int g_signalPipe[2] = { -1, -1 };

void OnSignal(int)
{
    // A signal handler may only use async-signal-safe calls, which rules out logging or quitting
    // here; write() is allowed. The byte's value means nothing, its arrival is the message.
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

bool IsIPv4(const QString& address)
{
    // Host names, IPv6 and empty text all fail here. ParseNode relies on that, as it splits its
    // text at colons.
    return QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol;
}

// ADDR:PORT[:WEIGHT[:VALUE[:DROP%[:DELAYMS]]]]
bool ParseNode(const QString& text, NodeOptions* node)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 6 || !IsIPv4(parts[0]))
        return false;
    node->address = parts[0];
    int* fields[] = { &node->port, &node->weight, &node->probeValue, &node->probeDropPercent, &node->probeDelayMs };
    for (qsizetype i = 1; i < parts.size(); ++i) {
        bool ok = false;
        *fields[i - 1] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    // The UDP port is the TCP port + 1000 and must fit too, so 64535 is the highest port accepted.
    // Weight and probe value may be any int, even negative.
    return node->port > 0 && node->port + 1000 <= 65535 && node->probeDropPercent >= 0
        && node->probeDropPercent <= 100 && node->probeDelayMs >= 0 && node->probeDelayMs <= 10000;
}

// Half a second of 440 Hz and half a second of silence, twice.
std::vector<int16_t> DefaultPrompt()
{
    // Two seconds, all silence to begin with; the loop writes only the tone.
    std::vector<int16_t> s(size_t(VoiceCodec::SAMPLE_RATE) * 2, 0);
    // Dividing by half the sample rate numbers the half seconds: at 16000 Hz, samples 0 to 7999
    // are block 0 and 8000 to 15999 block 1. Even blocks get the tone, odd ones stay zero. The
    // peak of 8000 is about a quarter of the 16-bit range.
    for (size_t i = 0; i < s.size(); ++i)
        if ((i / (VoiceCodec::SAMPLE_RATE / 2)) % 2 == 0)
            s[i] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(i) / VoiceCodec::SAMPLE_RATE));
    return s;
}

int Fail(const QString& message)
{
    // Goes to standard error because standard output may be carrying the event log's JSON lines.
    std::fprintf(stderr, "oxu-gateway: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oxu-gateway"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the IP-call gateway server and its call nodes."));
    parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Server address (dotted IPv4)."),
        QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("PORT"),
        QStringLiteral("10001"));
    const QCommandLineOption nodeOption(QStringLiteral("node"),
        QStringLiteral("A call node, repeatable (default: the server address, port 10002): "
                       "ADDR:PORT[:WEIGHT[:PROBE_VALUE[:PROBE_DROP_PERCENT[:PROBE_DELAY_MS]]]]. "
                       "Probes and voice use PORT + 1000 (UDP)."),
        QStringLiteral("NODE"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("Probe group id sent with the node list."),
        QStringLiteral("ID"), QStringLiteral("5"));
    const QCommandLineOption dbOption(QStringLiteral("db"),
        QStringLiteral("The service's account store; cards are its accounts (login id and password)."),
        QStringLiteral("FILE"));
    const QCommandLineOption logOption(QStringLiteral("log"),
        QStringLiteral("Event log, JSON lines (default: standard output)."), QStringLiteral("FILE"));
    const QCommandLineOption recordOption(QStringLiteral("record-dir"),
        QStringLiteral("Folder for the WAV files of received voice."), QStringLiteral("DIR"));
    const QCommandLineOption promptOption(QStringLiteral("prompt"),
        QStringLiteral("16 kHz mono 16-bit WAV played by the prompt scenario (default: a tone)."), QStringLiteral("WAV"));
    const QCommandLineOption planOption(QStringLiteral("plan"),
        QStringLiteral("Numbering plan, JSON {\"number\": \"echo|prompt|busy|no-answer|blocked|far-hang-up|node-close\"}."),
        QStringLiteral("FILE"));
    const QCommandLineOption answerOption(QStringLiteral("answer-ms"), QStringLiteral("Delay before answering."),
        QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption noAnswerOption(QStringLiteral("no-answer-ms"),
        QStringLiteral("Delay before reporting no answer."), QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption hangUpOption(QStringLiteral("hang-up-ms"),
        QStringLiteral("Time after the answer before the far end hangs up or the node closes."), QStringLiteral("MS"),
        QStringLiteral("3000"));
    const QCommandLineOption maxCallsOption(QStringLiteral("max-calls"),
        QStringLiteral("End after this many calls have ended (0: no bound)."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption maxSecondsOption(QStringLiteral("max-seconds"),
        QStringLiteral("End after this many seconds (0: no bound)."), QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption perAddressOption(QStringLiteral("per-address"),
        QStringLiteral("Connections without a valid card one address may hold on a node's call port; the idlest "
                       "gives way to a newcomer (0: no limit)."), QStringLiteral("N"),
        QStringLiteral("64"));
    const QCommandLineOption reservedOption(QStringLiteral("reserved-slots"),
        QStringLiteral("Connection slots of a node's call port kept free for callers (0: none)."), QStringLiteral("N"),
        QStringLiteral("128"));
    const QCommandLineOption frameWaitOption(QStringLiteral("frame-wait-ms"),
        QStringLiteral("How long a started message may take to arrive whole (0: no limit)."), QStringLiteral("MS"),
        QStringLiteral("15000"));
    const QCommandLineOption callWaitOption(QStringLiteral("call-wait-ms"),
        QStringLiteral("How long a connection to a node may stay without a call of a valid card (0: no limit)."),
        QStringLiteral("MS"), QStringLiteral("30000"));
    parser.addOptions({ listenOption, portOption, nodeOption, groupOption, dbOption, logOption, recordOption,
        promptOption, planOption, answerOption, noAnswerOption, hangUpOption, maxCallsOption, maxSecondsOption,
        perAddressOption, reservedOption, frameWaitOption, callWaitOption });
    // Ends the process itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);

    GatewayOptions options;
    options.serverAddress = parser.value(listenOption);
    bool ok[8] = {};
    options.serverPort = parser.value(portOption).toInt(&ok[0]);
    options.groupID = parser.value(groupOption).toInt(&ok[1]);
    options.answerDelayMs = parser.value(answerOption).toInt(&ok[2]);
    options.noAnswerDelayMs = parser.value(noAnswerOption).toInt(&ok[3]);
    options.hangUpDelayMs = parser.value(hangUpOption).toInt(&ok[4]);
    options.maxCalls = parser.value(maxCallsOption).toInt(&ok[5]);
    options.maxSeconds = parser.value(maxSecondsOption).toInt(&ok[6]);
    // An option left out yields its default text, which converts, so only a value given on the
    // command line can fail here. Ranges are checked further down.
    for (int i = 0; i < 7; ++i)
        if (!ok[i])
            return Fail(QStringLiteral("numbers are whole numbers"));
    AdmissionRules admission;
    // Pairs with admissionOptions by index: a new rule needs its entry at the same place in both
    // arrays, and the loop's count raised.
    int* const admissionValues[] = { &admission.perAddress, &admission.reservedSlots, &admission.frameWaitMs,
        &admission.vouchWaitMs };
    const QCommandLineOption* admissionOptions[] = { &perAddressOption, &reservedOption, &frameWaitOption,
        &callWaitOption };
    for (int i = 0; i < 4; ++i) {
        bool valid = false;
        *admissionValues[i] = parser.value(*admissionOptions[i]).toInt(&valid);
        // The slot bound is tested right after the second pass stores the value, so 1024 passes
        // and 1025 ends the run with --reserved-slots named in the message.
        if (!valid || *admissionValues[i] < 0 || admission.reservedSlots > 1024)
            return Fail(QStringLiteral("--%1 takes a number of 0 or more (at most 1024 reserved slots)")
                            .arg(admissionOptions[i]->names().constFirst()));
    }
    if (!IsIPv4(options.serverAddress) || options.serverPort <= 0 || options.serverPort > 65535)
        return Fail(QStringLiteral("the server address is dotted IPv4 with a port"));
    if (options.answerDelayMs < 0 || options.noAnswerDelayMs < 0 || options.hangUpDelayMs < 0 || options.maxCalls < 0
        || options.maxSeconds < 0)
        return Fail(QStringLiteral("delays and bounds are not negative"));
    for (const QString& text : parser.values(nodeOption)) {
        NodeOptions node;
        if (!ParseNode(text, &node))
            return Fail(QStringLiteral("bad --node %1").arg(text));
        options.nodes.append(node);
    }
    // One node on the server's own address with weight 1; the probe value, drop rate and delay
    // keep their defaults of 50, 0 and 0.
    if (options.nodes.isEmpty())
        options.nodes.append(NodeOptions { options.serverAddress, 10002, 1 });
    options.database = parser.value(dbOption);
    options.eventLog = parser.value(logOption);
    options.recordDir = parser.value(recordOption);
    options.prompt = parser.value(promptOption);
    options.planFile = parser.value(planOption);

    QString error;
    GatewayEventLog log;
    // Opened only after the options have passed their checks, so a mistyped number leaves no log
    // file behind. It must be open before the first Write below.
    if (!log.Open(options.eventLog, &error))
        return Fail(error);
    NumberingPlan plan;
    if (!options.planFile.isEmpty() && !plan.Load(options.planFile, &error))
        return Fail(error);
    CardBook cards;
    // Without --db the book stays closed and its Check returns card query failed at once, before
    // looking at the card.
    if (!options.database.isEmpty() && !cards.Open(options.database, &error))
        return Fail(error);
    if (!options.recordDir.isEmpty() && !platform::OwnerOnly::PrepareFolder(options.recordDir, &error))
        return Fail(error);
    std::vector<int16_t> prompt = DefaultPrompt();
    if (!options.prompt.isEmpty()) {
        int rate = 0;
        // The rate must match exactly, as nothing here resamples. A file that fails ends the run;
        // the tone is used only when no file is named.
        if (!WavWriter::Read(options.prompt, &prompt, &rate) || rate != VoiceCodec::SAMPLE_RATE)
            return Fail(QStringLiteral("%1 is not a 16 kHz mono 16-bit WAV").arg(options.prompt));
    }
    SimpleCallBinding binding;
    if (!binding.Load(&error))
        return Fail(error);

    QJsonArray nodes;
    for (const NodeOptions& n : options.nodes)
        nodes.append(QStringLiteral("%1:%2").arg(n.address).arg(n.port));
    log.Write(QStringLiteral("gateway"), QStringLiteral("start"),
        { { QStringLiteral("nodes"), nodes }, { QStringLiteral("cards"), !options.database.isEmpty() },
            { QStringLiteral("max_calls"), options.maxCalls }, { QStringLiteral("max_seconds"), options.maxSeconds } });
    if (options.database.isEmpty())
        log.Write(QStringLiteral("gateway"), QStringLiteral("no_account_store"),
            { { QStringLiteral("note"), QStringLiteral("every card check fails (result 4) without --db") } });

    // Counted over all nodes together, and only when --max-calls sets a bound.
    int callsEnded = 0;
    // Quitting only asks the event loop to end: exec returns later, and the teardown happens after
    // it in main.
    auto stop = [&log](const QString& why) {
        log.Write(QStringLiteral("gateway"), QStringLiteral("stop"), { { QStringLiteral("why"), why } });
        QCoreApplication::quit();
    };
    // Each node keeps its own copy of this struct, so it must be filled before the first node is
    // made. The pointers are borrowed: what they point to is declared before the nodes' block and
    // outlives them.
    CallNode::Shared shared;
    shared.options = &options;
    shared.binding = &binding;
    shared.log = &log;
    shared.plan = &plan;
    shared.cards = &cards;
    shared.prompt = &prompt;
    shared.admission = admission;
    // Equality makes the stop fire once: with a bound of 2, the second ended call starts the
    // timer, and a third ending within the 300 ms takes the count to 3 and starts no other.
    shared.onCallEnded = [&] {
        // Let the last answers go out before the kernel is torn down.
        if (options.maxCalls > 0 && ++callsEnded == options.maxCalls)
            QTimer::singleShot(300, &app, [&] { stop(QStringLiteral("max-calls")); });
    };

    {
        // The block destroys the nodes first, then the server, while the binding, log and card
        // book they use are still alive. A failed start leaves by the same route, so whatever had
        // already started is torn down too.
        GatewayServer server(options, binding, log);
        std::vector<std::unique_ptr<CallNode>> callNodes;
        if (!server.Start(&error))
            return Fail(error);
        for (int i = 0; i < options.nodes.size(); ++i) {
            callNodes.push_back(std::make_unique<CallNode>(i, options.nodes[i], shared));
            if (!callNodes.back()->Start(&error))
                return Fail(error);
        }
        if (options.maxSeconds > 0)
            QTimer::singleShot(options.maxSeconds * 1000, &app, [&] { stop(QStringLiteral("max-seconds")); });
        // The handlers go in only once the pipe exists, so OnSignal has a valid descriptor to
        // write to. If no pipe can be made, both signals keep their default action and end the
        // process without a stop line.
        if (::pipe(g_signalPipe) == 0) {
            std::signal(SIGTERM, OnSignal);
            std::signal(SIGINT, OnSignal);
            auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
            QObject::connect(notifier, &QSocketNotifier::activated, &app, [&, notifier] {
                // The byte is never read, so the pipe stays readable and the notifier would fire
                // again and again until the loop ends.
                notifier->setEnabled(false);
                stop(QStringLiteral("signal"));
            });
        }
        // Printed once the server and all nodes have started, so a script can wait for it. The
        // flush matters when standard output is a pipe or file, where the line would otherwise sit
        // in the buffer.
        std::printf("oxu-gateway listening on %s:%d with %d call node(s)\n", qPrintable(options.serverAddress),
            options.serverPort, int(options.nodes.size()));
        std::fflush(stdout);
        // The calls are served inside this loop, on this thread, until stop() quits it.
        app.exec();
    }
    return 0;
}
