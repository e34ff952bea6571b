/*
 * Lets the user search for people by keyword, place, gender and age, and lists the answers. A
 * search packs the current criteria into one byte block and emits it; the answer comes back
 * through OnSearchResult, which fills the list and starts a short timer, and slot_SearchDone then
 * returns the window to idle. The flag m_searching ties these steps together: it decides whether
 * the button starts or stops a search and whether an answer is accepted. Each row's record is kept
 * in m_results under its tree item, so the list and that map must change together. Adding a
 * contact or viewing a profile is left to the receivers of the signals.
 */
#include "client/contacts/advancedsearchwidget.h"

#include "client/shell/bytestream.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/icountrylist.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/separator.h"
#include "client/shell/utf8buffer.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QScrollBar>
#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// The window constructed last, or null; the static reload call reaches only this one.
AdvancedSearchWidget* AdvancedSearchWidget::s_instance = nullptr;

namespace {
// Field sizes of the service's record, in bytes; a text takes at most one
// byte less, the place its terminator has on the other side.
const int kUserNameField = 99;
const int kNicknameField = 51;
const int kEmailField = 99;
const int kPlaceField = 51;

// Longest keyword, in UTF-16 units, that is also tried as a user name or as a nickname; see
// BuildSearchBlock.
const int kUserNameKeyword = 9;
const int kNicknameKeyword = 15;

// %1 takes the record's picture index.
const char* const kSmallPicturePath = ":/MainFrame/Resources/avatar/32x32/default_small_%1.png";
const char* const kHighlight = "selection-background-color: rgb(197, 231, 246);selection-color: black;";

// A result row: in plain, case-sensitive string order of the sort column
// whatever the user's language, as the contact lists are (a tree row's own
// comparison follows the locale).
class ResultRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // A row outside a tree has no sort column and compares by column 0. The comparison goes by
    // code unit, so "Zoe" sorts before "adam".
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column) < other.text(column);
    }
};

// UTF-8 of the text within `field` - 1 bytes, cut at a character boundary.
QByteArray FieldText(const QString& text, int field)
{
    QByteArray buffer(field, '\0');
    // A negative result is taken to mean that the text did not fit.
    int length = ToUtf8Buffer(text, buffer.data(), field - 1);
    if (length < 0) {
        // Longer than the edits allow (a long entry of a list): keep the
        // characters that fit rather than sending a broken length.
        QString cut = text;
        // Drops one character at a time from the end, and both halves of a surrogate pair
        // together, so no half character is encoded. For example, 20 characters of 3 bytes each
        // need 60 bytes; in a 51-byte field the loop stops at 16 characters, 48 bytes.
        while (length < 0 && !cut.isEmpty()) {
            cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
            length = ToUtf8Buffer(cut, buffer.data(), field - 1);
        }
    }
    // Only the encoded bytes are returned, without terminator or padding, because WriteText sends
    // their count. If nothing could be encoded the result is empty.
    return buffer.left(std::max(length, 0));
}

// The byte count goes first, so a reader can find where the next field starts; an empty text is
// just a count of 0.
void WriteText(CByteStream& stream, const QByteArray& bytes)
{
    stream.WriteDWORD(DWORD(bytes.size()));
    stream.WriteBytes(bytes.constData(), DWORD(bytes.size()));
}

void WhiteText(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
}

constexpr int kPlaceListWidth = 150;
constexpr int kChoiceListWidth = 100;

// An editable list that also accepts names it does not hold. NoInsert keeps a typed name from
// becoming an entry when Return is pressed, which would change the list whose positions the
// request carries.
QComboBox* PlaceList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setFixedWidth(kPlaceListWidth);
    // The limit also cuts a longer entry once it is chosen, since the edit shows it; PlaceText
    // recovers the whole entry.
    list->lineEdit()->setMaxLength(AdvancedSearchWidget::kMaxPlaceLength);
    return list;
}

// Fixes a list's width at `minimum` or more, wide enough to show the longest
// of `texts` whole; its drop-down list shows every entry whole.
void FitListWidth(QComboBox* list, int minimum, const QStringList& texts)
{
    // The widest text is found in pixels, as the one with the most characters need not be the
    // widest.
    int text = 0;
    for (const QString& t : texts)
        text = std::max(text, list->fontMetrics().horizontalAdvance(t));
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    // Two average characters of slack are added to the text; the style then adds its own frame and
    // arrow in sizeFromContents.
    const QSize content(text + 2 * list->fontMetrics().averageCharWidth(), list->fontMetrics().height());
    list->setFixedWidth(std::max(minimum, list->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, list).width()));
    // Room for the scroll bar is added so that it does not cover the end of the longest entry.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + list->view()->verticalScrollBar()->sizeHint().width());
}

QStringList Entries(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The stretch pushes the list to the right edge, so the lists of stacked rows line up whatever
// their captions' lengths. The row has no parent yet: the caller must add it to a layout, which
// then owns it.
QHBoxLayout* CriterionRow(QLabel* caption, QWidget* list)
{
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addStretch();
    row->addWidget(list);
    return row;
}

QString Padded(const QString& word)
{
    return QStringLiteral("    %1    ").arg(word);
}
} // namespace

// Packs the criteria in a fixed order that the receiver depends on: three keyword fields, country
// position, three place names, gender, upper age, lower age. The one keyword is offered as user
// name, nickname and e-mail wherever its length allows. "anna" fills all three, a keyword of 12
// characters leaves the user name empty, and an empty keyword leaves all three empty.
QByteArray AdvancedSearchWidget::BuildSearchBlock(const Criteria& c)
{
    const qsizetype n = c.keyword.size();
    const QString userName = (n >= 1 && n <= kUserNameKeyword) ? c.keyword : QString();
    const QString nickname = (n >= 1 && n <= kNicknameKeyword) ? c.keyword : QString();
    const QString email = (n >= 1 && n <= kMaxKeywordLength) ? c.keyword : QString();

    CByteStream stream(kBlockCapacity, true);
    WriteText(stream, FieldText(userName, kUserNameField));
    WriteText(stream, FieldText(nickname, kNicknameField));
    WriteText(stream, FieldText(email, kEmailField));
    // Carries 0xFFFFFFFF when the country was typed and is not in the list; the name that follows
    // still tells what was typed.
    stream.WriteDWORD(c.countryIndex);
    WriteText(stream, FieldText(c.country, kPlaceField));
    WriteText(stream, FieldText(c.province, kPlaceField));
    WriteText(stream, FieldText(c.city, kPlaceField));
    stream.WriteDWORD(c.gender);
    // The upper limit goes before the lower one; swapping these two lines would reverse the range
    // for the reader.
    stream.WriteDWORD(c.ageUpper);
    stream.WriteDWORD(c.ageLower);
    // The writes are not checked one by one; a stream that is not in order at the end yields an
    // empty array, never a partial block.
    if (!stream.IsOk())
        return QByteArray();
    // The constructor copies the bytes, so the result outlives the local stream.
    return QByteArray(reinterpret_cast<const char*>(stream.GetBuffer()), qsizetype(stream.GetLength()));
}

// Builds all the parts once; later code only shows, hides or refills them. The parts must exist
// before the connections, the layout and the closing retranslateUi call, which use them unchecked.
AdvancedSearchWidget::AdvancedSearchWidget(QWidget* parent)
    : PictureBkWndModel(parent)
{
    // A second window takes over the static reload from the first.
    s_instance = this;
    SetWindowStyle(1);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(64, 64);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/advanced_search.png")));
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);

    m_keywordEdit = new ClearLineEdit(this);
    m_keywordEdit->setMaxLength(kMaxKeywordLength);
    m_keywordEdit->setFixedWidth(270);
    m_searchBtn = new CommonButton(this);
    m_searchBtn->setFixedHeight(20);
    m_advancedBtn = new CommonButton(this);
    m_advancedBtn->setFixedHeight(20);

    m_advancedPanel = new QWidget(this);
    m_countryCaption = new QLabel(m_advancedPanel);
    m_countryList = PlaceList(m_advancedPanel);
    m_provinceCaption = new QLabel(m_advancedPanel);
    m_provinceList = PlaceList(m_advancedPanel);
    m_cityCaption = new QLabel(m_advancedPanel);
    m_cityList = PlaceList(m_advancedPanel);
    m_genderCaption = new QLabel(m_advancedPanel);
    m_genderList = new QComboBox(m_advancedPanel);
    m_genderList->setFixedWidth(kChoiceListWidth);
    m_ageCaption = new QLabel(m_advancedPanel);
    m_ageList = new QComboBox(m_advancedPanel);
    m_ageList->setFixedWidth(kChoiceListWidth);

    m_resultPanel = new QWidget(this);
    m_busy = new QProgressBar(m_resultPanel);
    // An empty range makes the bar a moving busy sign, as the progress of a search is not known.
    m_busy->setRange(0, 0);
    m_busy->setFixedHeight(15);
    m_busy->setTextVisible(false);
    m_resultList = new QTreeWidget(m_resultPanel);
    m_resultList->setColumnCount(2);
    m_resultList->setRootIsDecorated(false);
    m_resultList->setSortingEnabled(true);
    m_resultList->sortByColumn(0, Qt::AscendingOrder);
    m_resultList->setAlternatingRowColors(true);
    m_resultList->setIconSize(QSize(24, 24));
    m_resultList->setStyleSheet(QStringLiteral("QTreeWidget{%1}").arg(QLatin1String(kHighlight)));

    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    // The summary is coloured with a font tag, so UpdateResultSummary has to escape the words it
    // puts in.
    m_summary->setTextFormat(Qt::RichText);
    m_groupCaption = new QLabel(this);
    m_groupList = new QComboBox(this);

    m_addBtn = new CommonButton(this);
    m_viewProfileBtn = new CommonButton(this);
    m_closeBtn = new CommonButton(this);
    for (CommonButton* button : {m_addBtn, m_viewProfileBtn, m_closeBtn}) {
        button->setFixedHeight(20);
        WhiteText(button);
    }
    for (QComboBox* list : {m_countryList, m_provinceList, m_cityList, m_genderList, m_ageList, m_groupList})
        list->setStyleSheet(
            QStringLiteral("QComboBox QAbstractItemView{%1}").arg(QLatin1String(kHighlight)));

    // Bridges the time between filling the list and declaring the search done; single shot, so
    // each answer ends a search once.
    m_doneTimer = new QTimer(this);
    m_doneTimer->setSingleShot(true);
    connect(m_doneTimer, &QTimer::timeout, this, &AdvancedSearchWidget::slot_SearchDone);

    // Return does the same as the button, so during a search it stops the search.
    connect(m_keywordEdit, &QLineEdit::returnPressed, this, &AdvancedSearchWidget::slot_StartSearch);
    connect(m_searchBtn, &QAbstractButton::clicked, this, &AdvancedSearchWidget::slot_SearchBtnClicked);
    connect(m_advancedBtn, &QAbstractButton::clicked, this, &AdvancedSearchWidget::slot_AdvancedOptions);
    // An editable list reports both a chosen entry and every keystroke here.
    connect(m_countryList, &QComboBox::currentTextChanged, this, &AdvancedSearchWidget::slot_CountryChanged);
    connect(m_provinceList, &QComboBox::currentTextChanged, this, &AdvancedSearchWidget::slot_ProvinceChanged);
    connect(m_resultList, &QTreeWidget::itemDoubleClicked, this,
            &AdvancedSearchWidget::slot_TreeItemDoubleClicked);
    connect(m_addBtn, &QAbstractButton::clicked, this, &AdvancedSearchWidget::slot_AddBtnClicked);
    connect(m_viewProfileBtn, &QAbstractButton::clicked, this, &AdvancedSearchWidget::slot_ViewProfile);
    // Goes through closeEvent, as closing from the title bar does, so the owner is told either
    // way.
    connect(m_closeBtn, &QAbstractButton::clicked, this, &QWidget::close);

    // Layout.
    auto* content = new QVBoxLayout;
    content->setContentsMargins(5, 0, 5, 5);
    auto* head = new QHBoxLayout;
    head->addWidget(m_icon);
    head->addWidget(m_explanation, 1);
    content->addLayout(head);
    content->addWidget(new Separator(this));
    auto* keyword = new QHBoxLayout;
    keyword->addStretch();
    keyword->addWidget(m_keywordEdit);
    keyword->addWidget(m_searchBtn);
    keyword->addWidget(m_advancedBtn);
    keyword->addStretch();
    content->addLayout(keyword);
    auto* criteria = new QHBoxLayout(m_advancedPanel);
    criteria->setContentsMargins(0, 0, 0, 0);
    auto* places = new QVBoxLayout;
    places->addLayout(CriterionRow(m_countryCaption, m_countryList));
    places->addLayout(CriterionRow(m_provinceCaption, m_provinceList));
    places->addLayout(CriterionRow(m_cityCaption, m_cityList));
    auto* person = new QVBoxLayout;
    person->addLayout(CriterionRow(m_genderCaption, m_genderList));
    person->addLayout(CriterionRow(m_ageCaption, m_ageList));
    person->addStretch();
    criteria->addLayout(places);
    criteria->addSpacing(20);
    criteria->addLayout(person);
    content->addWidget(m_advancedPanel);
    auto* results = new QVBoxLayout(m_resultPanel);
    results->setContentsMargins(0, 0, 0, 0);
    results->addWidget(m_busy);
    results->addWidget(m_resultList);
    content->addWidget(m_resultPanel);
    auto* summary = new QHBoxLayout;
    summary->setContentsMargins(15, 5, 15, 5);
    summary->addWidget(m_summary);
    content->addLayout(summary);
    auto* group = new QHBoxLayout;
    group->addWidget(m_groupCaption);
    group->addWidget(m_groupList);
    group->addStretch();
    content->addLayout(group);
    content->addWidget(new Separator(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_viewProfileBtn);
    buttons->addWidget(m_addBtn);
    buttons->addWidget(m_closeBtn);
    buttons->addStretch();
    content->addLayout(buttons);
    QGridLayout* grid = GetGridLayout();
    grid->addLayout(content, 1, 0);
    grid->setContentsMargins(5, 5, 5, 5);
    // Ties the window to its layout's size hint: it grows and shrinks as the panels are shown and
    // hidden, and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    LayoutTitleBar();

    m_advancedPanel->hide();
    m_resultPanel->hide();
    m_summary->hide();
    m_groupCaption->hide();
    m_groupList->hide();
    m_addBtn->setEnabled(false);
    m_viewProfileBtn->setEnabled(false);
    retranslateUi();
}

AdvancedSearchWidget::~AdvancedSearchWidget()
{
    // If a newer window has taken the place, destroying this one must leave the pointer alone.
    if (s_instance == this)
        s_instance = nullptr;
}

void AdvancedSearchWidget::reloadInstanceCountryList()
{
    if (s_instance)
        s_instance->ReloadCountryList();
}

// Refills the country list from the current user's table, which maps a country's name to its code.
// Without a country list only the entry for all countries remains.
void AdvancedSearchWidget::ReloadCountryList()
{
    ++m_countryReloads;
    ICountryList* countries = Pentagon::GetCurrentUser()->GetCountryList();
    // Must be replaced before the list is refilled: clearing and filling the list changes its
    // text, which runs slot_CountryChanged, and that looks names up in this table.
    m_countryTable = countries ? countries->GetCountryTable() : QHash<QString, QString>();
    // The list position is what the request carries, so the order must not
    // depend on the table's hashing: names in a fixed (code point) order.
    QStringList names = m_countryTable.keys();
    std::sort(names.begin(), names.end());
    m_countryList->clear();
    // Takes position 0, so the sorted names start at 1.
    m_countryList->addItem(tr("All countries/states"));
    m_countryList->addItems(names);
    // The closed list shows its first entry whole; the names show whole in
    // the drop-down.
    FitListWidth(m_countryList, kPlaceListWidth, {m_countryList->itemText(0)});
}

// The map's order puts the groups in ascending order of id. The id travels as item data, so two
// groups of the same name stay distinct.
void AdvancedSearchWidget::SetGroups(const QMap<int, QString>& groups)
{
    m_groupList->clear();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        m_groupList->addItem(it.value(), it.key());
}

// Returns 0 when the list is empty, since an invalid variant converts to 0.
int AdvancedSearchWidget::GetSelectedGroup() const
{
    return m_groupList->currentData().toInt();
}

// Brings the window up as if new, whatever state the last use left it in: list, criteria, panels
// and buttons are all reset.
void AdvancedSearchWidget::ShowWindow()
{
    ReloadCountryList();
    // Ends a search still marked as running and cancels its timer. It also shows the summary and
    // enables the buttons, so the hiding and disabling below must come after it.
    slot_SearchDone();
    ClearResults();
    m_keywordEdit->clear();
    m_countryList->setCurrentIndex(0);
    m_provinceList->clear();
    m_cityList->clear();
    // Entry 2 is "Do not specify"; see retranslateUi for the order.
    m_genderList->setCurrentIndex(2);
    m_ageList->setCurrentIndex(0);
    FitListWidth(m_ageList, kChoiceListWidth, Entries(m_ageList));
    m_advancedPanel->hide();
    m_resultPanel->hide();
    m_groupCaption->hide();
    m_groupList->hide();
    m_summary->hide();
    m_addBtn->setEnabled(false);
    m_viewProfileBtn->setEnabled(false);
    m_keywordEdit->setFocus();
    MoveToScreenCenter(520, 500);
    showNormal();
    raise();
    activateWindow();
}

// Returns the text the user means. Typing can leave the current index on the entry chosen earlier,
// so that entry counts only if the edit still shows it, whole or cut to kMaxPlaceLength. In other
// cases the typed text is returned as it stands.
QString AdvancedSearchWidget::PlaceText(const QComboBox* list)
{
    const QString typed = list->currentText();
    const int index = list->currentIndex();
    if (index >= 0) {
        const QString entry = list->itemText(index);
        if (entry == typed || (entry.size() > kMaxPlaceLength && entry.left(kMaxPlaceLength) == typed))
            return entry;
    }
    return typed;
}

AdvancedSearchWidget::Criteria AdvancedSearchWidget::CurrentCriteria() const
{
    Criteria c;
    c.keyword = m_keywordEdit->text().trimmed();
    c.country = PlaceText(m_countryList);
    // The position of the exact name, 0 being all countries. A name not in the list gives -1,
    // which becomes 0xFFFFFFFF here.
    c.countryIndex = quint32(m_countryList->findText(c.country, Qt::MatchExactly | Qt::MatchCaseSensitive));
    c.province = PlaceText(m_provinceList);
    c.city = PlaceText(m_cityList);
    // The list position is the value sent: 0 male, 1 female, 2 not specified. The lower bound
    // keeps -1, no selection, from wrapping to a huge number.
    c.gender = quint32(std::max(m_genderList->currentIndex(), 0));
    // The pair holds the lower age first, so "26 - 35" gives ageLower 26 and ageUpper 35.
    const auto age = m_ageTable.value(m_ageList->currentText(), qMakePair(0, 0));
    c.ageUpper = quint32(age.second);
    c.ageLower = quint32(age.first);
    return c;
}

// Takes the answer to a search. A nonzero result, or an answer that arrives while no search is
// running, changes nothing. The search stays marked as running until the timer fires, so another
// answer within that delay replaces the rows and restarts the delay.
void AdvancedSearchWidget::OnSearchResult(int, int result, CFriendInfoArray& records, int)
{
    if (result != 0 || !m_searching)
        return;
    ClearResults();
    QSet<int> seen;
    // With sorting on, the rows could be moved as each text is set; switching it on again below
    // sorts them once.
    m_resultList->setSortingEnabled(false);
    for (const StructFriendInfo& record : records) {
        // Several records with the same unit id give one row, and the first of them wins.
        if (seen.contains(record.globalID.nUnitID))
            continue;
        seen.insert(record.globalID.nUnitID);
        // Passing the tree as parent appends the row and makes the tree its owner.
        auto* item = new ResultRow(m_resultList);
        item->setText(0, platform::FromWide(record.szLoginID, LOGIN_ID_LEN));
        item->setText(1, platform::FromWide(record.szNickName, NICKNAME_LEN));
        item->setIcon(0, QIcon(QString::fromLatin1(kSmallPicturePath).arg(record.nPictureIndex)));
        // Keeps the whole record, as the row itself holds only two texts and an icon.
        m_results.insert(item, record);
    }
    m_resultList->setSortingEnabled(true);
    // A timer of the window's own: a Stop and a new search cancel it, so an
    // old answer never ends the next search.
    m_doneTimer->start(kResultDelayMs);
}

// The buttons are enabled even when nothing was found or no row is selected, which is why their
// slots check for a current row.
void AdvancedSearchWidget::EnableButtons()
{
    m_addBtn->setEnabled(true);
    m_viewProfileBtn->setEnabled(true);
}

// One button for both jobs: it starts a search when idle and stops the running one otherwise.
// Stopping is local: no signal goes out, and later answers are ignored because m_searching is
// false.
void AdvancedSearchWidget::slot_SearchBtnClicked()
{
    m_doneTimer->stop();
    if (!m_searching) {
        SetSearchText(m_stopText);
        // A named variable, because the signal hands over a raw pointer into these bytes. They are
        // gone once this branch ends, so a receiver that needs them longer must copy them.
        QByteArray bytes = BuildSearchBlock(CurrentCriteria());
        emit signal_AdvancedSearch(0, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()));
        m_resultPanel->show();
        m_busy->show();
        ClearResults();
        m_groupCaption->hide();
        m_groupList->hide();
        m_summary->hide();
        m_addBtn->setEnabled(false);
        m_viewProfileBtn->setEnabled(false);
        // Set after the emission, so OnSearchResult ignores an answer delivered while the signal
        // is still being handled; answers have to arrive later.
        m_searching = true;
    } else {
        SetSearchText(m_searchText);
        m_busy->hide();
        m_searching = false;
    }
}

void AdvancedSearchWidget::slot_StartSearch()
{
    slot_SearchBtnClicked();
}

void AdvancedSearchWidget::slot_AdvancedOptions()
{
    // isHidden tells the panel's own state, whereas isVisible would also be false whenever the
    // window itself is not shown.
    m_advancedPanel->setVisible(m_advancedPanel->isHidden());
}

// Without a current row this is a default record, so callers check for a row first.
StructFriendInfo AdvancedSearchWidget::CurrentRecord() const
{
    return m_results.value(m_resultList->currentItem(), StructFriendInfo());
}

void AdvancedSearchWidget::ShowChooseNotice()
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // The message window is shared by the whole program. Handlers that earlier users connected to
    // its OK button are dropped, or pressing OK on this notice would run them too.
    QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(m_chooseText);
    box->ShowMessage();
}

void AdvancedSearchWidget::slot_AddBtnClicked()
{
    if (!m_resultList->currentItem()) {
        ShowChooseNotice();
        return;
    }
    emit signal_AddContact(CurrentRecord());
}

void AdvancedSearchWidget::slot_ViewProfile()
{
    if (!m_resultList->currentItem()) {
        ShowChooseNotice();
        return;
    }
    emit signal_ViewProfile(0, CurrentRecord().globalID);
}

// Uses the row that was clicked rather than the current one.
void AdvancedSearchWidget::slot_TreeItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (item)
        emit signal_ViewProfile(0, m_results.value(item, StructFriendInfo()).globalID);
}

// Returns the window to idle and reports the count. The timer calls it after an answer, and
// ShowWindow calls it to reset; the rows are left as they are.
void AdvancedSearchWidget::slot_SearchDone()
{
    m_doneTimer->stop();
    m_busy->hide();
    SetSearchText(m_searchText);
    m_searching = false;
    EnableButtons();
    m_summary->show();
    UpdateResultSummary();
}

// The signal's text is ignored because it may be a cut name, while the table is keyed by whole
// names. A half-typed name is not in the table and gives a default code.
void AdvancedSearchWidget::slot_CountryChanged(QString)
{
    ICountryList* countries = Pentagon::GetCurrentUser()->GetCountryList();
    const QString code = m_countryTable.value(PlaceText(m_countryList));
    // When this changes the province shown, slot_ProvinceChanged runs and refills the cities, so
    // the three lists stay in step.
    m_provinceList->clear();
    if (countries)
        m_provinceList->addItems(countries->GetProvinceList(code));
}

void AdvancedSearchWidget::slot_ProvinceChanged(QString)
{
    ICountryList* countries = Pentagon::GetCurrentUser()->GetCountryList();
    m_cityList->clear();
    // Cities are looked up by the province's name, unlike provinces, which are looked up by the
    // country's code.
    if (countries)
        m_cityList->addItems(countries->GetCityList(PlaceText(m_provinceList)));
}

// Closing only hides the window, and ignoring the event keeps Qt from closing it, so it can be
// shown again. The owner is told first, and this object is still used afterwards: a receiver that
// discards the window must defer the deletion.
void AdvancedSearchWidget::closeEvent(QCloseEvent* event)
{
    emit signal_AdvancedDlgClose();
    hide();
    event->ignore();
}

void AdvancedSearchWidget::UpdateResultSummary()
{
    // Gives "Found 0 results.", "Found 1 result." or "Found 5 results."; the hint to select a user
    // follows only when there are rows.
    const int n = m_resultList->topLevelItemCount();
    if (n == 0)
        m_summary->setText(QStringLiteral("<font color=blue>%1 %2 %3</font>")
                               .arg(m_foundText.toHtmlEscaped(), QString::number(0), m_resultsText.toHtmlEscaped()));
    else
        m_summary->setText(QStringLiteral("<font color=blue>%1 %2 %3 %4</font>")
                               .arg(m_foundText.toHtmlEscaped(), QString::number(n),
                                    (n == 1 ? m_resultText : m_resultsText).toHtmlEscaped(),
                                    m_hintText.toHtmlEscaped()));
}

// The map's keys point to the items that the tree deletes here, so both are always emptied
// together.
void AdvancedSearchWidget::ClearResults()
{
    m_resultList->clear();
    m_results.clear();
}

void AdvancedSearchWidget::SetSearchText(const QString& word)
{
    m_searchBtn->setText(Padded(word));
}

// Sets all texts in the current language and refills the gender and age lists, which puts both
// back to their default choice. Words needed later are kept in members, so the slots can use them
// without translating again.
void AdvancedSearchWidget::retranslateUi()
{
    setWindowTitle(tr("Advanced Search"));
    SetTitle(tr("Advanced Search"));
    SetCloseBtnToolTip(tr("Close"));
    SetMinBtnToolTip(tr("Minimize"));
    SetMaxBtnToolTip(tr("Maximize"));
    SetRestoreBtnToolTip(tr("Restore"));
    m_searchText = tr("Search");
    m_stopText = tr("Stop");
    m_foundText = tr("Found");
    m_resultText = tr("result.");
    m_resultsText = tr("results.");
    m_hintText = tr("Please select the user you are looking for and click Add button.");
    m_chooseText = tr("Please choose a user from the result list.");
    m_explanation->setText(tr("Enter OXU username, nickname or E-Mail address in this edit or leave it blank, "
                              "and combine the following conditions, find more friends."));
    m_countryCaption->setText(tr("Country/Region"));
    m_provinceCaption->setText(tr("State/Province"));
    m_cityCaption->setText(tr("City"));
    m_genderCaption->setText(tr("Gender"));
    m_ageCaption->setText(tr("Age Range"));
    m_resultList->setHeaderLabels({tr("Username"), tr("Nickname")});
    SetSearchText(m_searchText);
    m_advancedBtn->setText(Padded(tr("Advanced")));
    m_addBtn->setText(Padded(tr("Add")));
    m_viewProfileBtn->setText(Padded(tr("View Profile")));
    m_closeBtn->setText(Padded(tr("Close")));

    m_genderList->clear();
    // The order is part of the request, as CurrentCriteria sends the position; a new entry must
    // not shift these three.
    m_genderList->addItems({tr("Male"), tr("Female"), tr("Do not specify")});
    m_genderList->setCurrentIndex(2);
    // At least 100 pixels, and wide enough for the longest entry.
    FitListWidth(m_genderList, kChoiceListWidth, Entries(m_genderList));

    const QString allAges = tr("All Ages");
    // Keyed by the text shown, one of which is translated, so the table is rebuilt with the list.
    // The labels in both must match exactly, or the lookup in CurrentCriteria falls back to 0 and
    // 0.
    m_ageTable.clear();
    // 1000 stands for no upper limit, here and for "56+".
    m_ageTable.insert(allAges, qMakePair(0, 1000));
    m_ageTable.insert(QStringLiteral("18 - 25"), qMakePair(18, 25));
    m_ageTable.insert(QStringLiteral("26 - 35"), qMakePair(26, 35));
    m_ageTable.insert(QStringLiteral("36 - 45"), qMakePair(36, 45));
    m_ageTable.insert(QStringLiteral("46 - 55"), qMakePair(46, 55));
    m_ageTable.insert(QStringLiteral("56+"), qMakePair(56, 1000));
    m_ageList->clear();
    m_ageList->addItems({allAges, QStringLiteral("18 - 25"), QStringLiteral("26 - 35"), QStringLiteral("36 - 45"),
                         QStringLiteral("46 - 55"), QStringLiteral("56+")});
    m_ageList->setCurrentIndex(0);
    FitListWidth(m_ageList, kChoiceListWidth, Entries(m_ageList));

    m_groupCaption->setText(tr("Select Group"));
    // Rebuilds the summary in the new language; the count is read from the list again.
    UpdateResultSummary();
}
