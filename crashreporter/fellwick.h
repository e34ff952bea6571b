// The crash reporter's dialog: apologises for the client's crash, takes the
// user's contact details and description, appends them to the crash report in
// the dump folder, sends the folder's files to the report server over FTP and
// removes the folder once every file has arrived. It can restart the client.
//
// The dump folder is removed after a successful send, after OK without
// sending, for a folder that does not look like a crash dump (no file, or
// more than two) and when the user closes the dialog. Any failure to send
// keeps the folder, tells the user so and ends the program with exit code 1.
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
    // The first "*.txt" of the dump folder by name, or empty.
    QString ReportFileName();
    void ClearDumpFolder();
    void Retranslate();

    // "<program folder>/dump/".
    static QString DumpFolder();
    // The client program started by "Restart OXU".
    static QString ClientProgram();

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

    // The prompt last put into the operation box: a language change replaces
    // it, but never what the user wrote.
    QString m_operationPrompt;
    // Set once the dialog is hidden for sending: a close then is not the
    // user's and must not clear the folder.
    bool m_sending = false;
    QStringList m_failedFiles;
    QString m_failedReason;
};
