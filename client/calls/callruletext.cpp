/*
 * Builds the rule text as small HTML paragraphs from shared icon and plus-sign fragments and
 * translated words. The old text is cleared first, so it can be called again after a language
 * change.
 */
#include "client/calls/callruletext.h"

#include <QTextEdit>

void CallRuleText::Fill(QTextEdit* edit)
{
    const QString fixed = QStringLiteral("<img src=':/MainFrame/Resources/fixedphone_16x16.PNG' />  ");
    const QString cell = QStringLiteral("<img src=':/MainFrame/Resources/cellphone_16x16.PNG' />  ");
    const QString plus = QStringLiteral("<font color=red>+</font>");
    // Stands before the international code in both foreign lines; the domestic lines go without
    // it.
    const QString intl = QStringLiteral("<font color=red>00+</font>");
    edit->clear();
    edit->append(QStringLiteral("<font style='font-weight:bold'>%1:</font>").arg(tr("Domestic fixed-line telephone/cellphone")));
    // Reads as icon, area code, red plus, number; each append starts a new paragraph.
    edit->append(fixed + tr("Area code") + plus + tr("fixed-line telephone number (or little smart number)"));
    edit->append(cell + tr("Input number directly, without zero"));
    edit->append(QStringLiteral("<font style='font-weight:bold'>%1:</font>").arg(tr("Foreign fixed-line telephone/cellphone")));
    edit->append(fixed + intl + tr("International code") + plus + tr("Area code") + plus + tr("Fixed-line telephone number"));
    edit->append(cell + intl + tr("International code") + plus + tr("Cellphone number "));
    // Appending leaves the view at the last line; a reader starts at the top.
    edit->moveCursor(QTextCursor::Start);
}
