/*
 * Adds two things on top of the plain query rows: data() gives the nickname cell a picture chosen
 * by another column of the same row and cuts the displayed message text, while other requests go
 * to the base model unchanged. SmallAvatar is static and keeps its results in Qt's
 * application-wide pixmap cache.
 */
#include "client/shell/customchathistorysqlquerymodel.h"

#include "platform/wintext.h"

#include <QPixmapCache>

namespace {
const int kAvatarColumn = 2;
const int kNicknameColumn = 3;
const int kPlainMessageColumn = 17;
} // namespace

CustomChatHistorySqlQueryModel::CustomChatHistorySqlQueryModel(QObject* parent)
    : QSqlQueryModel(parent)
{
}

CustomChatHistorySqlQueryModel::~CustomChatHistorySqlQueryModel() = default;

QVariant CustomChatHistorySqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == kNicknameColumn) {
        const QModelIndex avatar = index.sibling(index.row(), kAvatarColumn);
        const QPixmap pixmap = SmallAvatar(QSqlQueryModel::data(avatar, Qt::DisplayRole).toInt());
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    // Only the display role is cut; Qt::EditRole still gives the whole text.
    if (role == Qt::DisplayRole && index.column() == kPlainMessageColumn)
        return platform::LeftWhole(QSqlQueryModel::data(index, role).toString(), kMaxShownCharacters);
    return QSqlQueryModel::data(index, role);
}

QPixmap CustomChatHistorySqlQueryModel::SmallAvatar(int pictureIndex)
{
    // The pictures are compiled in and never change: each is read and
    // scaled once, not for every cell that a list lays out or paints.
    const QString key = QStringLiteral("oxu-small-avatar-%1").arg(pictureIndex);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture.load(QStringLiteral(":/MainFrame/Resources/avatar/32x32/default_small_%1.png").arg(pictureIndex));
    // A picture that did not load is returned before the insert, so only usable ones are cached.
    if (picture.isNull())
        return picture;
    picture = picture.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPixmapCache::insert(key, picture);
    return picture;
}
