// The one-line title above the chat-record list: the contact whose history
// is shown, or the number of search hits.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class ChatHistoryCarrierTitle : public QWidget
{
    Q_OBJECT
public:
    explicit ChatHistoryCarrierTitle(QWidget* parent = nullptr);

    void showSearchResult(int count);
    void showContact(const QString& nickname, const QString& loginId);
    // Shown text keeps its language until the next show call.
    void retranslateUi();

    QLabel* iconLabel() const { return m_iconLabel; }
    QLabel* textLabel() const { return m_textLabel; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QString m_prefix;
    QString m_suffix;
    QString m_searchResult;
};
