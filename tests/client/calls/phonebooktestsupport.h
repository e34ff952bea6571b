// Shared pieces of the phone-book tests: a signed-in fixture with one phone
// book, rows as the service sends them, and finding rows by name.
#pragma once

#include "tests/client/calls/callstestsupport.h"

#include "client/calls/phonebook.h"
#include "client/calls/phonebooktableview.h"
#include "interfaces/logicrecords.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

struct BookRow
{
    int index;
    const char* name;
    const char* code;
    const char* number;
    int rowCode = 7;
};

inline StructPhoneBookItem BookItem(const BookRow& r)
{
    StructPhoneBookItem item;
    item.nPhoneIndex = r.index;
    item.nCode = r.rowCode;
    platform::ToWide(QString::fromUtf8(r.name), item.szPhoneName, std::size(item.szPhoneName));
    platform::ToWide(QString::fromLatin1(r.number), item.szPhoneNumber, std::size(item.szPhoneNumber));
    platform::ToWide(QStringLiteral("2"), item.szCountryKey, std::size(item.szCountryKey));
    platform::ToWide(QString::fromLatin1(r.code), item.szCountryCode, std::size(item.szCountryCode));
    return item;
}

inline CPhoneBookItemArray BookItems(std::initializer_list<BookRow> rows)
{
    CPhoneBookItemArray items;
    for (const BookRow& r : rows)
        items.Add(BookItem(r));
    return items;
}

// "name|code|number|index|code" of every table-model row, in model order.
inline QStringList ModelRows(const Phonebook& book)
{
    QStringList out;
    const QStandardItemModel* m = book.tableModel();
    for (int row = 0; row < m->rowCount(); ++row) {
        QStringList cells;
        for (int col : {1, 2, 3, 0, 4})
            cells << m->index(row, col).data().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The names the view shows, top to bottom.
inline QStringList ShownNames(const Phonebook& book)
{
    QStringList out;
    const QSortFilterProxyModel* f = book.filterModel();
    for (int row = 0; row < f->rowCount(); ++row)
        out << f->index(row, Phonebook::ColName).data().toString();
    return out;
}

// Selects the shown row of that name; false when none shows.
inline bool SelectName(Phonebook& book, const QString& name)
{
    const int row = ShownNames(book).indexOf(name);
    if (row < 0)
        return false;
    book.tableView()->selectRow(row);
    return true;
}
