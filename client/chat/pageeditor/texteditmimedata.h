// Mime data for a selection of the page editor: holds the selected fragment
// and renders "text/plain" and "text/html" only when someone asks for them.
#pragma once

#include <QMimeData>
#include <QTextDocumentFragment>

class QTextEditMimeData : public QMimeData
{
    Q_OBJECT
public:
    explicit QTextEditMimeData(const QTextDocumentFragment& fragment);

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    void setup() const;

    mutable QTextDocumentFragment fragment;
};
