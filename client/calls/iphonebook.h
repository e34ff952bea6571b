// The phone book's two questions for other windows. The operation order is
// fixed. The dial page stores its phone book's face in the current-user
// record; until then there is none and every caller asks nobody.
#pragma once

#include <QString>

class IPhoneBook
{
public:
    // True when a row has exactly this country code and number; with
    // `includeSelected` false the selected row does not count.
    virtual bool IsCertainNumberExist(const QString& name, const QString& code, const QString& number,
                                      bool includeSelected) = 0;
    // The name of the first row whose code followed by its number equals
    // `dialled`; empty when there is none.
    virtual QString GetCertainNumberName(const QString& dialled) = 0;

protected:
    ~IPhoneBook() = default;
};
