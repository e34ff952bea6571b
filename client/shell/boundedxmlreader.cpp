/*
 * Decodes the bytes once, scans the text in one pass, and only then lets the stream reader parse
 * it, with ReadNext counting depth and elements on the way. A refusal by the decoding, the scan or
 * a bound is raised as an error on the stream reader itself, so callers see one error state
 * whatever stopped the document.
 */
#include "client/shell/boundedxmlreader.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

// The encoding named by the XML declaration, when there is one.
QByteArray DeclaredEncoding(const QByteArray& data)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*?\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // The declaration is ASCII and comes first.
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(data.left(256)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

std::optional<QString> Decode(const QByteArray& data, QString* why)
{
    QStringDecoder decoder;
    // Given '<' as the expected first character, this also recognises UTF-16 and UTF-32 without a
    // byte-order mark: 3C 00 3F 00 is little-endian UTF-16. The declaration search could not read
    // such data, as it expects one byte per character.
    if (const auto found = QStringConverter::encodingForData(data, u'<')) {
        decoder = QStringDecoder(*found);
    } else {
        const QByteArray name = DeclaredEncoding(data);
        decoder = name.isEmpty() ? QStringDecoder(QStringConverter::Utf8) : QStringDecoder(name.constData());
        if (!decoder.isValid()) {
            *why = QStringLiteral("it is in an unknown encoding (%1)").arg(QString::fromLatin1(name));
            return std::nullopt;
        }
    }
    // decode() returns a lazy object, and storing it in a QString runs the conversion; hasError()
    // means something only after that.
    QString text = decoder.decode(data);
    if (decoder.hasError()) {
        *why = QStringLiteral("it is not in the encoding it names");
        return std::nullopt;
    }
    return text;
}

// The pass before parsing (see the header): empty, or why the text is
// refused. Linear: every jump goes forward.
QString Prescan(const QString& text)
{
    int attributes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('=')) {
            // An "=" inside a value or in the text after the tag counts too. 64 of them pass and
            // the 65th refuses the document.
            if (++attributes > BoundedXmlReader::kMaxAttributes)
                return QStringLiteral("an element has more than %1 attributes").arg(BoundedXmlReader::kMaxAttributes);
            continue;
        }
        if (c != QLatin1Char('<'))
            continue;
        attributes = 0;
        const QStringView rest = QStringView(text).mid(i);
        // The order of the tests matters: "<!--" and "<![CDATA[" also begin with "<!", and would
        // be refused as document type declarations if that test came first.
        QLatin1StringView end;
        if (rest.startsWith(QLatin1StringView("<!--")))
            end = QLatin1StringView("-->");
        else if (rest.startsWith(QLatin1StringView("<![CDATA[")))
            end = QLatin1StringView("]]>");
        else if (rest.startsWith(QLatin1StringView("<?")))
            end = QLatin1StringView("?>");
        else if (rest.startsWith(QLatin1StringView("<!")))
            return QStringLiteral("it has a document type declaration");
        else
            continue;
        const qsizetype close = text.indexOf(end, i + 2);
        // Unterminated: the parser says so.
        if (close < 0)
            break;
        // Stops on the terminator's last character, and the loop's ++i steps past it: for
        // "<!--a-->" at 0, close is 5 and i becomes 7.
        i = close + end.size() - 1;
    }
    return {};
}

} // namespace

QString BoundedXmlReader::Prepare(const QByteArray& data, QString* refusal)
{
    const std::optional<QString> text = Decode(data, refusal);
    if (!text)
        return {};
    *refusal = Prescan(*text);
    return refusal->isEmpty() ? *text : QString();
}

// Relies on the order of the members in the header: m_refusal must be constructed before Prepare
// writes into it, and m_text before m_reader takes it.
BoundedXmlReader::BoundedXmlReader(const QByteArray& data)
    : m_text(Prepare(data, &m_refusal))
    , m_reader(m_text)
{
    m_reader.setNamespaceProcessing(false);
    if (!m_refusal.isEmpty())
        Refuse(m_refusal);
}

void BoundedXmlReader::Refuse(const QString& why)
{
    // Marks the error as one of ours, so that ErrorString gives the reason as it stands instead of
    // calling the document malformed.
    m_boundError = true;
    m_reader.raiseError(why);
}

QXmlStreamReader::TokenType BoundedXmlReader::ReadNext()
{
    // Invalid is also the answer after a clean end, where HasError() is false; a loop should test
    // AtEnd().
    if (m_reader.atEnd())
        return QXmlStreamReader::Invalid;
    const QXmlStreamReader::TokenType type = m_reader.readNext();
    if (type == QXmlStreamReader::StartElement) {
        // The root brings the depth to 1, so 64 nested elements pass and the 65th is refused.
        if (++m_depth > kMaxDepth)
            Refuse(QStringLiteral("its elements nest more than %1 deep").arg(kMaxDepth));
        else if (++m_elements > kMaxElements)
            Refuse(QStringLiteral("it has more than %1 elements").arg(kMaxElements));
    } else if (type == QXmlStreamReader::EndElement) {
        // On an end token Depth() is therefore already the parent's, and 0 after the root's end.
        --m_depth;
    } else if (type == QXmlStreamReader::DTD) {
        Refuse(QStringLiteral("it has a document type declaration"));
    }
    // Asked again because Refuse may have run just above: the token that broke a bound is not
    // handed out.
    return m_reader.hasError() ? QXmlStreamReader::Invalid : type;
}

QString BoundedXmlReader::ErrorString() const
{
    if (!m_reader.hasError())
        return {};
    if (m_boundError)
        return m_reader.errorString();
    return QStringLiteral("it is not well-formed XML (line %1: %2)")
        .arg(m_reader.lineNumber())
        .arg(m_reader.errorString());
}

QString BoundedXmlReader::Check(const QByteArray& data)
{
    BoundedXmlReader reader(data);
    while (!reader.AtEnd())
        reader.ReadNext();
    return reader.ErrorString();
}
