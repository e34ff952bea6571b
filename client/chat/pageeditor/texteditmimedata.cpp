/*
 * Offers the selection in two formats but converts it on the first request, after which the base
 * class serves the stored data.
 */
#include "client/chat/pageeditor/texteditmimedata.h"

QTextEditMimeData::QTextEditMimeData(const QTextDocumentFragment& fragment)
    : fragment(fragment)
{
}

QStringList QTextEditMimeData::formats() const
{
    if (!fragment.isEmpty())
        return {QStringLiteral("text/plain"), QStringLiteral("text/html")};
    return QMimeData::formats();
}

QVariant QTextEditMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (!fragment.isEmpty())
        setup();
    return QMimeData::retrieveData(mimeType, type);
}

// Emptying the fragment at the end marks the conversion as done, so it runs once.
void QTextEditMimeData::setup() const
{
    auto* self = const_cast<QTextEditMimeData*>(this);
    self->setData(QStringLiteral("text/html"), fragment.toHtml().toUtf8());
    self->setText(fragment.toPlainText());
    fragment = QTextDocumentFragment();
}
