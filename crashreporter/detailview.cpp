#include "crashreporter/detailview.h"

#include "platform/programdir.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

DetailView::DetailView(QWidget* parent)
    : QDialog(parent)
{
    m_textView = new QTextEdit(this);
    m_textView->setReadOnly(true);
    m_textView->setAcceptRichText(false);
    // A report is made of fixed-width columns and long lines.
    m_textView->setLineWrapMode(QTextEdit::NoWrap);
    const QFont fixed = ColumnFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_textView->setFont(fixed);
    // Tabs stop every eight characters, as in a terminal: the columns of the
    // user block (labels, then one or two tabs) line up on screen while the
    // file keeps its tabs.
    m_textView->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(QLatin1Char(' ')) * 8);
    m_printBtn = new QPushButton(this);
    connect(m_printBtn, &QPushButton::clicked, this, &DetailView::slot_Print);
    m_closeBtn = new QPushButton(this);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_printBtn);
    buttons->addWidget(m_closeBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textView);
    layout->addLayout(buttons);

    Retranslate();
    setModal(true);
    setFixedSize(600, 650);
}

namespace {

bool AsciiOfOneWidth(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char c = '!'; c <= '~'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) != width)
            return false;
    return width > 0;
}

} // namespace

QFont DetailView::ColumnFont(const QFont& wanted)
{
    if (AsciiOfOneWidth(wanted))
        return wanted;
    // The fonts that say they are of fixed pitch first; some whose letters
    // are of one width do not say so, and are found among the rest.
    QStringList families = QFontDatabase::families();
    std::stable_partition(families.begin(), families.end(),
                          [](const QString& family) { return QFontDatabase::isFixedPitch(family); });
    for (const QString& family : std::as_const(families)) {
        QFont font(wanted);
        font.setFamilies({family});
        if (AsciiOfOneWidth(font))
            return font;
    }
    return wanted;
}

void DetailView::Retranslate()
{
    setWindowTitle(tr("Crash Report"));
    m_printBtn->setText(tr("Print(&P)..."));
    m_closeBtn->setText(tr("Close(&C)"));
}

void DetailView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

void DetailView::ShowReport(const QString& fileName)
{
    LoadReport(fileName);
    showNormal();
}

void DetailView::LoadReport(const QString& fileName)
{
    QFile file(QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/dump/") + fileName);
    // The folder itself (no report name) is not a report.
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const bool cut = file.size() > kMaxShownBytes;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString text = cut ? in.read(kMaxShownBytes) : in.readAll();
    file.close();
    if (cut)
        text += QLatin1Char('\n') + tr("(The report is longer; the rest is not shown here but will be sent.)");
    // Plain text: nothing in a report is ever taken as markup.
    m_textView->setPlainText(text);
}

QString DetailView::Text() const
{
    return m_textView->toPlainText();
}

void DetailView::Print(QPrinter* printer)
{
    m_textView->document()->print(printer);
}

void DetailView::slot_Print()
{
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        Print(&printer);
}
