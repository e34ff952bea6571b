// The account's record of the system broadcasts already shown,
// "SysBroadcast.xml": root "SysBroadcast" with one "Broadcast" element (its
// "Text" attribute) per text, in the order shown.
#pragma once

#include <QDomDocument>
#include <QString>
#include <QStringList>

class SysBroadcastFile
{
public:
    explicit SysBroadcastFile(const QString& path);

    // Reads the file into the document and returns the recorded texts. A
    // missing file gives an empty document. A file that cannot be read or
    // parsed, or has another root, is moved aside to "<path>.bad" (so it
    // never blocks broadcasts again) and a new document is started.
    QStringList Load();
    // Appends the text to the document and writes the whole file at once
    // (a failed write leaves the earlier file intact). False when the file
    // cannot be written.
    bool Append(const QString& text);

    const QDomDocument& Document() const { return m_doc; }
    QString Path() const { return m_path; }

    static QStringList ReadTexts(const QDomElement& root);

private:
    void StartNewDocument();

    QString m_path;
    QDomDocument m_doc;
};
