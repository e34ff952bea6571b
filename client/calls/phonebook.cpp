/*
 * Keeps the user's contacts in an item model and shows them through a sorting and filtering proxy,
 * so row numbers on screen can differ from those in the model. The row helpers work in model rows,
 * and an entry that must be found again later is remembered by its service index, because new rows
 * go in at the top and shift the others. Adding waits for the service's answer before a row
 * appears, while changing and deleting alter the table without waiting. Dialogs and delete
 * questions answer later through signals, so their slots look the entry up again at that time.
 */
#include "client/calls/phonebook.h"

#include "client/calls/infoeditor.h"
#include "client/calls/modifyphoneedit.h"
#include "client/calls/phonebooktableview.h"
#include "client/shell/icountrylist.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/separator.h"
#include "platform/wintext.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const int kWidth = 650;
const int kHeight = 500;
const int kRowHeight = 20;

// The country codes the service numbers its country keys by; a code goes
// out as the position of its first occurrence. This is a wire value.
const char kCountryCodes[] =
    "-1,0,86,886,355,213,93,54,1907,297,968,247,20,251,353,244,1809,43,61,853,"
    "1809,1809,92,595,973,507,55,359,229,32,354,1809,48,591,501,267,975,226,257,850,"
    "240,45,49,684,228,7,593,33,298,594,396,63,679,358,238,500,220,242,57,506,"
    "299,53,671,592,509,82,31,504,686,253,224,245,1,233,241,855,263,237,974,6722,"
    "682,269,225,965,254,266,856,961,231,218,4175,262,352,250,40,261,960,356,265,60,"
    "223,596,230,222,1,976,880,51,95,210,258,52,264,27,338,674,977,505,227,234,"
    "683,47,6723,351,239,81,46,41,503,232,221,357,248,966,6724,239,290,1809,223,94,"
    "268,249,597,677,252,66,255,676,216,688,90,678,502,1808,1809,58,673,256,598,34,"
    "685,30,1808,852,65,64,336,963,1809,964,98,972,39,91,62,44,962,84,260,243,"
    "235,350,56,236,1808";

AbstractBtn* ImageButton(QWidget* parent, const QString& normal, const QString& hover, const QString& press)
{
    const QString folder = QStringLiteral(":/MainFrame/Resources/");
    auto* button = new AbstractBtn(parent);
    button->setMouseTracking(true);
    button->setFixedSize(20, 20);
    button->SetNormalPixmap(folder + normal);
    button->SetHoverPixmap(folder + hover);
    button->SetPressPixmap(folder + press);
    return button;
}

QPalette WhiteText(QPalette palette)
{
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
    palette.setColor(QPalette::ButtonText, QColor(255, 255, 255));
    return palette;
}

bool LeftButton(const QMouseEvent* event)
{
    return event && event->button() == Qt::LeftButton;
}

// Maps the text shown for a country to its dialling code, such as 0086. Without a country list the
// table is empty and the dialogs open with no country to choose.
QHash<QString, QString> CommonCountries()
{
    ICountryList* list = Pentagon::GetCurrentUser()->GetCountryList();
    return list ? list->GetCommonCountryTable() : QHash<QString, QString>();
}

} // namespace

Phonebook::Phonebook(QWidget* parent)
    : PictureBkWndModel(parent)
{
    // Repeated codes stay in the list, since dropping one would shift the positions after it. 1809
    // occurs several times and goes out as 16, its first place counted from 0.
    for (const QString& code : QString::fromLatin1(kCountryCodes).split(QLatin1Char(',')))
        m_countryCodes << code.trimmed();

    // The columns exist from the start, because hiding two of them below has no effect on columns
    // the view does not have yet.
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    // Every column takes part in the search, the hidden ones too.
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseSensitive);
    m_view = new PhoneBookTableView(this);
    m_view->setModel(m_filter);
    // Newest first until the user picks a column to sort by.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Column -1 means the model's own order, in which addRow puts each new entry on top.
    m_filter->sort(-1);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setAlternatingRowColors(true);
    // Rows are 20 high whatever the font: the hidden header would hold them
    // to its own least height, the font's height and a header's margins.
    m_view->verticalHeader()->setMinimumSectionSize(kRowHeight);
    // Hidden in the view only: entryAt still reads the index from the model, and rowOfIndex finds
    // entries by it.
    m_view->setColumnHidden(ColIndex, true);
    m_view->setColumnHidden(ColCode, true);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &Phonebook::slot_ShowModifyDlg);

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_searchLabel = new QLabel(this);
    m_searchEdit = new ClearLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setFixedSize(200, 20);
    m_searchEdit->setMaxLength(18);
    // textChanged also fires for text set by code, so ShowPhoneBook and LoadPhoneBook change the
    // filter just by changing this edit.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &Phonebook::slot_Search);

    m_addBtn = ImageButton(this, QStringLiteral("add_normal.png"), QStringLiteral("add_hover.png"),
                           QStringLiteral("add_press.png"));
    m_modifyBtn = ImageButton(this, QStringLiteral("modify.png"), QStringLiteral("modify_hover.png"),
                              QStringLiteral("modify_press.png"));
    m_delBtn = ImageButton(this, QStringLiteral("delete_normal.png"), QStringLiteral("delete_hover.png"),
                           QStringLiteral("delete_press.png"));
    m_refreshBtn = ImageButton(this, QStringLiteral("refresh.png"), QStringLiteral("refresh_hover.png"),
                               QStringLiteral("refresh_press.png"));
    connect(m_addBtn, &AbstractBtn::MouseReleased, this, &Phonebook::slot_AddBtnClicked);
    connect(m_modifyBtn, &AbstractBtn::MouseReleased, this, &Phonebook::slot_ModifyBtnClicked);
    connect(m_delBtn, &AbstractBtn::MouseReleased, this, &Phonebook::slot_DelBtnClicked);
    connect(m_refreshBtn, &AbstractBtn::MouseReleased, this, &Phonebook::slot_RefreshBtnClicked);
    m_callBtn = new CommonButton(this);
    m_callBtn->setFixedHeight(20);
    m_callBtn->setPalette(WhiteText(m_callBtn->palette()));
    m_closeBtn = new CommonButton(this);
    m_closeBtn->setFixedHeight(20);
    m_closeBtn->setPalette(WhiteText(m_closeBtn->palette()));
    connect(m_callBtn, &QPushButton::clicked, this, &Phonebook::slot_CallBtnClicked);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);

    QGridLayout* grid = GetGridLayout();
    auto* top = new QHBoxLayout;
    top->addWidget(m_countLabel);
    top->addStretch();
    top->addWidget(m_searchLabel);
    top->addWidget(m_searchEdit);
    grid->addLayout(top, 1, 0);
    grid->addWidget(new Separator(this), 2, 0);
    grid->addWidget(m_view, 3, 0);
    grid->addWidget(new Separator(this), 4, 0);
    auto* bottom = new QHBoxLayout;
    for (AbstractBtn* b : {m_addBtn, m_modifyBtn, m_delBtn, m_refreshBtn})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(m_callBtn);
    bottom->addWidget(m_closeBtn);
    grid->addLayout(bottom, 5, 0);
    LayoutTitleBar();

    setMinimumSize(kWidth, kHeight);
    // Must come after the widgets and the filter exist, as it writes to them and ends in
    // updateCount.
    retranslateUi();
    hide();
}

Phonebook::~Phonebook()
{
    // The question boxes are windows of their own.
    for (const Question& q : std::as_const(m_questions))
        delete q.box.data();
    // Both are built without a parent, so no parent deletes them. A null pointer here means the
    // dialog was never built, is already gone or waits for its deleteLater.
    delete m_addDialog.data();
    delete m_modifyDialog.data();
}

void Phonebook::retranslateUi()
{
    const QString title = tr("Phone Book");
    setWindowTitle(title);
    SetTitle(title);
    m_countText = tr("Total count of contacts is");
    m_deleteText = tr("Delete");
    m_fromBookText = tr("from phone book?");
    m_chooseText = tr("Please choose an item from phone book, if no any items, please add first.");
    m_model->setHorizontalHeaderLabels(
        {tr("Phone Index"), tr("Phone Name"), tr("Country Code"), tr("Phone Number"), tr("Code")});
    m_searchLabel->setText(tr("Search"));
    m_searchEdit->setToolTip(tr("Enter keyword to search the information of phone"));
    m_addBtn->setToolTip(tr("Add new phone into phone book"));
    m_modifyBtn->setToolTip(tr("Modify"));
    m_delBtn->setToolTip(tr("Delete certain phone from phone book"));
    m_refreshBtn->setToolTip(tr("Refresh the information of phone book"));
    m_callBtn->setText(QStringLiteral("    %1    ").arg(tr("Call")));
    m_closeBtn->setText(QStringLiteral("    %1    ").arg(tr("Close")));
    updateCount();
}

void Phonebook::closeEvent(QCloseEvent* event)
{
    emit signal_PhoneBookClose();
    PictureBkWndModel::closeEvent(event);
}

// Gives the first position counted from 0, so 86 becomes "2". An unknown or empty code gives "-1",
// which is not the list's own entry -1: that one sits at position 0.
QString Phonebook::CountryPositionText(const QString& code) const
{
    return QString::number(m_countryCodes.indexOf(code));
}

// ------------------------------------------------------------------ rows

void Phonebook::addRow(int index, const QString& name, const QString& code, const QString& number, int rowCode)
{
    // Row 0 is the top of the model, so later entries come first. The new row stays row 0 while
    // its cells are filled, even if the view is sorted, since the proxy reorders only its own
    // mapping.
    m_model->insertRow(0);
    m_model->setData(m_model->index(0, ColIndex), index, Qt::EditRole);
    m_model->setData(m_model->index(0, ColName), name, Qt::EditRole);
    m_model->setData(m_model->index(0, ColCountryCode), code, Qt::EditRole);
    m_model->setData(m_model->index(0, ColNumber), number, Qt::EditRole);
    m_model->setData(m_model->index(0, ColCode), rowCode, Qt::EditRole);
    updateCount();
}

// Counts the rows that pass the search, not the whole book: with 3 of 10 entries matching, the
// label shows 3. It must run after rows or filter change, because rows that appear anew do not
// carry the fixed height.
void Phonebook::updateCount()
{
    const int shown = m_filter->rowCount();
    for (int row = 0; row < shown; ++row)
        m_view->setRowHeight(row, kRowHeight);
    m_countLabel->setText(QStringLiteral("%1 %2").arg(m_countText).arg(shown));
}

void Phonebook::clearRows()
{
    // removeRows keeps the columns and their header labels, which the model's clear() would drop.
    m_model->removeRows(0, m_model->rowCount());
    updateCount();
    dropDialogs();
}

void Phonebook::dropDialogs()
{
    // Later, not now: this may run inside a dialog's own signal.
    if (m_addDialog)
        m_addDialog->deleteLater();
    if (m_modifyDialog)
        m_modifyDialog->deleteLater();
    // Clearing the pointers at once makes the next click build a new dialog instead of reusing one
    // about to be deleted. The index -1 makes slot_ModifyPhone ignore an answer from the old
    // dialog.
    m_addDialog = nullptr;
    m_modifyDialog = nullptr;
    m_modifyIndex = -1;
}

// Returns a model row, mapped back from the view, so that it fits entryAt and m_model. Gives -1
// when nothing is selected; the view allows one selected row at most.
int Phonebook::selectedRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return m_filter->mapToSource(rows.first()).row();
}

// Finds an entry by its service index, since row numbers shift when entries come and go. Gives -1
// when the entry is gone, so check the result before using it as a row.
int Phonebook::rowOfIndex(int index) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->index(row, ColIndex).data(Qt::EditRole).toInt() == index)
            return row;
    }
    return -1;
}

Phonebook::Entry Phonebook::entryAt(int row) const
{
    Entry e;
    e.index = m_model->index(row, ColIndex).data(Qt::EditRole).toInt();
    e.name = m_model->index(row, ColName).data(Qt::EditRole).toString();
    e.code = m_model->index(row, ColCountryCode).data(Qt::EditRole).toString();
    e.number = m_model->index(row, ColNumber).data(Qt::EditRole).toString();
    return e;
}

void Phonebook::showChooseMessage()
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // The box is shared, so OK handlers connected by other users are removed first; otherwise this
    // plain notice could set off their action.
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(m_chooseText);
    box->ShowMessage();
}

// ------------------------------------------------------ dial page's calls

void Phonebook::ShowPhoneBook(const QString& search)
{
    // A text that differs from the edit's present one runs slot_Search; an equal text leaves the
    // filter as it was. The edit cuts text longer than 18 characters.
    m_searchEdit->setText(search);
    MoveToScreenCenter(kWidth, kHeight);
    showNormal();
    activateWindow();
}

void Phonebook::LoadPhoneBook(const CPhoneBookItemArray& items)
{
    // Ends the wait begun in slot_RefreshBtnClicked.
    m_refreshBtn->setEnabled(true);
    // An empty pattern matches every row, so the new list shows whole. clearRows then drops the
    // entry dialogs, while open delete questions remain and find their entry by index when
    // answered.
    m_searchEdit->clear();
    clearRows();
    for (const StructPhoneBookItem& item : items) {
        // Each item goes in at the top, so the last one of the array ends up first. The sizes
        // count array elements, not bytes.
        addRow(item.nPhoneIndex, platform::FromWide(item.szPhoneName, std::size(item.szPhoneName)),
               platform::FromWide(item.szCountryCode, std::size(item.szCountryCode)),
               platform::FromWide(item.szPhoneNumber, std::size(item.szPhoneNumber)), item.nCode);
    }
}

void Phonebook::OnAddPhoneNumberResult(int result, int index)
{
    // Taking the pending entry out at once means that a second answer, or one that arrives after
    // ClearPhoneBook, adds no row.
    const Entry pending = std::exchange(m_pending, Entry());
    if (result == 0 && !pending.name.isEmpty() && !pending.number.isEmpty())
        addRow(index, pending.name, pending.code, pending.number, 0);
    if (m_addDialog)
        m_addDialog->deleteLater();
    m_addDialog = nullptr;
}

void Phonebook::ClearPhoneBook()
{
    clearRows();
    m_pending = Entry();
    // A question about an entry of the account that signed out is void.
    for (const Question& q : std::exchange(m_questions, {})) {
        if (q.box) {
            q.box->hide();
            q.box->deleteLater();
        }
    }
}

QList<MessageWindow*> Phonebook::openQuestions() const
{
    QList<MessageWindow*> boxes;
    for (const Question& q : m_questions) {
        if (q.box)
            boxes << q.box.data();
    }
    return boxes;
}

// -------------------------------------------------------------- IPhoneBook

bool Phonebook::IsCertainNumberExist(const QString& name, const QString& code, const QString& number,
                                     bool includeSelected)
{
    // The name plays no part: the same code and number count as a duplicate under another name
    // too.
    Q_UNUSED(name);
    // No row is numbered -1, so nothing is skipped when includeSelected is set or no row is
    // selected.
    const int skip = includeSelected ? -1 : selectedRow();
    // Walks the model rather than the proxy, so entries hidden by a search are compared too.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (row == skip)
            continue;
        const Entry e = entryAt(row);
        if (e.code == code && e.number == number)
            return true;
    }
    return false;
}

// Compares the joined text exactly: code 0086 with number 5551234 answers to 00865551234, but not
// to 5551234 alone. The match nearest the model's top wins, and no match gives an empty name.
QString Phonebook::GetCertainNumberName(const QString& dialled)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const Entry e = entryAt(row);
        if (e.code + e.number == dialled)
            return e.name;
    }
    return {};
}

// ------------------------------------------------------------------ slots

void Phonebook::slot_Search(QString text)
{
    // The user's own pattern; one that does not compile matches nothing.
    m_filter->setFilterRegularExpression(QRegularExpression(text));
    updateCount();
}

void Phonebook::slot_AddBtnClicked(QMouseEvent* event)
{
    if (!LeftButton(event))
        return;
    if (!m_addDialog) {
        m_addDialog = new InfoEditor();
        connect(m_addDialog, &InfoEditor::signal_AddPhone, this, &Phonebook::slot_AddPhone);
    }
    m_addDialog->setCountryList(CommonCountries());
    m_addDialog->showEditor();
}

void Phonebook::slot_AddPhone(QString name, QString code, QString number)
{
    // Kept before the request leaves: the answer may come back inside it.
    m_pending = Entry{0, name, code, number};
    // mid(2) takes off the leading 00, so 0086 is looked up as 86 and sent as "2", next to the
    // full code. No row is added yet; that waits for OnAddPhoneNumberResult.
    emit signal_AddPhoneNumber(name, number, CountryPositionText(code.mid(2)), code);
}

void Phonebook::slot_ModifyBtnClicked(QMouseEvent* event)
{
    if (LeftButton(event))
        slot_ShowModifyDlg();
}

void Phonebook::slot_ShowModifyDlg()
{
    const int row = selectedRow();
    if (row < 0) {
        showChooseMessage();
        return;
    }
    const Entry e = entryAt(row);
    if (!m_modifyDialog) {
        m_modifyDialog = new ModifyPhoneEdit();
        connect(m_modifyDialog, &ModifyPhoneEdit::signal_ModifyPhone, this, &Phonebook::slot_ModifyPhone);
    }
    m_modifyIndex = e.index;
    // The countries must be in the box before showPhone looks for the entry's code in it.
    m_modifyDialog->setCountryList(CommonCountries());
    m_modifyDialog->showPhone(e.name, e.number, e.code);
}

void Phonebook::slot_ModifyPhone(QString name, QString code, QString number)
{
    // The entry the dialog was opened for, wherever the selection is now.
    const int row = rowOfIndex(m_modifyIndex);
    // Nothing is changed or sent when the entry was deleted or the table refilled since the dialog
    // opened.
    if (m_modifyIndex < 0 || row < 0)
        return;
    m_model->setData(m_model->index(row, ColName), name, Qt::EditRole);
    m_model->setData(m_model->index(row, ColCountryCode), code, Qt::EditRole);
    m_model->setData(m_model->index(row, ColNumber), number, Qt::EditRole);
    updateCount();
    emit signal_UpdateCertainNumberInfo(m_modifyIndex, name, number, CountryPositionText(code.mid(2)), code);
}

void Phonebook::slot_DelBtnClicked(QMouseEvent* event)
{
    if (!LeftButton(event))
        return;
    const int row = selectedRow();
    if (row < 0) {
        showChooseMessage();
        return;
    }
    const Entry e = entryAt(row);
    if (e.name.isEmpty() || e.number.isEmpty())
        return;
    // Boxes closed by their title button were never answered.
    m_questions.removeIf([](const Question& q) {
        // deleteLater leaves the box alive for now, so the test below can still read it.
        if (q.box && q.box->isHidden())
            q.box->deleteLater();
        return !q.box || q.box->isHidden();
    });
    auto* box = new MessageWindow();
    // Several questions can be open at once; each has a box of its own, and slot_ConfirmDelete
    // tells them apart by the sender.
    connect(box, &MessageWindow::OKBtnClickedSignal, this, &Phonebook::slot_ConfirmDelete);
    connect(box, &MessageWindow::CancelBtnClickedSignal, this, [this, box] { dropQuestion(box); });
    m_questions.append({box, e});
    box->SetType(1);
    // Name and number come from the service: shown as text, never as markup.
    box->SetText(QStringLiteral("%1 <font color=red>%2(%3) %4")
                     .arg(m_deleteText, e.name.toHtmlEscaped(), e.number.toHtmlEscaped(), m_fromBookText));
    box->ShowMessage();
}

// Takes the question off the list first, so a second click on the same box no longer finds an
// entry. deleteLater is needed because the call comes from the box's own signal.
void Phonebook::dropQuestion(MessageWindow* box)
{
    m_questions.removeIf([box](const Question& q) { return q.box == box; });
    box->deleteLater();
}

void Phonebook::slot_ConfirmDelete()
{
    // sender() is null when the slot is called directly; then no question matches and only the
    // notice appears.
    auto* box = qobject_cast<MessageWindow*>(sender());
    auto asked = std::find_if(m_questions.cbegin(), m_questions.cend(),
                              [box](const Question& q) { return box && q.box == box; });
    if (asked == m_questions.cend()) {
        showChooseMessage();
        return;
    }
    // The entry named in the question, not whatever is selected now.
    const int index = asked->entry.index;
    // This removes the list element behind the iterator, which is why the index was copied first.
    dropQuestion(box);
    const int row = rowOfIndex(index);
    // The entry may have gone since the question was asked, through a refill or another question.
    if (row < 0)
        return;
    const QModelIndex shown = m_filter->mapFromSource(m_model->index(row, ColName));
    const bool wasCurrent = shown.isValid() && m_view->currentIndex().row() == shown.row();
    emit signal_DelPhoneNumber(index);
    m_model->removeRow(row);
    // Keeps a selection near the deleted row. Deleting the last of five shown rows, row 4, leaves
    // four, and qMin(4, 3) selects row 3; deleting row 1 selects the entry that moved up into row
    // 1.
    if (wasCurrent && m_filter->rowCount() > 0)
        m_view->selectRow(qMin(shown.row(), m_filter->rowCount() - 1));
    updateCount();
}

void Phonebook::slot_CallBtnClicked()
{
    const int row = selectedRow();
    if (row < 0) {
        showChooseMessage();
        return;
    }
    const Entry e = entryAt(row);
    if (e.name.isEmpty() || e.number.isEmpty())
        return;
    emit signal_CallCertainNumber(e.name, e.code, e.number);
    close();
}

void Phonebook::slot_RefreshBtnClicked(QMouseEvent* event)
{
    if (!LeftButton(event))
        return;
    // Stays off until LoadPhoneBook brings a new list, so the request cannot be repeated from here
    // meanwhile.
    m_refreshBtn->setEnabled(false);
    emit signal_RefreshPhoneBook();
}
