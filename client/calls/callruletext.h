// The call rules shown by the dial page and the phone-number dialogs: how
// domestic and foreign numbers are entered. Text for the user only; nothing
// composes or checks a number by it.
#pragma once

#include <QCoreApplication>

class QTextEdit;

class CallRuleText
{
    Q_DECLARE_TR_FUNCTIONS(CallRuleText)
public:
    // Clears `edit` and appends the six rule lines in the current language.
    static void Fill(QTextEdit* edit);
};
