// The phone book window: the user's entries kept by the service (name,
// country code, number), searched with the user's own pattern, added,
// changed and deleted through the entry dialogs, refreshed and called. It
// never talks to the service: its requests leave as signals that the dial
// page passes to the communication manager, and the dial page hands the
// answers back. It also answers IPhoneBook for the other windows.
//
// The dial page creates one without a parent and keeps it; it is hidden
// until shown and closing only hides it. GUI thread.
#pragma once

#include "client/calls/infoeditor.h"
#include "client/calls/iphonebook.h"
#include "client/calls/modifyphoneedit.h"
#include "client/shell/widgets/picturebkwndmodel.h"
#include "interfaces/logicrecords.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class AbstractBtn;
class ClearLineEdit;
class CommonButton;
class MessageWindow;
class PhoneBookTableView;
class QLabel;
class QMouseEvent;
class QSortFilterProxyModel;
class QStandardItemModel;

class Phonebook : public PictureBkWndModel, public IPhoneBook
{
    Q_OBJECT
public:
    // Columns of the table model.
    enum Column { ColIndex = 0, ColName = 1, ColCountryCode = 2, ColNumber = 3, ColCode = 4, ColumnCount = 5 };

    explicit Phonebook(QWidget* parent = nullptr);
    ~Phonebook() override;

    // Puts `search` into the search edit, centres and shows the window.
    void ShowPhoneBook(const QString& search);
    // Refills the table from a successful phone-book answer.
    void LoadPhoneBook(const CPhoneBookItemArray& items);
    // Ends the pending add request with the service's answer.
    void OnAddPhoneNumberResult(int result, int index);
    // Empties the table and drops the dialogs, the pending entry and any
    // open delete question (sign-out).
    void ClearPhoneBook();

    bool IsCertainNumberExist(const QString& name, const QString& code, const QString& number,
                              bool includeSelected) override;
    QString GetCertainNumberName(const QString& dialled) override;

    // Position of a country code (without "00") in the fixed list the
    // service knows, as sent in add and update requests; "-1" when unknown.
    QString CountryPositionText(const QString& code) const;

    void retranslateUi() override;

    PhoneBookTableView* tableView() const { return m_view; }
    QStandardItemModel* tableModel() const { return m_model; }
    QSortFilterProxyModel* filterModel() const { return m_filter; }
    QLabel* countLabel() const { return m_countLabel; }
    ClearLineEdit* searchEdit() const { return m_searchEdit; }
    AbstractBtn* addButton() const { return m_addBtn; }
    AbstractBtn* modifyButton() const { return m_modifyBtn; }
    AbstractBtn* deleteButton() const { return m_delBtn; }
    AbstractBtn* refreshButton() const { return m_refreshBtn; }
    CommonButton* callButton() const { return m_callBtn; }
    CommonButton* closeButton() const { return m_closeBtn; }
    InfoEditor* addDialog() const { return m_addDialog; }
    ModifyPhoneEdit* modifyDialog() const { return m_modifyDialog; }
    // The delete questions that wait for an answer, oldest first.
    QList<MessageWindow*> openQuestions() const;

signals:
    void signal_CallCertainNumber(QString name, QString code, QString number);
    void signal_DelPhoneNumber(int index);
    void signal_AddPhoneNumber(QString name, QString number, QString countryKey, QString code);
    void signal_UpdateCertainNumberInfo(int index, QString name, QString number, QString countryKey, QString code);
    void signal_RefreshPhoneBook();
    void signal_PhoneBookClose();

public slots:
    void slot_AddPhone(QString name, QString code, QString number);
    void slot_ModifyPhone(QString name, QString code, QString number);
    void slot_Search(QString text);
    void slot_AddBtnClicked(QMouseEvent* event);
    void slot_DelBtnClicked(QMouseEvent* event);
    void slot_ModifyBtnClicked(QMouseEvent* event);
    void slot_RefreshBtnClicked(QMouseEvent* event);
    void slot_CallBtnClicked();
    void slot_ConfirmDelete();
    void slot_ShowModifyDlg();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Entry
    {
        int index = 0;
        QString name, code, number;
    };

    void addRow(int index, const QString& name, const QString& code, const QString& number, int rowCode);
    void clearRows();
    void dropDialogs();
    void dropQuestion(MessageWindow* box);
    void updateCount();
    int selectedRow() const;
    int rowOfIndex(int index) const;
    Entry entryAt(int row) const;
    void showChooseMessage();

    PhoneBookTableView* m_view = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_searchLabel = nullptr;
    ClearLineEdit* m_searchEdit = nullptr;
    AbstractBtn* m_addBtn = nullptr;
    AbstractBtn* m_modifyBtn = nullptr;
    AbstractBtn* m_delBtn = nullptr;
    AbstractBtn* m_refreshBtn = nullptr;
    CommonButton* m_callBtn = nullptr;
    CommonButton* m_closeBtn = nullptr;
    // Deleted later, never inside their own signals: an answer may come
    // back while the dialog's check is still running.
    QPointer<InfoEditor> m_addDialog;
    QPointer<ModifyPhoneEdit> m_modifyDialog;
    // The entry the modify dialog was opened for.
    int m_modifyIndex = -1;
    Entry m_pending;
    struct Question
    {
        QPointer<MessageWindow> box;
        Entry entry;
    };
    // Each open delete question and the entry it names, oldest first.
    QList<Question> m_questions;
    QStringList m_countryCodes;
    QString m_countText;
    QString m_deleteText;
    QString m_fromBookText;
    QString m_chooseText;
};
