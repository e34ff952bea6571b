// The form shared by the account's XML record files (event log, recent
// contacts, system broadcasts): a DOM document typed after its root element,
// always written with the same declaration line, whatever a load left in the
// document. Plain functions over QDomDocument; GUI thread, no state.
#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

class RecordDocument
{
public:
    // The declaration every save writes as the file's first line.
    static const char* const kDeclaration;

    // A new document: the document type named `root`, the "xml" processing
    // instruction and the empty root element.
    static QDomDocument Create(const QString& root);
    // The whole document, indent 0, UTF-8: kDeclaration on the first line,
    // then the document type and the nodes. A declaration the parser kept
    // from a loaded file is left out: the reader rewrites its quotes.
    static QByteArray Serialize(const QDomDocument& doc);
};
