// The phone book's two entry dialogs: the check with its marks and
// messages, the duplicate question, filling when shown and the confirm
// button; both twins.
#include "tests/client/calls/callstestsupport.h"

#include "client/calls/infoeditor.h"
#include "client/calls/iphonebook.h"
#include "client/calls/modifyphoneedit.h"
#include "client/shell/icountrylist.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTranslator>

namespace {

// Answers "exists" for one country code and number, and records the flag.
class DuplicateBook : public IPhoneBook
{
public:
    // The name goes unread, so the pair 0086 and 13800138000 counts as taken whatever the entry is
    // called.
    bool IsCertainNumberExist(const QString&, const QString& code, const QString& number, bool includeSelected) override
    {
        // Kept before answering, so the list shows how many times a dialog asked as well as with
        // which flag.
        flags << includeSelected;
        return code == QLatin1String("0086") && number == QLatin1String("13800138000");
    }
    QString GetCertainNumberName(const QString&) override { return {}; }
    QList<bool> flags;
};

// The tests run once for each dialog type. They call accessors that both dialogs offer under the
// same names; what differs between the twins goes through Show, Delivered and Flag.
template <typename Dialog>
class PhoneEntryTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        Pentagon::GetCurrentUser()->SetPhoneBook(&book);
        dialog = std::make_unique<Dialog>();
        dialog->setCountryList(Pentagon::GetCurrentUser()->GetCountryList()->GetCommonCountryTable());
    }
    // The dialog goes before the base fixture tears down. Left to the member destructors it would
    // outlive that step, since those run after TearDown has returned.
    void TearDown() override
    {
        dialog.reset();
        CallsTest::TearDown();
    }
    // Either way the form opens with 0086 chosen, the code the duplicate case and the delivered
    // values rely on. The call not taken is discarded at compile time, so neither dialog needs the
    // other's method.
    void Show()
    {
        if constexpr (std::is_same_v<Dialog, InfoEditor>)
            dialog->showEditor();
        else
            dialog->showPhone(QString(), QString(), QStringLiteral("0086"));
    }
    // A new spy counts from zero, so it sees just the deliveries made after this call.
    std::unique_ptr<QSignalSpy> Delivered()
    {
        if constexpr (std::is_same_v<Dialog, InfoEditor>)
            return std::make_unique<QSignalSpy>(dialog.get(), &InfoEditor::signal_AddPhone);
        else
            return std::make_unique<QSignalSpy>(dialog.get(), &ModifyPhoneEdit::signal_ModifyPhone);
    }
    // The includeSelected value the dialog must pass: true when adding, false when modifying,
    // because a modified row may keep its own number.
    static constexpr bool Flag() { return std::is_same_v<Dialog, InfoEditor>; }
    QString Message() const { return dialog->messageLabel()->text(); }

    // Declared before the dialog: members are destroyed in reverse order, so the book outlives the
    // dialog that may ask it.
    DuplicateBook book;
    std::unique_ptr<Dialog> dialog;
};

using Dialogs = ::testing::Types<InfoEditor, ModifyPhoneEdit>;
TYPED_TEST_SUITE(PhoneEntryTest, Dialogs);

const char kIllegal[] = "<font color=red>Sorry, the phone name contains illegal characters. Please correct the name.</font>";
const char kShort[] = "<font color=red>The number you entered is too short. Please correct the number.</font>";
const char kInvalid[] = "<font color=red>The number you entered is invalid. Please correct the number.</font>";
const char kExists[] = "<font color=red>Sorry, the phone number has been existed!</font>";

// One dialog goes through all the cases, so each also shows that nothing of the case before is
// left. The expected order is name, length, digits, duplicate, and the first failure ends the
// check.
TYPED_TEST(PhoneEntryTest, CheckOrderMarksAndDelivery)
{
    auto& d = *this->dialog;
    struct Case
    {
        QString name;
        const char* number;
        const char* message;  // nullptr: delivered
        // For a refused entry exactly one mark shows: the name's when this is true, otherwise the
        // number's.
        bool nameMark;
    };
    QList<Case> cases;
    // The number "12" is too short as well, yet the name's message and mark are expected: this
    // pins the name check before the number check.
    for (QChar c : QStringLiteral("&%+/\\'\",<>"))
        cases.append({QStringLiteral("Al") + c + QStringLiteral("ce"), "12", kIllegal, true});
    cases.append({QStringLiteral("Alice"), "123", kShort, false});
    // Four characters, so the entry passes the length check that stopped "123" and fails on the
    // letter instead.
    cases.append({QStringLiteral("Alice"), "12a4", kInvalid, false});
    cases.append({QStringLiteral("Alice"), "12 34", kInvalid, false});
    // The literal is split because a hex escape takes in all hex digits that follow; unsplit, 234
    // would become part of it. The leading character is not ASCII and must be refused.
    cases.append({QStringLiteral("Alice"), "\xef\xbc\x91" "234", kInvalid, false});
    // The name is new and the number is well formed, so just the book's answer for 0086 and this
    // number can refuse it.
    cases.append({QStringLiteral("Other name"), "13800138000", kExists, false});
    cases.append({QStringLiteral("Alice"), "1234", nullptr, false});
    // Accented and Chinese letters and a blank are allowed in a name, and 18 digits just fit the
    // number field's limit.
    cases.append({QStringLiteral("Élise 李"), "123456789012345678", nullptr, false});
    for (const Case& c : cases) {
        this->Show();
        auto delivered = this->Delivered();
        this->book.flags.clear();
        d.nameEdit()->setText(c.name);
        d.numberEdit()->setText(QString::fromUtf8(c.number));
        // The button is enabled for faulty entries too; the refusal comes from the check the click
        // starts.
        EXPECT_TRUE(d.confirmButton()->isEnabled());
        d.confirmButton()->click();
        const QString what = c.name + QLatin1Char('/') + QString::fromUtf8(c.number);
        if (c.message) {
            EXPECT_EQ(delivered->count(), 0) << what.toStdString();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(this->Message(), QString::fromLatin1(c.message)) << what.toStdString();
            EXPECT_FALSE(d.messageLabel()->isHidden());
            EXPECT_EQ(d.nameMark()->isHidden(), !c.nameMark) << what.toStdString();
            EXPECT_EQ(d.numberMark()->isHidden(), c.nameMark) << what.toStdString();
            continue;
        }
        ASSERT_EQ(delivered->count(), 1) << what.toStdString();
        EXPECT_EQ((*delivered)[0], (QVariantList{c.name, "0086", QString::fromUtf8(c.number)}));
        // One element means the book was asked exactly once for a delivered entry.
        EXPECT_EQ(this->book.flags, QList<bool>{this->Flag()});
        EXPECT_TRUE(d.isHidden());
    }
}

TYPED_TEST(PhoneEntryTest, MarksStayUntilShownAgainAndEmptyFormsSayNothing)
{
    auto& d = *this->dialog;
    this->Show();
    auto delivered = this->Delivered();
    EXPECT_FALSE(d.confirmButton()->isEnabled());
    QTest::keyClick(d.nameEdit(), Qt::Key_Return);
    EXPECT_TRUE(d.messageLabel()->isHidden());
    // Both fields are wrong here. Return stops at the name and marks it; with the name corrected,
    // the second Return gets as far as the number and marks that too. The message is replaced by
    // the later one, while the name's mark stays although the name is now fine.
    d.nameEdit()->setText(QStringLiteral("A<b"));
    d.numberEdit()->setText(QStringLiteral("1"));
    QTest::keyClick(d.numberEdit(), Qt::Key_Return);
    d.nameEdit()->setText(QStringLiteral("Ab"));
    QTest::keyClick(d.nameEdit(), Qt::Key_Return);
    EXPECT_FALSE(d.nameMark()->isHidden());
    EXPECT_FALSE(d.numberMark()->isHidden());
    EXPECT_EQ(this->Message(), QString::fromLatin1(kShort));
    // An empty number alone disables the button; the name still holds "Ab".
    d.numberEdit()->clear();
    EXPECT_FALSE(d.confirmButton()->isEnabled());
    this->Show();
    EXPECT_TRUE(d.nameMark()->isHidden());
    EXPECT_TRUE(d.numberMark()->isHidden());
    EXPECT_TRUE(d.messageLabel()->isHidden());
    EXPECT_EQ(delivered->count(), 0);
    EXPECT_EQ(d.nameEdit()->maxLength(), 15);
    EXPECT_EQ(d.numberEdit()->maxLength(), 18);
    d.cancelButton()->click();
    EXPECT_TRUE(d.isHidden());
}

TEST(PhoneEntryDialogs, TwinsDifferInTextsAndFilling)
{
    CountryList countries(nullptr);
    InfoEditor add;
    ModifyPhoneEdit modify;
    EXPECT_EQ(add.windowTitle(), QStringLiteral("Add Phone Number"));
    EXPECT_EQ(modify.windowTitle(), QStringLiteral("Modify Phone Number"));
    EXPECT_EQ(add.confirmButton()->text(), QStringLiteral("    Add    "));
    EXPECT_EQ(modify.confirmButton()->text(), QStringLiteral("    Modify    "));
    EXPECT_EQ(modify.cancelButton()->text(), QStringLiteral("    Cancel    "));
    add.setCountryList(countries.GetCommonCountryTable());
    modify.setCountryList(countries.GetCommonCountryTable());

    // Leftovers from an earlier use: showEditor must drop both the name and the chosen 0044 and
    // return to 0086.
    add.nameEdit()->setText(QStringLiteral("Left over"));
    add.countryBox()->setCurrentIndex(add.countryBox()->findData(QStringLiteral("0044")));
    add.showEditor();
    EXPECT_TRUE(add.nameEdit()->text().isEmpty());
    EXPECT_EQ(add.codeLabel()->text(), QStringLiteral("0086"));
    EXPECT_EQ(add.countryBox()->currentText(), QStringLiteral("China(0086)"));

    struct Case
    {
        const char* code;
        // With any other value, here -3, the selected row must carry the code that was passed in.
        int item;  // -1: none; -2: the first row
        const char* label;
    };
    // The unknown code 0999 comes last on purpose for the step after the loop, which confirms
    // while no country is selected.
    const Case cases[] = {{"0044", -3, "0044"}, {"", -2, nullptr}, {"0086", -3, "0086"}, {"0999", -1, ""}};
    QSignalSpy modified(&modify, &ModifyPhoneEdit::signal_ModifyPhone);
    for (const Case& c : cases) {
        modify.showPhone(QStringLiteral("Bob"), QStringLiteral("5551234"), QString::fromLatin1(c.code));
        EXPECT_TRUE(modify.isVisible());
        EXPECT_EQ(modify.nameEdit()->text(), QStringLiteral("Bob"));
        EXPECT_EQ(modify.numberEdit()->text(), QStringLiteral("5551234"));
        EXPECT_TRUE(modify.confirmButton()->isEnabled());
        const int current = modify.countryBox()->currentIndex();
        if (c.item == -1)
            EXPECT_EQ(current, -1) << c.code;
        else if (c.item == -2)
            EXPECT_EQ(current, 0) << c.code;
        else
            EXPECT_EQ(modify.countryBox()->itemData(current).toString(), QString::fromLatin1(c.code));
        // A null label stands for the code of the box's first row, read from the box so that the
        // test doesn't depend on the list's order.
        const QString label = c.label ? QString::fromLatin1(c.label) : modify.countryBox()->itemData(0).toString();
        EXPECT_EQ(modify.codeLabel()->text(), label) << c.code;
    }
    // No country: an empty code goes out.
    modify.confirmButton()->click();
    ASSERT_EQ(modified.count(), 1);
    EXPECT_EQ(modified[0], (QVariantList{"Bob", "", "5551234"}));
    // An entry longer than new input may be is shown whole.
    const QString longName = QStringLiteral("A name of thirty characters ok");
    // The name has 30 characters against the field's limit of 15. A line edit cuts set text to its
    // limit, so showPhone has to make room before filling.
    modify.showPhone(longName, QStringLiteral("1234"), QStringLiteral("0086"));
    EXPECT_EQ(modify.nameEdit()->text(), longName);
}

} // namespace

TEST(PhoneEntryDialogs, TheAddDialogsInstructionNamesItsConfirmButton)
{
    // In the source texts and in each language the client ships.
    for (const char* language : {"", "oxu_EN", "oxu_ZH", "oxu_TR"}) {
        // Names the language in a failure message, as the same checks run four times.
        SCOPED_TRACE(language);
        QTranslator translator;
        if (*language) {
            ASSERT_TRUE(translator.load(QStringLiteral(OXU_TEST_LANG_DIR "/%1.qm").arg(QLatin1String(language))));
            QApplication::installTranslator(&translator);
        }
        {
            // Built after the translator is installed, so its texts come from that language, and
            // destroyed by the block's end before the translator is removed.
            InfoEditor add;
            const QString button = add.confirmButton()->text().trimmed();
            // Each text contains the empty string, so without this an untitled button would pass
            // the next check.
            ASSERT_FALSE(button.isEmpty());
            EXPECT_TRUE(add.descriptionLabel()->text().contains(button))
                << add.descriptionLabel()->text().toStdString() << " / " << button.toStdString();
        }
        if (*language)
            QApplication::removeTranslator(&translator);
    }
}
