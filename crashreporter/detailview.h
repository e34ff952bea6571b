// The crash reporter's read-only view of the crash report, with printing
// (to a printer or to a PDF file through the print dialog). The report is
// shown as plain text, exactly as the crash handler wrote it.
//
// GUI thread only; owned by the Fellwick dialog.
#pragma once

#include <QDialog>

class QFont;
class QPrinter;
class QPushButton;
class QTextEdit;

class DetailView : public QDialog
{
    Q_OBJECT

public:
    explicit DetailView(QWidget* parent = nullptr);

    // Loads "<program folder>/dump/<fileName>" and shows the view.
    void ShowReport(const QString& fileName);
    // Keeps the text shown before when the file does not open.
    void LoadReport(const QString& fileName);
    void Retranslate();

    // Prints the report as shown.
    void Print(QPrinter* printer);
    QString Text() const;

    // A report bigger than this is shown cut, with a note at the end.
    static constexpr qint64 kMaxShownBytes = 8 * 1024 * 1024;

    // The font a report is shown in: the wanted one when its printable ASCII
    // characters all have one width, else the first installed font whose
    // do (the wanted one when none does), so a report's columns line up
    // whatever the machine calls its fixed font.
    static QFont ColumnFont(const QFont& wanted);

private slots:
    void slot_Print();

protected:
    void changeEvent(QEvent* event) override;

private:
    QTextEdit* m_textView = nullptr;
    QPushButton* m_printBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
};
