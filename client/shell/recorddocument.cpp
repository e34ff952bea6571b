/*
 * Builds and writes XML record documents. A created document carries its own declaration node for
 * Qt's serialising, while Serialize skips that node and puts kDeclaration in front, so new and
 * loaded documents start with the same bytes.
 */
#include "client/shell/recorddocument.h"

#include <QDomImplementation>
#include <QDomNode>
#include <QIODevice>
#include <QTextStream>

const char* const RecordDocument::kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

namespace {

// The data of the "xml" instruction, so that a document serialised by Qt
// itself says the same as kDeclaration.
const char* const kDeclarationData = "version=\"1.0\" encoding=\"UTF-8\" ";

bool IsDeclaration(const QDomNode& node)
{
    return node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml");
}

} // namespace

QDomDocument RecordDocument::Create(const QString& root)
{
    QDomImplementation impl;
    QDomDocument doc(impl.createDocumentType(root, QString(), QString()));
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QString::fromLatin1(kDeclarationData)));
    doc.appendChild(doc.createElement(root));
    return doc;
}

QByteArray RecordDocument::Serialize(const QDomDocument& doc)
{
    QByteArray body;
    QTextStream out(&body, QIODevice::WriteOnly);
    out.setEncoding(QStringConverter::Utf8);
    // The document type is not among the child nodes the loop walks, so it is written on its own.
    doc.doctype().save(out, 0);
    for (QDomNode node = doc.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!IsDeclaration(node))
            node.save(out, 0);
    }
    // The stream buffers its output; body may be incomplete until this.
    out.flush();
    return QByteArray(kDeclaration) + '\n' + body;
}
