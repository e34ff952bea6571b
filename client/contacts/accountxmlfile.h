// One of the signed-in account's XML record files, "<program folder>/
// <account>/<root>.xml" (the event log, the recent contacts): a DOM document
// whose root element names the file, written whole after every change.
//
// The file is written atomically (a crash mid-write never leaves half a
// file). A file that exists but cannot be parsed, or has another root, is
// moved aside to "<file>.bad-<time>" and a new document is started, so one
// damaged file never stops the record from growing.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <functional>

class AccountXmlFile
{
public:
    enum LoadResult {
        Missing,      // no file (or no usable account): empty document
        Loaded,       // the file's document
        Recovered,    // a damaged file was moved aside; new document
    };

    explicit AccountXmlFile(const QString& rootName);

    QString rootName() const { return m_root; }

    // True when the account can name a folder: 1 to 98 letters, digits,
    // "_", "-", "@" and ".", not starting with "." (never "." or "..").
    static bool IsValidAccount(const QString& account);
    // "<program folder>/<account>/<root>.xml"; empty for an unusable account.
    static QString PathFor(const QString& account, const QString& rootName);
    // The path for the account signed in now (the hub's account).
    QString path() const;
    bool exists() const;

    // Reads the file into the document. Missing leaves the document empty
    // (null); Recovered leaves a new, empty document.
    LoadResult load();
    // A new document: the document type named after the root, the "xml"
    // processing instruction, the root element.
    void startNew();
    // Empties the document (no root).
    void clear();
    // The root element when the document has the expected root, else null.
    QDomElement root() const;
    bool hasRoot() const { return !root().isNull(); }
    QDomDocument& document() { return m_doc; }
    const QDomDocument& document() const { return m_doc; }

    // Writes the whole document, indent 0, UTF-8; false (file unchanged)
    // when it cannot be written.
    bool save() const;
    // Called after every successful save with the file's path: each state
    // the file passes through on disk (what a stopped program leaves).
    using SaveObserver = std::function<void(const QString& path)>;
    static void SetSaveObserver(SaveObserver observer);
    // Deletes the file; true when no file is left.
    bool remove() const;

    // The text without the characters XML 1.0 cannot hold (control
    // characters, lone surrogates, U+FFFE/U+FFFF). Names come from peers:
    // one such character would make the whole file unreadable.
    static QString XmlSafe(const QString& text);

    // The serialised form that save() writes.
    QByteArray serialize() const;

private:
    bool moveAside(const QString& path) const;

    QString m_root;
    QDomDocument m_doc;
};
