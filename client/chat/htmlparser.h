// The message-HTML operations with the table of the forty face codes
// ("`@0" .. "~^9"), for the chat manager to implement IHtmlParser with.
#pragma once

#include "client/chat/ihtmlparser.h"

#include <QHash>
#include <QString>

class HtmlParser : public IHtmlParser
{
public:
    // `programDir` holds the "faces" folder; empty means the program folder.
    explicit HtmlParser(const QString& programDir = QString());

    // Fills the forty entries of the face-code table.
    void initFaceCodes();
    const QHash<int, QString>& faceCodes() const { return m_faceCodes; }
    // The code of entry k (0..39).
    static QString faceCode(int k);

    void toHtml(const QFont& font, const QString& colour, QString& text) override;
    void imagesToFaceCodes(QString& html) override;
    void faceCodesToImages(QString& text) override;

private:
    QString facePrefix() const;
    static QString faceSuffix();

    QString m_programDir;
    QHash<int, QString> m_faceCodes;
};
