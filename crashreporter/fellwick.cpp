/*
 * Runs the crash dialog from the first language choice to the program's exit code. The constructor
 * builds the widgets, and the OK button either starts sending or posts the quit event. Sending is
 * driven by events: SendReport fills m_uploadTable, completes the report and starts the FTP
 * client, then slot_FtpCommandFinished and UploadNextFile take turns until the table is empty.
 * Sending ends either in PostQuit, with exit code 0, or in FailSend, with exit code 1. m_sending,
 * set at the start of SendReport, decides whether quitting or closing may still delete dump files.
 */
#include "crashreporter/fellwick.h"

#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "crashreporter/detailview.h"
#include "crashreporter/ftpclient.h"
#include "platform/programdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One entry of the language box. The text is UTF-8 and shown to the user; the key is Latin-1 and
// stored as the item's data, where SelectLanguage looks it up.
struct LanguageItem
{
    const char* text;
    const char* key;
};

// Shown as they stand in every language.
const LanguageItem kLanguages[] = {
    {"Chinese Simplified (简体中文)", "fellwick_ZH"},
    {"Chinese Traditional (繁体中文)", "fellwick_TR"},
    {"English (English)", "fellwick_EN"},
};

// The client's language keys are "oxu_<XX>", the reporter's "fellwick_<XX>".
const char kClientLanguagePrefix[] = "oxu_";
const char kDefaultLanguage[] = "fellwick_ZH";

// Has no slash at its end, so callers add one before the name they append.
QString ProgramFolder()
{
    return QString::fromStdString(platform::ProgramDir());
}

// Every entry a crash handler may leave, also files without a dot in the name
// (a core file) and hidden ones, so that the folder can be removed.
constexpr QDir::Filters kDumpEntries = QDir::Files | QDir::Hidden | QDir::System;

} // namespace

Fellwick::Fellwick(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    m_apologyLabel = new QLabel(this);
    m_apologyLabel->setWordWrap(true);
    m_logo = new QLabel(this);
    m_logo->setFixedSize(64, 64);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/Fellwick/Resources/OXU_logo.png")));
    m_languageBox = new QComboBox(this);
    m_languageBox->setFixedHeight(20);
    m_explanationLabel = new QLabel(this);
    m_explanationLabel->setWordWrap(true);
    m_userBox = new QGroupBox(this);
    m_cardLabel = new QLabel(m_userBox);
    m_cardEdit = new QLineEdit(m_userBox);
    m_nameLabel = new QLabel(m_userBox);
    m_nameEdit = new QLineEdit(m_userBox);
    m_cellphoneLabel = new QLabel(m_userBox);
    m_cellphoneEdit = new QLineEdit(m_userBox);
    m_fixedphoneLabel = new QLabel(m_userBox);
    m_fixedphoneEdit = new QLineEdit(m_userBox);
    m_emailLabel = new QLabel(m_userBox);
    m_emailEdit = new QLineEdit(m_userBox);
    m_addressLabel = new QLabel(m_userBox);
    m_addressEdit = new QLineEdit(m_userBox);
    m_operationEdit = new QTextEdit(m_userBox);
    // The user's words go into a text report: no pasted formatting.
    m_operationEdit->setAcceptRichText(false);
    m_restartBox = new QCheckBox(this);
    m_restartBox->setChecked(true);
    m_sendBox = new QCheckBox(this);
    m_sendBox->setChecked(true);
    m_detailBtn = new QPushButton(this);
    m_okBtn = new QPushButton(this);
    m_okBtn->setDefault(true);

    // The box is filled before its signal is connected: the first item added becomes the current
    // one, which would otherwise switch the language while the dialog is still being built.
    for (const LanguageItem& item : kLanguages)
        m_languageBox->addItem(QString::fromUtf8(item.text), QString::fromLatin1(item.key));
    connect(m_languageBox, &QComboBox::currentIndexChanged, this, &Fellwick::slot_SetLanguage);
    connect(m_detailBtn, &QPushButton::clicked, this, &Fellwick::slot_DetailClicked);
    connect(m_okBtn, &QPushButton::clicked, this, &Fellwick::slot_OkBtnClicked);

    auto* languageRow = new QHBoxLayout;
    languageRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    languageRow->addWidget(m_languageBox);
    auto* headingText = new QVBoxLayout;
    headingText->addWidget(m_apologyLabel);
    headingText->addLayout(languageRow);
    auto* heading = new QHBoxLayout;
    heading->addWidget(m_logo);
    heading->addLayout(headingText);

    auto* grid = new QGridLayout;
    grid->addWidget(m_cardLabel, 0, 0);
    grid->addWidget(m_cardEdit, 0, 1);
    grid->addWidget(m_nameLabel, 0, 2);
    grid->addWidget(m_nameEdit, 0, 3);
    grid->addWidget(m_cellphoneLabel, 1, 0);
    grid->addWidget(m_cellphoneEdit, 1, 1);
    grid->addWidget(m_fixedphoneLabel, 1, 2);
    grid->addWidget(m_fixedphoneEdit, 1, 3);
    grid->addWidget(m_emailLabel, 2, 0);
    grid->addWidget(m_emailEdit, 2, 1);
    grid->addWidget(m_addressLabel, 2, 2);
    grid->addWidget(m_addressEdit, 2, 3);
    auto* userLayout = new QVBoxLayout(m_userBox);
    userLayout->addLayout(grid);
    userLayout->addWidget(m_operationEdit);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restartBox);
    buttons->addWidget(m_sendBox);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_detailBtn);
    buttons->addWidget(m_okBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(m_explanationLabel);
    layout->addWidget(m_userBox);
    layout->addLayout(buttons);

    // Needs every widget in place, as it sets their texts without checking for null.
    Retranslate();
    setFixedSize(550, 450);
}

// These three objects are created without a parent, so Qt does not delete them with the dialog.
// Each may still be null, which delete accepts. The FTP client goes before the file, because its
// last put was given a pointer to that file.
Fellwick::~Fellwick()
{
    delete m_detailView;
    delete m_ftp;
    delete m_uploadFile;
}

QString Fellwick::DumpFolder()
{
    return ProgramFolder() + QStringLiteral("/dump/");
}

QString Fellwick::ClientProgram()
{
    return ProgramFolder() + QStringLiteral("/Oxu");
}

void Fellwick::Retranslate()
{
    setWindowTitle(tr("OXU Fellwick"));
    // Only the last path part is shown, so the user reads "Oxu" and not the whole path.
    m_apologyLabel->setText(
        tr("Very sorry, %1 crashed. It will exit automatically. We apologize for the inconvenience sincerely.")
            .arg(QFileInfo(ClientProgram()).fileName()));
    m_explanationLabel->setText(QStringLiteral("\n")
        + tr("Maybe the crash will result in the incomplete task, we are very sorry for that.")
        + QStringLiteral("\n\n")
        + tr("We appreciate that you send the crash report to us (Marlowen Co., LTD.). It will help us to improve "
             "the quality of the software. We recommend that you provide your information to us, for the further "
             "contact.")
        + QStringLiteral("\n\n")
        + tr("This report will be totally used as a technical data and be kept in secret. It will not in commercial use.")
        + QStringLiteral("\n"));
    m_cardLabel->setText(tr("OXU Card"));
    m_nameLabel->setText(tr("Name"));
    m_cellphoneLabel->setText(tr("Cellphone"));
    m_fixedphoneLabel->setText(tr("Fixed phone"));
    m_emailLabel->setText(tr("E-mail"));
    m_addressLabel->setText(tr("Address"));
    // A prompt only: what the user writes is never mixed with it. The report
    // carries the user's words, or this question when he wrote nothing.
    m_operationEdit->setPlaceholderText(tr("What's your operation when the program crash?"));
    m_restartBox->setText(tr("Restart OXU"));
    m_sendBox->setText(tr("Send Report(&S)"));
    m_detailBtn->setText(tr("View Detail(&D)"));
    m_okBtn->setText(tr("OK(&O)"));
}

// Paints a white band over pixel rows 0 to 84 behind the heading, then a grey-blue line on row 86
// and a white one on row 87. The positions are fixed, which works because the dialog's size is
// fixed too.
void Fellwick::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 85), Qt::white);
    painter.setPen(QPen(QColor(127, 157, 185), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(0, 86, width(), 86);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(0, 87, width(), 87);
    QDialog::paintEvent(event);
}

void Fellwick::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

// Turns the stored client key into a reporter key and accepts it only when kLanguages lists it.
// "oxu_TR" gives "fellwick_TR"; "oxu_FR" would give "fellwick_FR", which is not listed, so the
// default is returned.
QString Fellwick::UserLanguage()
{
    const GlobalSettings settings;
    const QString account = settings.GetValue(QStringLiteral("RecentUser")).toString();
    const QString language = settings.GetAccountValue(account, QStringLiteral("Language")).toString();
    if (language.startsWith(QLatin1String(kClientLanguagePrefix))) {
        // sizeof counts the terminating zero: 5 - 1 = 4 characters are dropped, leaving "EN" of
        // "oxu_EN".
        const QString key = QStringLiteral("fellwick_") + language.mid(int(sizeof(kClientLanguagePrefix)) - 1);
        for (const LanguageItem& item : kLanguages)
            if (key == QLatin1String(item.key))
                return key;
    }
    return QString::fromLatin1(kDefaultLanguage);
}

// An unknown key changes nothing.
void Fellwick::SelectLanguage(const QString& key)
{
    const int index = m_languageBox->findData(key);
    if (index < 0)
        return;
    {
        // Qt reports an index change only when the index differs, and the first language is
        // already current after construction. With the signal blocked and the slot called by hand,
        // the switch happens exactly once in either case.
        const QSignalBlocker quiet(m_languageBox);
        m_languageBox->setCurrentIndex(index);
    }
    slot_SetLanguage(index);
}

// "a/b/x.txt" becomes "x.txt". A name that ends in a slash becomes empty, and ReportFileName then
// falls back to the newest report.
void Fellwick::SetNamedReport(const QString& name)
{
    m_namedReport = QFileInfo(name).fileName();
}

// The leading line end sets the block apart from the report's last line. With tab stops every
// eight characters each value starts in column 16: "Name:" has 5 characters and needs two tabs (8,
// then 16), while "Address:" has 8 and "Fixedphone:" 11, so one tab is enough. Each value is
// filled into its own string, so a "%1" typed by the user is not replaced by a later value.
QByteArray Fellwick::ReportBlock(const UserDetails& d)
{
    QString block = QStringLiteral("\n*****USER INFORMATION*****\n\n");
    block += QStringLiteral("OXU Card:\t%1\n").arg(d.card);
    block += QStringLiteral("Name:\t\t%1\n").arg(d.name);
    block += QStringLiteral("Cellphone:\t%1\n").arg(d.cellphone);
    block += QStringLiteral("Fixedphone:\t%1\n").arg(d.fixedphone);
    block += QStringLiteral("Email:\t\t%1\n").arg(d.email);
    block += QStringLiteral("Address:\t%1\n").arg(d.address);
    block += QStringLiteral("Operation:\t%1\n").arg(d.operation);
    return block.toUtf8();
}

// Blanks alone count as typed text. The question comes in the language the dialog shows at the
// time.
QString Fellwick::OperationText() const
{
    const QString typed = m_operationEdit->toPlainText();
    return typed.isEmpty() ? m_operationEdit->placeholderText() : typed;
}

// Does not set the texts itself: they are renewed by changeEvent when Qt delivers a LanguageChange
// event.
void Fellwick::slot_SetLanguage(int index)
{
    Application::setLanguage(m_languageBox->itemData(index).toString());
}

// The view is built on the first click and reused afterwards, but the report is chosen and read
// anew on each click, so changes in the dump folder show up.
void Fellwick::slot_DetailClicked()
{
    if (!m_detailView)
        m_detailView = new DetailView(nullptr);
    m_detailView->ShowReport(ReportFileName());
}

// The restart comes first, so the client does not wait for the upload. It is started detached and
// so outlives this program. With sending unchecked, m_sending is still false when the quit event
// arrives, and customEvent then clears the dump folder.
void Fellwick::slot_OkBtnClicked()
{
    if (m_restartBox->isChecked()) {
        const QString program = ClientProgram();
        QProcess::startDetached(program, {}, ProgramFolder());
    }
    if (m_sendBox->isChecked()) {
        hide();
        SendReport();
    } else {
        PostQuit();
    }
}

// Bare file names without the folder. A missing folder gives an empty list, which SendReport
// treats as nothing to send.
QStringList Fellwick::DumpFiles() const
{
    return QDir(DumpFolder()).entryList(kDumpEntries, QDir::Name | QDir::IgnoreCase);
}

// Looks at the folder on every call, so the answer can change while the dialog is open. An empty
// m_namedReport fails the ".txt" test and leads on to the newest report.
QString Fellwick::ReportFileName()
{
    const QDir folder(DumpFolder());
    if (m_namedReport.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)
        && QFileInfo(folder.filePath(m_namedReport)).isFile())
        return m_namedReport;
    const QFileInfoList reports = folder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::NoSort);
    if (reports.isEmpty())
        return QString();
    // A "less than" for max_element: the later time wins, and equal times are settled by name, so
    // of a.txt and b.txt written at the same moment b.txt is taken. Without the second test the
    // result would depend on the unsorted folder listing.
    const auto newer = [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    };
    return std::max_element(reports.cbegin(), reports.cend(), newer)->fileName();
}

// Prepares the upload and returns while it is still to run; the rest happens in
// slot_FtpCommandFinished. The details are appended before any file is put, so the copy sent
// contains them. Each early return has first called PostQuit or FailSend, as nothing else would
// end the program now.
void Fellwick::SendReport()
{
    // From here on the program ends only through the quit event or a failure
    // message, never because its last window went away.
    m_sending = true;
    QGuiApplication::setQuitOnLastWindowClosed(false);

    m_uploadTable.clear();
    m_failedFiles.clear();
    const QString folder = DumpFolder();
    for (const QString& name : DumpFiles())
        m_uploadTable.insert(name, folder + name);
    // An empty folder is no failure: the quit event removes it and the exit code is 0.
    if (m_uploadTable.isEmpty()) {
        PostQuit();
        return;
    }

    const QString reportName = ReportFileName();
    QFile report(folder + reportName);
    // The folder can hold files, such as a core file, and still no "*.txt" report. Nothing is sent
    // then, as there is nowhere to put the user's details.
    if (reportName.isEmpty() || !report.open(QIODevice::Append | QIODevice::Text)) {
        FailSend(tr("The crash report in %1 could not be opened.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    UserDetails details;
    details.card = m_cardEdit->text();
    details.name = m_nameEdit->text();
    details.cellphone = m_cellphoneEdit->text();
    details.fixedphone = m_fixedphoneEdit->text();
    details.email = m_emailEdit->text();
    details.address = m_addressEdit->text();
    details.operation = OperationText();
    const QByteArray block = ReportBlock(details);
    // QFile buffers writes, so a full disk may show only at the flush; both results count.
    const bool written = report.write(block) == block.size() && report.flush();
    report.close();
    if (!written) {
        FailSend(tr("Your details could not be added to the crash report %1.").arg(reportName));
        return;
    }

    const QString settingsPath = ProgramFolder() + QStringLiteral("/settings.ini");
    if (!QFile::exists(settingsPath)) {
        FailSend(tr("No report server is set up (there is no settings.ini)."));
        return;
    }
    const QSettings settings(settingsPath, QSettings::IniFormat);
    const QString address = settings.value(QStringLiteral("UpdateServer/address")).toString();
    const QString user = settings.value(QStringLiteral("UpdateServer/username")).toString();
    const QString password = settings.value(QStringLiteral("UpdateServer/password")).toString();
    if (address.trimmed().isEmpty()) {
        FailSend(tr("No report server is set up (settings.ini names no server address)."));
        return;
    }

    m_ftp = new FtpClient;
    // Connected before the first command is given, so that its result is not missed. The log-in is
    // requested without waiting here for the connection; both results arrive in the slot.
    connect(m_ftp, &FtpClient::commandFinished, this, &Fellwick::slot_FtpCommandFinished);
    m_ftp->connectToHost(address, kFtpPort);
    m_ftp->login(user, password);
}

// Moves the upload on by one step for each finished command. The command is told by
// currentCommand, not by the id. After a failed connection or log-in CloseFtp cuts the signal, so
// later results do not bring up a second message.
void Fellwick::slot_FtpCommandFinished(int, bool error)
{
    if (!m_ftp)
        return;
    switch (m_ftp->currentCommand()) {
    case FtpClient::ConnectToHost:
        if (error) {
            // The error text is read before CloseFtp gives the client another command.
            const QString reason = tr("The report server could not be reached (%1).").arg(m_ftp->errorString());
            CloseFtp();
            FailSend(reason);
        }
        break;
    case FtpClient::Login:
        if (error) {
            const QString reason = tr("The report server refused the log-in (%1).").arg(m_ftp->errorString());
            CloseFtp();
            FailSend(reason);
        } else if (m_ftp->state() == FtpClient::LoggedIn) {
            UploadNextFile();
        }
        break;
    // Handles the result for the file UploadNextFile opened last. If the second of three files is
    // refused, the first and third are still sent and removed, and the final message names the
    // second. m_failedReason holds only the latest refusal's text.
    case FtpClient::Put: {
        const QString name = m_uploadFile ? QFileInfo(m_uploadFile->fileName()).fileName() : QString();
        if (m_uploadFile)
            m_uploadFile->close();
        // The other files still go; what the server did not take stays.
        if (error) {
            m_failedFiles << name;
            m_failedReason = m_ftp->errorString();
        } else if (m_uploadFile) {
            ForgetSent(m_uploadFile->fileName());
        }
        // UploadNextFile takes a file out of the table as its put starts, so an empty table here
        // means that the last put has finished.
        if (m_uploadTable.isEmpty()) {
            CloseFtp();
            if (m_failedFiles.isEmpty())
                PostQuit();
            else
                FailSend(tr("The report server did not accept %1 (%2).")
                             .arg(m_failedFiles.join(QStringLiteral(", ")), m_failedReason));
        } else {
            UploadNextFile();
        }
        break;
    }
    default:
        break;
    }
}

// Starts the put of the first file in the table. A file that cannot be opened here ends the whole
// upload, unlike one the server refuses: the files after it are not tried and stay in the folder.
void Fellwick::UploadNextFile()
{
    if (m_uploadTable.isEmpty())
        return;
    const auto first = m_uploadTable.cbegin();
    // Copies, because removing the entry below makes the iterator invalid.
    const QString name = first.key();
    const QString path = first.value();
    // The previous file's put has finished by now, so its object is no longer being read from.
    delete m_uploadFile;
    m_uploadFile = new QFile(path);
    if (m_uploadFile->open(QIODevice::ReadOnly)) {
        m_ftp->put(m_uploadFile, name, FtpClient::Binary);
        m_uploadTable.remove(name);
        return;
    }
    m_uploadFile->close();
    CloseFtp();
    FailSend(tr("The crash file %1 could not be read.").arg(name));
}

// The pointer is kept and the client is deleted in the destructor. Cutting the signal keeps the
// result of the close itself out of slot_FtpCommandFinished.
void Fellwick::CloseFtp()
{
    if (!m_ftp)
        return;
    m_ftp->close();
    // The close still runs (it says goodbye to the server); the client goes
    // with the program.
    m_ftp->disconnect(this);
}

void Fellwick::ForgetSent(const QString& path)
{
    QFile::remove(path);
}

// The event waits in the queue until the running slot has returned, and Qt deletes it after
// delivery.
void Fellwick::PostQuit()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kQuitEvent)));
}

// Returns at once, with the box still open, so callers must return without starting further work.
// The program ends when the user dismisses the box.
void Fellwick::FailSend(const QString& reason)
{
    auto* box = new QMessageBox(QMessageBox::Warning, tr("OXU Fellwick"),
        reason + QStringLiteral("\n\n")
            + tr("The crash report was not sent. It is kept in %1.").arg(QDir::toNativeSeparators(DumpFolder())),
        QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The text contains file names and the server's own words, which must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    connect(box, &QMessageBox::finished, this, [] { QCoreApplication::exit(1); });
    box->show();
}

// Relies on rmdir refusing a folder that is not empty.
void Fellwick::customEvent(QEvent* event)
{
    if (event->type() == QEvent::Type(kQuitEvent)) {
        // After sending, every file still there was not sent (or came with a
        // crash meanwhile): the folder goes only when it is empty.
        if (m_sending)
            QDir().rmdir(DumpFolder());
        else
            ClearDumpFolder();
        QCoreApplication::exit(0);
        return;
    }
    QDialog::customEvent(event);
}

// Hiding the dialog for sending is not a close and does not come through here.
void Fellwick::closeEvent(QCloseEvent* event)
{
    // Only the user's close of the shown dialog discards the report.
    if (!m_sending)
        ClearDumpFolder();
    QDialog::closeEvent(event);
}

// Removes files only, as kDumpEntries leaves out subfolders. If one is present, the final rmdir
// fails and the dump folder stays.
void Fellwick::ClearDumpFolder()
{
    QDir folder(DumpFolder());
    if (!folder.exists())
        return;
    for (const QString& name : folder.entryList(kDumpEntries))
        folder.remove(name);
    QDir().rmdir(DumpFolder());
}
