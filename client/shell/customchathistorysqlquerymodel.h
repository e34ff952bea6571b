// The shared read model over the account's chat history table. The nickname
// cell carries the sender's small avatar.
#pragma once

#include <QPixmap>
#include <QSqlQueryModel>

class CustomChatHistorySqlQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit CustomChatHistorySqlQueryModel(QObject* parent = nullptr);
    ~CustomChatHistorySqlQueryModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The avatar of a picture index as lists show it (20 by 20); a null
    // pixmap when the resources have no such picture.
    static QPixmap SmallAvatar(int pictureIndex);
};
