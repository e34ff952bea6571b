// Reads XML that came from outside (over the network, or from a file written
// with what came) within bounds that keep the cost in proportion to its
// size. The toolkit's readers are not: a document tree's cost grows faster
// than the square of how deep elements nest, and the stream reader's with
// the square of one element's attributes, with a deep stack of namespace
// declarations, and with a large document type declaration. So:
//   - before any of it is parsed, one pass over the text refuses a document
//     type declaration (nothing read from outside needs one) and a start tag
//     with more than kMaxAttributes attributes (counted as the "=" between
//     one "<" and the next, outside comments, CDATA and processing
//     instructions: an upper bound, since a well-formed value holds no "<");
//   - while it is read, elements may nest at most kMaxDepth deep and there
//     may be at most kMaxElements of them.
// Past a bound the reader stops with an error that says which. The text is
// decoded here (byte-order mark or the declaration's encoding, else UTF-8),
// so the pass and the parser see the same characters. Namespaces are not
// processed. Use it as a stream reader, or Check() a document before a
// document tree is built from it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class BoundedXmlReader
{
public:
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxElements = 100000;
    static constexpr int kMaxAttributes = 64;

    explicit BoundedXmlReader(const QByteArray& data);

    // The next token, as QXmlStreamReader::readNext(); Invalid, with
    // HasError(), once the document is not well-formed or goes past a bound.
    QXmlStreamReader::TokenType ReadNext();
    // The token read last: its name, attributes and text.
    const QXmlStreamReader& Token() const { return m_reader; }
    // 1 inside the root element, 2 inside its children, and so on.
    int Depth() const { return m_depth; }
    bool AtEnd() const { return m_reader.atEnd(); }
    bool HasError() const { return m_reader.hasError(); }
    // What is wrong with the document, with its line where the parser knows it.
    QString ErrorString() const;

    // Reads the whole document: an empty text when it is well-formed and
    // within the bounds, otherwise why not.
    static QString Check(const QByteArray& data);

private:
    // The decoded text; empty, with the refusal, when it is refused before
    // parsing.
    static QString Prepare(const QByteArray& data, QString* refusal);
    void Refuse(const QString& why);

    QString m_refusal;
    QString m_text;
    QXmlStreamReader m_reader;
    int m_depth = 0;
    int m_elements = 0;
    bool m_boundError = false;
};
