// A list of rendered stored messages, one ChatHistoryItem per record of a
// contact.
#pragma once

#include <QString>
#include <QTreeWidget>

class ChatHistoryTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ChatHistoryTreeWidget(QWidget* parent = nullptr);

    void loadRecords(int kind, const QString& loginId);
};
