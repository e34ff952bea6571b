// The crash reporter's dialog: apologises for the client's crash, takes the
// user's contact details and description, appends them to the crash report in
// the dump folder, sends the folder's files to the report server over FTP and
// removes the folder once every file has arrived. It can restart the client.
//
// Every file of the dump folder is sent: the report of this crash, reports
// kept from earlier crashes whose sending failed, and any other file the
// crash handler left. The user's details go only into the report of the
// crash the user saw: the one the crashing client named on the command line,
// else the newest. A file leaves the folder only once the server has taken
// it; any failure to send keeps what was not sent, tells the user so and
// ends the program with exit code 1. The folder is emptied without sending
// only at the user's word: OK with "Send Report" unchecked, or closing the
// dialog.
//
// The user block appended to the report keeps the report format's fixed
// bytes: each label, a colon, one or two tabs, the value as typed, a line
// end. The columns line up where tabs stop every eight characters, as the
// report view shows them. When the user wrote nothing about what he did,
// the question asked stands in the operation line.
//
// GUI thread only.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class DetailView;
class FtpClient;
class QCheckBox;
class QComboBox;
class QFile;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class Fellwick : public QDialog
{
    Q_OBJECT

public:
    // Posted to itself to clear the dump folder and end the program.
    static constexpr int kQuitEvent = 1788;
    static constexpr quint16 kFtpPort = 21;

    explicit Fellwick(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Fellwick() override;

    void SendReport();
    void UploadNextFile();
    // The report the user's details belong to: the one named by
    // SetNamedReport when it is a "*.txt" file of the dump folder, else the
    // newest "*.txt" there (by modification time, then name); empty when
    // there is none.
    QString ReportFileName();
    // The report file name the crashing client gave; only its last path
    // part counts, so it always names a file of the dump folder.
    void SetNamedReport(const QString& name);
    // Shows the language box on `key` ("fellwick_EN") and switches to it.
    void SelectLanguage(const QString& key);
    void ClearDumpFolder();
    void Retranslate();

    // "<program folder>/dump/".
    static QString DumpFolder();
    // The client program started by "Restart OXU".
    static QString ClientProgram();
    // The reporter's language for the language the user chose in the client
    // (stored as "Language" in the client's settings, under the account of
    // the last user to sign in when that account has its own settings):
    // "oxu_EN" gives "fellwick_EN". "fellwick_ZH", the client's default,
    // when nothing usable is stored.
    static QString UserLanguage();
    // What the user gave, one value per field of the dialog.
    struct UserDetails
    {
        QString card;
        QString name;
        QString cellphone;
        QString fixedphone;
        QString email;
        QString address;
        QString operation;
    };
    // The block appended to the report, in UTF-8, the values as they stand.
    static QByteArray ReportBlock(const UserDetails& details);
    // The operation box's words, or the question when nothing was typed.
    QString OperationText() const;

private slots:
    void slot_DetailClicked();
    void slot_OkBtnClicked();
    void slot_FtpCommandFinished(int id, bool error);
    void slot_SetLanguage(int index);

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PostQuit();
    // Removes a file the server has taken.
    void ForgetSent(const QString& path);
    // Ends the program after telling the user why the report was not sent;
    // the dump folder stays for a later try.
    void FailSend(const QString& reason);
    void CloseFtp();
    QStringList DumpFiles() const;

    QLabel* m_apologyLabel = nullptr;
    QLabel* m_logo = nullptr;
    QComboBox* m_languageBox = nullptr;
    QLabel* m_explanationLabel = nullptr;
    QGroupBox* m_userBox = nullptr;
    QLabel* m_cardLabel = nullptr;
    QLineEdit* m_cardEdit = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_cellphoneLabel = nullptr;
    QLineEdit* m_cellphoneEdit = nullptr;
    QLabel* m_fixedphoneLabel = nullptr;
    QLineEdit* m_fixedphoneEdit = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QTextEdit* m_operationEdit = nullptr;
    QCheckBox* m_restartBox = nullptr;
    QCheckBox* m_sendBox = nullptr;
    QPushButton* m_detailBtn = nullptr;
    QPushButton* m_okBtn = nullptr;
    DetailView* m_detailView = nullptr;
    FtpClient* m_ftp = nullptr;
    QFile* m_uploadFile = nullptr;
    // File name to full path of the dump files still to send, in name order.
    QMap<QString, QString> m_uploadTable;

    QString m_namedReport;
    // Set once the dialog is hidden for sending: a close then is not the
    // user's and must not clear the folder, and the end of the program
    // leaves every file that was not sent.
    bool m_sending = false;
    QStringList m_failedFiles;
    QString m_failedReason;
};
