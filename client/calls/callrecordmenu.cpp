/*
 * Keeps the recent calls in step between an INI file and the menu: ReadRecords and WriteRecords
 * move the list from and to disk, and rebuild turns it into entries. The list runs oldest first,
 * and rebuild alone reverses it for display. addRecord reads, changes and writes the list and then
 * rebuilds, while loadRecords and clearMenu leave the file alone and clearRecords leaves the menu
 * alone. Every rebuild also throws away the fixed entries and creates them again through
 * setupFixedEntries, so a pointer to one of them holds no longer than the next rebuild.
 */
#include "client/calls/callrecordmenu.h"

#include "client/calls/callrecordmenuitem.h"
#include "client/shell/accountfolder.h"
#include "client/shell/pentagon.h"
#include "client/shell/settingshealth.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const char kArray[] = "RecentlyRecords";

bool SignedIn()
{
    const int state = Pentagon::GetSharedState()->GetValue();
    return state == 2 || state == 3;
}

// The edit function captures the list by value, so it does not depend on the caller's list still
// being there when it runs.
void WriteRecords(const QString& path, const QList<RecentCallRecord>& records)
{
    if (path.isEmpty())
        return;
    // Replaced by a copy written whole, or left as it was and told; the
    // newest list is what is written once the disk takes it.
    SettingsHealth::EditIni(path, path, [records](QSettings& ini) {
        // The old array goes first: writing two calls over a stored five would otherwise leave the
        // keys of entries 3 to 5 behind.
        ini.remove(QString::fromLatin1(kArray));
        ini.beginWriteArray(QString::fromLatin1(kArray), int(records.size()));
        for (int i = 0; i < records.size(); ++i) {
            ini.setArrayIndex(i);
            ini.setValue(QStringLiteral("number"), records[i].number);
            ini.setValue(QStringLiteral("date"), records[i].date);
            ini.setValue(QStringLiteral("nickname"), records[i].nickname);
        }
        ini.endArray();
    });
}

} // namespace

CallRecordMenu::CallRecordMenu(QWidget* parent)
    : QMenu(parent)
{
    setupFixedEntries();
}

QString CallRecordMenu::RecordsPath()
{
    return AccountFolder::FilePath(Pentagon::GetCurrentUser()->GetAccount(), QStringLiteral("recentlyrecords.ini"));
}

QList<RecentCallRecord> CallRecordMenu::ReadRecords(const QString& path)
{
    QList<RecentCallRecord> records;
    QSettings ini(path, QSettings::IniFormat);
    // A missing file or array gives a count of 0, and so an empty list. The limit of MaxRecords is
    // applied in addRecord, not here.
    const int count = ini.beginReadArray(QString::fromLatin1(kArray));
    for (int i = 0; i < count; ++i) {
        ini.setArrayIndex(i);
        records.append({ini.value(QStringLiteral("number")).toString(), ini.value(QStringLiteral("date")).toString(),
                        ini.value(QStringLiteral("nickname")).toString()});
    }
    ini.endArray();
    return records;
}

int CallRecordMenu::addRecord(const CallRecordMenuItem& item)
{
    const QString path = RecordsPath();
    if (path.isEmpty() || !SignedIn())
        return 0;
    QList<RecentCallRecord> records;
    // Dropping the same number before appending moves a repeated call to the newest place:
    // A,B,C,D,E plus B gives A,C,D,E,B, and a further F then pushes A out.
    for (const RecentCallRecord& r : ReadRecords(path)) {
        if (r.number != item.number())
            records.append(r);
    }
    records.append({item.number(), item.date(), item.nickname()});
    while (records.size() > MaxRecords)
        records.removeFirst();
    WriteRecords(AccountFolder::WritableFilePath(Pentagon::GetCurrentUser()->GetAccount(),
                                                 QFileInfo(path).fileName()),
                 records);
    rebuild(records);
    return 0;
}

int CallRecordMenu::loadRecords()
{
    const QString path = RecordsPath();
    if (path.isEmpty() || !QFile::exists(path))
        return -1;
    rebuild(ReadRecords(path));
    return 0;
}

int CallRecordMenu::clearMenu()
{
    rebuild({});
    return 0;
}

void CallRecordMenu::clearRecords()
{
    const QString path = RecordsPath();
    if (path.isEmpty() || !QFile::exists(path))
        return;
    const QString writable =
        AccountFolder::WritableFilePath(Pentagon::GetCurrentUser()->GetAccount(), QFileInfo(path).fileName());
    SettingsHealth::EditIni(writable, writable, [](QSettings& ini) { ini.clear(); });
}

// Both steps are needed: clearRecords empties the file and rebuild empties the menu.
void CallRecordMenu::slot_ClearRecentlyRecords()
{
    clearRecords();
    rebuild({});
}

// actions() returns a copy of the list, so taking entries out does not disturb the loop over it.
void CallRecordMenu::rebuild(const QList<RecentCallRecord>& records)
{
    // The menu owns every entry. They go later, not now: this may run inside
    // the "Clear Recent Calls" entry's own triggered signal.
    for (QAction* action : actions()) {
        removeAction(action);
        if (action->parent() == this)
            action->deleteLater();
    }
    // Walks backwards, so the call stored last, the newest, ends up on top.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        auto* item = new CallRecordMenuItem(it->number, it->date, it->nickname, this);
        item->setData(1);
        addAction(item);
    }
    setupFixedEntries();
}

// Appends to the menu, so it must run after the calls were added. Data 0 marks an entry that is
// not a call, which DialMgr::slot_MenuItemTriggered skips.
void CallRecordMenu::setupFixedEntries()
{
    m_separator = addSeparator();
    m_viewHistory = addAction(QIcon(QStringLiteral(":/MainFrame/Resources/View.png")), QString());
    m_clear = addAction(QIcon(QStringLiteral(":/MainFrame/Resources/Trash.png")), QString());
    for (QAction* fixed : {m_separator, m_viewHistory, m_clear})
        fixed->setData(0);
    connect(m_viewHistory, &QAction::triggered, this, &CallRecordMenu::signal_ViewRecords);
    connect(m_clear, &QAction::triggered, this, &CallRecordMenu::slot_ClearRecentlyRecords);
    retranslateUi();
}

void CallRecordMenu::retranslateUi()
{
    m_viewHistory->setText(tr("View History"));
    m_clear->setText(tr("Clear Recent Calls"));
}

void CallRecordMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMenu::changeEvent(event);
}
