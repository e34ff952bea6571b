// Asks compiled translations for texts the way a running program does:
//   qmlookup <texts.json> <file.qm>...
// texts.json is the list trcontexts.py writes (context, source text,
// disambiguation, numerus, call site). Each .qm is loaded into a QTranslator
// and asked for every text; a text it has no translation for is listed with
// its call site. Exits 1 when any is missing, 2 on unreadable input.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qmlookup <texts.json> <file.qm>...\n");
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qmlookup: cannot read %s\n", argv[1]);
        return 2;
    }
    const QJsonArray texts = QJsonDocument::fromJson(list.readAll()).array();
    if (texts.isEmpty()) {
        std::fprintf(stderr, "qmlookup: no texts in %s\n", argv[1]);
        return 2;
    }
    int result = 0;
    for (int a = 2; a < argc; ++a) {
        const QString file = QString::fromLocal8Bit(argv[a]);
        QTranslator translator;
        if (!translator.load(file)) {
            std::fprintf(stderr, "qmlookup: cannot load %s\n", argv[a]);
            return 2;
        }
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        int missing = 0;
        for (const QJsonValue& v : texts) {
            const QJsonObject t = v.toObject();
            const QByteArray context = t.value("context").toString().toUtf8();
            const QByteArray source = t.value("source").toString().toUtf8();
            const QByteArray comment = t.value("comment").toString().toUtf8();
            const int n = t.value("numerus").toBool() ? 2 : -1;
            const QString shown =
                translator.translate(context.constData(), source.constData(),
                                     comment.isEmpty() ? nullptr : comment.constData(), n);
            if (shown.isEmpty()) {
                std::printf("%s: %s asks context \"%s\" for \"%s\": no translation\n", name.constData(),
                            qPrintable(t.value("where").toString()), context.constData(), source.constData());
                ++missing;
            }
        }
        if (missing > 0) {
            std::printf("%s: %d of %lld texts not found as the program asks for them\n", name.constData(), missing,
                        static_cast<long long>(texts.size()));
            result = 1;
        } else {
            std::printf("%s: all %lld texts found as the program asks for them\n", name.constData(),
                        static_cast<long long>(texts.size()));
        }
    }
    return result;
}
