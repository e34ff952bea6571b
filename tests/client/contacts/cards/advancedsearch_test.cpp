// The search window: the request block against golden bytes, the country
// list, results, the summary, and the Search/Stop state.
#include "client/contacts/advancedsearchwidget.h"
#include "tests/client/contacts/cards/cardstestutil.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives a live AdvancedSearchWidget through keys, slots and signals, and checks what it sends and
// shows. OpenWindow supplies a fresh window, BlockRecorder copies the request blocks it emits, and
// Found builds the records handed back as an answer. A search goes through a fixed order: Return
// or slot_StartSearch begins it, OnSearchResult fills the table, and slot_SearchDone settles it;
// an answer outside a running search is ignored. The window also registers itself behind the
// static instance(), so a test has to destroy its window before another can expect none.
const QByteArray kAllCountries = QByteArray("All countries/states").toHex();

// The blocks the window sends while it lives.
struct BlockRecorder
{
    std::vector<QByteArray> blocks;
    explicit BlockRecorder(AdvancedSearchWidget* w)
    {
        // The lambda holds this recorder's address, so a recorder must stay where it was built and
        // outlive the last emission. The tests declare it after the window and search only while
        // both exist.
        QObject::connect(w, &AdvancedSearchWidget::signal_AdvancedSearch, w, [this](int tag, LPBYTE data, DWORD n) {
            EXPECT_EQ(tag, 0);
            // Copies the bytes, so the recorded block does not depend on how long the sender keeps
            // its buffer.
            blocks.emplace_back(reinterpret_cast<const char*>(data), qsizetype(n));
        });
    }
};

std::unique_ptr<AdvancedSearchWidget> OpenWindow()
{
    auto w = std::make_unique<AdvancedSearchWidget>();
    w->SetGroups({{0, QStringLiteral("My Friends")}, {1, QStringLiteral("Service Center")}});
    w->ShowWindow();
    return w;
}

// Ids are kept as given, repeats included: {7, 7} yields two equal records, which is how the
// duplicate handling of the result table is exercised.
CFriendInfoArray Found(const std::vector<int>& unitIds)
{
    CFriendInfoArray list;
    for (int id : unitIds)
        list.Add(MakeUser(id, QStringLiteral("user%1").arg(id), QStringLiteral("Nick %1").arg(id), id % 5));
    return list;
}

// Strips the spaces that separate the fields. Digits must be lower case, because the result is
// compared as text with QByteArray::toHex, which writes lower case.
QByteArray Hex(const char* spaced)
{
    return QByteArray(spaced).replace(' ', "");
}

} // namespace

struct BlockRow
{
    const char* name;
    // Runs on the open window just before Return is pressed, so it only needs to change the inputs
    // that differ from the defaults.
    std::function<void(AdvancedSearchWidget&)> fill;
    QByteArray hex;
};

class SearchBlockGolden : public ::testing::TestWithParam<BlockRow>
{
};

TEST_P(SearchBlockGolden, SendsTheBytes)
{
    const BlockRow& row = GetParam();
    auto w = OpenWindow();
    BlockRecorder rec(w.get());
    row.fill(*w);
    QTest::keyClick(w->KeywordEdit(), Qt::Key_Return);
    // Fatal on purpose: the next lines index the first block, which would be out of range if
    // nothing had been sent.
    ASSERT_EQ(rec.blocks.size(), 1u);
    EXPECT_EQ(rec.blocks[0].toHex(), row.hex);
    EXPECT_LE(rec.blocks[0].size(), AdvancedSearchWidget::kBlockCapacity);
}

// Numbers are four bytes, high byte first, and a text is its byte length followed by UTF-8. The
// order is three keyword fields, country index, country, province, city, gender, upper age, lower
// age. A keyword goes only into the fields that accept its length: 5 letters fill all three, 12
// the last two, 20 just the last. The 00000014 before the country text is its length, 20 bytes.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SearchBlockGolden,
    ::testing::Values(
        BlockRow{"fiveLettersTrimmed",
                 [](AdvancedSearchWidget& w) { w.KeywordEdit()->setText(QStringLiteral(" abcde ")); },
                 Hex("00000005 6162636465 00000005 6162636465 00000005 6162636465 00000000 00000014") +
                     kAllCountries + Hex("00000000 00000000 00000002 000003e8 00000000")},
        BlockRow{"twelveCharacters",
                 [](AdvancedSearchWidget& w) { w.KeywordEdit()->setText(QStringLiteral("abcdefghijkl")); },
                 Hex("00000000 0000000c 6162636465666768696a6b6c 0000000c 6162636465666768696a6b6c "
                     "00000000 00000014") +
                     kAllCountries + Hex("00000000 00000000 00000002 000003e8 00000000")},
        BlockRow{"twentyCharacters",
                 [](AdvancedSearchWidget& w) { w.KeywordEdit()->setText(QStringLiteral("abcdefghijklmnopqrst")); },
                 Hex("00000000 00000000 00000014 6162636465666768696a6b6c6d6e6f7071727374 00000000 00000014") +
                     kAllCountries + Hex("00000000 00000000 00000002 000003e8 00000000")},
        BlockRow{"emptyKeyword", [](AdvancedSearchWidget&) {},
                 Hex("00000000 00000000 00000000 00000000 00000014") + kAllCountries +
                     Hex("00000000 00000000 00000002 000003e8 00000000")},
        BlockRow{"unknownCountryFemale56Plus",
                 [](AdvancedSearchWidget& w) {
                     // A typed name that is not in the list is still sent as text, 8 bytes here,
                     // while its index goes out as ffffffff, the unsigned form of -1.
                     w.CountryList()->setEditText(QStringLiteral("Atlantis"));
                     w.GenderList()->setCurrentIndex(1);
                     // An open-ended range keeps the upper age at 000003e8, which is 1000, and
                     // sets only the lower one: 00000038 is 56.
                     w.AgeList()->setCurrentText(QStringLiteral("56+"));
                 },
                 Hex("00000000 00000000 00000000 ffffffff 00000008 41746c616e746973 00000000 00000000 "
                     "00000001 000003e8 00000038")},
        BlockRow{"chineseKeywordMale18To25",
                 [](AdvancedSearchWidget& w) {
                     // Lengths count bytes, not characters: these two characters take three UTF-8
                     // bytes each, so each keyword field starts with 6.
                     w.KeywordEdit()->setText(QStringLiteral("张三"));
                     w.GenderList()->setCurrentIndex(0);
                     // The upper age comes first in the block: 00000019 is 25 and 00000012 is 18.
                     w.AgeList()->setCurrentIndex(1);
                 },
                 Hex("00000006 e5bca0e4b889 00000006 e5bca0e4b889 00000006 e5bca0e4b889 00000000 00000014") +
                     kAllCountries + Hex("00000000 00000000 00000000 00000019 00000012")}),
    [](const ::testing::TestParamInfo<BlockRow>& info) { return std::string(info.param.name); });

TEST(AdvancedSearch, ACountryChosenFromTheListIsSentWholeWithItsPosition)
{
    auto w = OpenWindow();
    // Longer than the 16 characters the list's edit takes when typing.
    const QString name = QStringLiteral("Antigua and Barbuda");
    const int index = w->CountryList()->findText(name);
    // findText gives -1 for a missing name, and 0 is the entry for all countries, so only a
    // positive index proves a real country was found.
    ASSERT_GT(index, 0);
    w->CountryList()->setCurrentIndex(index);
    AdvancedSearchWidget::Criteria c = w->CurrentCriteria();
    EXPECT_EQ(c.country, name);
    EXPECT_EQ(c.countryIndex, quint32(index));

    // China has provinces, and a province its cities.
    w->CountryList()->setCurrentIndex(w->CountryList()->findText(QStringLiteral("China")));
    // The province list is refilled while the country is being set, so its count can be read at
    // once. The check also guards the choice of index 1 below.
    ASSERT_GT(w->ProvinceList()->count(), 10);
    w->ProvinceList()->setCurrentIndex(1);
    // Read back from the list, so the test does not depend on which province comes first.
    const QString province = w->ProvinceList()->currentText();
    EXPECT_GT(w->CityList()->count(), 1);
    c = w->CurrentCriteria();
    EXPECT_EQ(c.country, QStringLiteral("China"));
    EXPECT_EQ(c.province, province);
    EXPECT_EQ(c.city, w->CityList()->currentText());
    const QByteArray block = AdvancedSearchWidget::BuildSearchBlock(c);
    EXPECT_TRUE(block.contains(province.toUtf8()));
}

TEST(AdvancedSearch, TextsLongerThanTheirFieldAreCutAtACharacterBoundary)
{
    // Built without a window: BuildSearchBlock works from the criteria alone, so texts longer than
    // the form would take can be tried.
    AdvancedSearchWidget::Criteria c;
    c.country = QString(60, QChar(0xe9));                                   // 2 bytes each
    // 81 bytes in all. A cut at 50 would split an emoji: the letter and 12 emoji make 49 bytes,
    // and a thirteenth would need 53.
    c.city = QStringLiteral("a") + QString::fromUtf8("\xf0\x9f\x98\x80").repeated(20); // 4 bytes each
    const QByteArray block = AdvancedSearchWidget::BuildSearchBlock(c);
    // Three empty keyword fields, the country index, then the country.
    const auto u32 = [&](int at) { return quint32(quint8(block[at])) << 24 | quint32(quint8(block[at + 1])) << 16 |
                                          quint32(quint8(block[at + 2])) << 8 | quint32(quint8(block[at + 3])); };
    // Offset 16 is past three empty keyword lengths and the country index, four bytes each. The
    // 120-byte country is cut to 50 bytes, exactly 25 characters.
    EXPECT_EQ(u32(16), 50u);
    EXPECT_EQ(QString::fromUtf8(block.mid(20, 50)), QString(25, QChar(0xe9)));
    const int provinceAt = 20 + 50;
    EXPECT_EQ(u32(provinceAt), 0u);
    const int cityAt = provinceAt + 4;
    EXPECT_EQ(u32(cityAt), 49u);
    EXPECT_EQ(QString::fromUtf8(block.mid(cityAt + 4, 49)),
              QStringLiteral("a") + QString::fromUtf8("\xf0\x9f\x98\x80").repeated(12));
    // The last 12 bytes are gender, upper age and lower age. With the province at 70 and the city
    // at 74, the block is 74 + 4 + 49 + 12 = 139 bytes.
    EXPECT_EQ(block.size(), cityAt + 4 + 49 + 12);
}

TEST(AdvancedSearch, CountryListIsInAFixedOrderAndReloads)
{
    EXPECT_EQ(AdvancedSearchWidget::instance(), nullptr);
    AdvancedSearchWidget::reloadInstanceCountryList(); // no window: nothing
    auto w = OpenWindow();
    EXPECT_EQ(AdvancedSearchWidget::instance(), w.get());
    QComboBox* list = w->CountryList();
    ASSERT_EQ(list->count(), 231);
    EXPECT_EQ(list->itemText(0), QStringLiteral("All countries/states"));
    // Starts at 2 because entry 0, the one for all countries, stands outside the order. The strict
    // comparison also rules out duplicate names, and QString's operator< ignores the locale.
    for (int i = 2; i < list->count(); ++i)
        ASSERT_LT(list->itemText(i - 1), list->itemText(i));
    // Compared as a difference, since opening the window may already have loaded the list.
    const int reloads = w->countryReloads();
    list->setCurrentIndex(5);
    AdvancedSearchWidget::reloadInstanceCountryList();
    EXPECT_EQ(w->countryReloads(), reloads + 1);
    // An unchanged count shows that a reload replaces the entries instead of appending to them.
    EXPECT_EQ(list->count(), 231);
    w.reset();
    EXPECT_EQ(AdvancedSearchWidget::instance(), nullptr);
}

struct SummaryRow
{
    // Ids in the answer, repeats allowed; rows below is the number left once each user is listed
    // once.
    std::vector<int> ids;
    int rows;
    const char* summary;
};

class SearchResultTable : public ::testing::TestWithParam<SummaryRow>
{
};

TEST_P(SearchResultTable, ListsEachUserOnceAndSumsUp)
{
    const SummaryRow& row = GetParam();
    auto w = OpenWindow();
    w->slot_StartSearch();
    ASSERT_TRUE(w->IsSearching());
    EXPECT_TRUE(w->BusyIndicator()->isVisible());
    CFriendInfoArray found = Found(row.ids);
    // The second argument is the result code: 0 delivers the records, while a negative one such as
    // -3 is treated as a refusal.
    w->OnSearchResult(0, 0, found, 0);
    EXPECT_EQ(w->ResultList()->topLevelItemCount(), row.rows);
    // Called directly so the test need not wait for the timer. The rows are already in the table
    // by now; this step ends the busy state and writes the summary.
    w->slot_SearchDone(); // what the 2-second timer runs
    EXPECT_FALSE(w->IsSearching());
    EXPECT_FALSE(w->BusyIndicator()->isVisible());
    EXPECT_TRUE(w->Summary()->isVisible());
    EXPECT_EQ(w->Summary()->text(), QString::fromUtf8(row.summary));
    // Holds for an empty result too, so the button being enabled does not mean that a row is
    // chosen.
    EXPECT_TRUE(w->AddButton()->isEnabled());
    EXPECT_EQ(w->SearchButton()->text(), QStringLiteral("    Search    "));
}

// The summary counts rows, not records: {7, 7} reads "1 result" in the singular and {9, 3, 9, 5}
// reads 3. With no rows the hint about the Add button is left out.
INSTANTIATE_TEST_SUITE_P(
    Rows, SearchResultTable,
    ::testing::Values(
        SummaryRow{{}, 0, "<font color=blue>Found 0 results.</font>"},
        SummaryRow{{7, 7}, 1,
                   "<font color=blue>Found 1 result. Please select the user you are looking for and click Add "
                   "button.</font>"},
        SummaryRow{{9, 3, 9, 5}, 3,
                   "<font color=blue>Found 3 results. Please select the user you are looking for and click Add "
                   "button.</font>"}));

TEST(AdvancedSearch, StopIgnoresLateAnswersAndARefusedAnswerKeepsTheSearchRunning)
{
    auto w = OpenWindow();
    BlockRecorder rec(w.get());
    QTest::keyClick(w->KeywordEdit(), Qt::Key_Return);
    EXPECT_TRUE(w->IsSearching());
    EXPECT_EQ(w->SearchButton()->text(), QStringLiteral("    Stop    "));
    CFriendInfoArray found = Found({1, 2});
    // A refusal leaves the search open: its records are dropped, and a later good answer could
    // still fill the table.
    w->OnSearchResult(0, -3, found, 0);
    EXPECT_EQ(w->ResultList()->topLevelItemCount(), 0);
    EXPECT_TRUE(w->IsSearching());
    EXPECT_TRUE(w->BusyIndicator()->isVisible());

    // Return during a search stops it; nothing more is sent.
    QTest::keyClick(w->KeywordEdit(), Qt::Key_Return);
    EXPECT_FALSE(w->IsSearching());
    EXPECT_FALSE(w->BusyIndicator()->isVisible());
    EXPECT_EQ(w->SearchButton()->text(), QStringLiteral("    Search    "));
    EXPECT_EQ(rec.blocks.size(), 1u);
    // The same records with a good result code, but the search was stopped, so they must not
    // appear.
    w->OnSearchResult(0, 0, found, 0);
    EXPECT_EQ(w->ResultList()->topLevelItemCount(), 0);
}

TEST(AdvancedSearch, AnOldAnswersTimerDoesNotEndTheNextSearch)
{
    auto w = OpenWindow();
    w->slot_StartSearch();
    CFriendInfoArray found = Found({1});
    // A good answer starts the delay after which the search is settled. That pending timer is what
    // the next two clicks must make harmless.
    w->OnSearchResult(0, 0, found, 0);
    w->slot_SearchBtnClicked(); // Stop before the results settle
    w->slot_SearchBtnClicked(); // and search again
    // qWait keeps the event loop running, so a leftover timer would fire in this time. The extra
    // 300 ms leave room for a late one.
    QTest::qWait(AdvancedSearchWidget::kResultDelayMs + 300);
    EXPECT_TRUE(w->IsSearching());
    EXPECT_TRUE(w->BusyIndicator()->isVisible());
}

TEST(AdvancedSearch, AddAndViewProfileActOnTheChosenRow)
{
    auto w = OpenWindow();
    QSignalSpy add(w.get(), &AdvancedSearchWidget::signal_AddContact);
    QSignalSpy view(w.get(), &AdvancedSearchWidget::signal_ViewProfile);
    w->slot_StartSearch();
    CFriendInfoArray found = Found({30, 10, 20});
    w->OnSearchResult(0, 0, found, 0);
    w->slot_SearchDone();

    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // The message box is shared by the whole process, so its text is cleared first; otherwise an
    // earlier message could satisfy the check below.
    box->SetText(QString());
    // With no current row, both buttons must ask for a choice and emit nothing.
    w->ResultList()->setCurrentItem(nullptr);
    w->AddButton()->click();
    w->ViewProfileButton()->click();
    EXPECT_EQ(add.count(), 0);
    EXPECT_EQ(view.count(), 0);
    EXPECT_EQ(box->Type(), 0);
    EXPECT_EQ(box->Text(), QStringLiteral("Please choose a user from the result list."));
    box->hide();

    // Sorted by user name: user10, user20, user30.
    QTreeWidgetItem* second = w->ResultList()->topLevelItem(1);
    ASSERT_EQ(second->text(0), QStringLiteral("user20"));
    EXPECT_EQ(second->text(1), QStringLiteral("Nick 20"));
    w->ResultList()->setCurrentItem(second);
    w->AddButton()->click();
    ASSERT_EQ(add.count(), 1);
    EXPECT_EQ(add.at(0).at(0).value<StructFriendInfo>().globalID.nUnitID, 20);
    w->ViewProfileButton()->click();
    ASSERT_EQ(view.count(), 1);
    // The user's id is the second argument of this signal, hence at(1), while signal_AddContact
    // carries the whole record as its first.
    EXPECT_EQ(view.at(0).at(1).value<LOGICGLOBALID>().nUnitID, 20);
    // The current row is still user20, so getting 30 proves that a double click uses the item it
    // is given. The null item after it must emit nothing, which keeps the count at 2.
    w->slot_TreeItemDoubleClicked(w->ResultList()->topLevelItem(2), 0);
    w->slot_TreeItemDoubleClicked(nullptr, 0);
    ASSERT_EQ(view.count(), 2);
    EXPECT_EQ(view.at(1).at(1).value<LOGICGLOBALID>().nUnitID, 30);
}

TEST(AdvancedSearch, ResultsAreInPlainStringOrderInAnyLanguage)
{
    // A default-constructed QLocale takes the present default, kept here so that it can be
    // restored at the end.
    const QLocale machine;
    // A language whose collation puts "C" after "b".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto w = OpenWindow();
    w->slot_StartSearch();
    CFriendInfoArray found;
    found.Add(MakeUser(1, QStringLiteral("b"), QStringLiteral("y")));
    found.Add(MakeUser(2, QStringLiteral("a"), QStringLiteral("Z")));
    found.Add(MakeUser(3, QStringLiteral("C"), QStringLiteral("x")));
    w->OnSearchResult(0, 0, found, 0);
    const auto shown = [&] {
        QStringList logins;
        for (int i = 0; i < w->ResultList()->topLevelItemCount(); ++i)
            logins << w->ResultList()->topLevelItem(i)->text(0);
        return logins;
    };
    // Code unit order: "C" is 0x43, "a" 0x61 and "b" 0x62. By nickname it becomes "Z", "x", "y",
    // which puts logins a, C, b in that order.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("b")}));
    // By nickname, as a click on its header sorts.
    w->ResultList()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("b")}));
    // The default locale belongs to the process, so later tests would inherit German. The checks
    // above are non-fatal, so a failed one still gets here.
    QLocale::setDefault(machine);
}

TEST(AdvancedSearch, CloseReportsAndHides)
{
    auto w = OpenWindow();
    QSignalSpy closed(w.get(), &AdvancedSearchWidget::signal_AdvancedDlgClose);
    w->CloseButton()->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(w->isHidden());
    EXPECT_FALSE(w->GroupList()->isVisible());
    EXPECT_EQ(w->GetSelectedGroup(), 0);
}

TEST(AdvancedSearch, ShowWindowResetsTheForm)
{
    auto w = OpenWindow();
    w->KeywordEdit()->setText(QStringLiteral("old"));
    w->slot_AdvancedOptions();
    EXPECT_TRUE(w->AdvancedPanel()->isVisible());
    w->GenderList()->setCurrentIndex(0);
    // Leaves a search running on purpose: ShowWindow has to end it as well as clear the inputs.
    w->slot_StartSearch();
    w->ShowWindow();
    EXPECT_TRUE(w->KeywordEdit()->text().isEmpty());
    EXPECT_FALSE(w->AdvancedPanel()->isVisible());
    EXPECT_FALSE(w->ResultPanel()->isVisible());
    EXPECT_FALSE(w->Summary()->isVisible());
    EXPECT_FALSE(w->IsSearching());
    // Index 2 is the default gender choice, sent as 00000002 in the blocks above; age and country
    // both start at entry 0.
    EXPECT_EQ(w->GenderList()->currentIndex(), 2);
    EXPECT_EQ(w->AgeList()->currentIndex(), 0);
    EXPECT_EQ(w->CountryList()->currentIndex(), 0);
    EXPECT_FALSE(w->AddButton()->isEnabled());
    EXPECT_FALSE(w->ViewProfileButton()->isEnabled());
}

TEST(AdvancedSearch, ALanguageChangeResetsGenderAndAgeAndKeepsTheCountries)
{
    auto w = OpenWindow();
    w->GenderList()->setCurrentIndex(0);
    w->AgeList()->setCurrentIndex(3);
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the lists are already rebuilt on the next line. No translator
    // is installed, so the texts stay English.
    QCoreApplication::sendEvent(w.get(), &change);
    EXPECT_EQ(w->GenderList()->currentIndex(), 2);
    EXPECT_EQ(w->AgeList()->currentIndex(), 0);
    EXPECT_EQ(w->CurrentCriteria().ageUpper, 1000u);
    EXPECT_EQ(w->CountryList()->count(), 231);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Advanced Search"));
}

// The lists show their texts whole: the first country entry and every
// gender and age entry, also after a language change.
TEST(AdvancedSearch, ListsAreWideEnoughForTheirTexts)
{
    auto w = OpenWindow();
    w->slot_AdvancedOptions();
    // Asks the style for the text area of the box, which excludes the frame and arrow, and
    // compares it with the text width in the list's own font.
    auto fits = [](QComboBox* list, const QString& text) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        // initFrom fills in only general widget state. Whether the box is editable can change the
        // area the style returns, so it is set by hand.
        option.editable = list->isEditable();
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        return list->fontMetrics().horizontalAdvance(text) <= field.width();
    };
    // The first round checks the window as opened, the second after the language change at the end
    // of the loop body.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(fits(w->CountryList(), w->CountryList()->itemText(0))) << w->CountryList()->width();
        for (QComboBox* list : {w->GenderList(), w->AgeList()})
            for (int i = 0; i < list->count(); ++i)
                EXPECT_TRUE(fits(list, list->itemText(i))) << list->itemText(i).toStdString() << " " << list->width();
        EXPECT_GE(w->CountryList()->view()->minimumWidth(), w->CountryList()->view()->sizeHintForColumn(0));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w.get(), &change);
        w->ShowWindow();
        // ShowWindow folds the criteria panel away, so it is opened again before the lists are
        // measured.
        w->slot_AdvancedOptions();
    }
}
