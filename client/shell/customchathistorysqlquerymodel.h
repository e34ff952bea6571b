// The shared read model over the account's chat history table. The nickname
// cell carries the sender's small avatar; the message cell shows the
// beginning of the message's text (a list shows one line of it).
#pragma once

#include <QPixmap>
#include <QSqlQueryModel>

class CustomChatHistorySqlQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit CustomChatHistorySqlQueryModel(QObject* parent = nullptr);
    ~CustomChatHistorySqlQueryModel() override;

    // Characters of a message's text a message cell shows: the record keeps
    // the whole text, and a cell lays out all it is given at every paint.
    static constexpr int kMaxShownCharacters = 200;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The avatar of a picture index as lists show it (20 by 20); a null
    // pixmap when the resources have no such picture.
    static QPixmap SmallAvatar(int pictureIndex);
};
