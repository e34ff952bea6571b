// The own phone-number dialogs: filling by code, the check and delivery,
// the rule panel and a language change; both twins.
#include "tests/client/calls/callstestsupport.h"

#include "client/calls/cmodifycellphone.h"
#include "client/calls/cmodifyfixedphone.h"
#include "client/shell/icountrylist.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTextEdit>

namespace {

// Runs each typed test once for the cellphone dialog and once for the fixed phone dialog, so both
// must behave alike. The base class depends on the template parameter, which is why the tests
// reach its members through this->.
template <typename Dialog>
class ModifyPhoneTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        dialog = std::make_unique<Dialog>();
        dialog->setCountryList(Pentagon::GetCurrentUser()->GetCountryList()->GetCommonCountryTable());
        // Records the sound files instead of playing them. The function captures the fixture, and
        // TearDown destroys the dialog while the list still exists.
        dialog->setSoundPlayer([this](const QString& path) { sounds << path; });
        // The message window is one object shared by all tests. It is hidden here so that a box
        // left open earlier is not taken for one this test caused.
        Singleton<MessageWindow>::Instance()->hide();
    }
    void TearDown() override
    {
        // The dialog goes before the base class tears down, so it does not outlive what the base
        // set up for it.
        dialog.reset();
        Singleton<MessageWindow>::Instance()->hide();
        CallsTest::TearDown();
    }
    std::unique_ptr<Dialog> dialog;
    QStringList sounds;
};

using Dialogs = ::testing::Types<CModifyCellPhone, CModifyFixedphone>;
TYPED_TEST_SUITE(ModifyPhoneTest, Dialogs);

TYPED_TEST(ModifyPhoneTest, CountryBoxAndFillingByCode)
{
    auto& d = *this->dialog;
    // Twelve countries from the table plus the "None" entry, which stands in front at index 0.
    EXPECT_EQ(d.countryBox()->count(), 13);
    EXPECT_EQ(d.countryBox()->itemText(0), QStringLiteral("None"));
    EXPECT_GE(d.countryBox()->findText(QStringLiteral("China(0086)")), 1);
    struct Case
    {
        const char* code;
        const char* item;
        const char* label;
    };
    // A code must match a table entry exactly. An empty code, one written with a plus and an
    // unknown one all fall back to China, so "+44" is not read as 0044.
    const Case cases[] = {
        {"0044", "United Kingdom(0044)", "0044"},
        {"001", "United States(001)", "001"},
        {"", "China(0086)", "0086"},
        {"+44", "China(0086)", "0086"},
        {"0099", "China(0086)", "0086"},
    };
    // The same dialog is filled again for each row without being closed, so a row also shows that
    // the previous country is replaced. The empty code follows 001 and must still end at 0086.
    for (const Case& c : cases) {
        d.showNumber(QString::fromLatin1(c.code), QStringLiteral("123456"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.countryBox()->currentText(), QString::fromLatin1(c.item)) << c.code;
        EXPECT_EQ(d.codeLabel()->text(), QString::fromLatin1(c.label)) << c.code;
        EXPECT_EQ(d.numberEdit()->text(), QStringLiteral("123456"));
        // The number is selected as a whole, so typing replaces it at once.
        EXPECT_EQ(d.numberEdit()->selectedText(), QStringLiteral("123456"));
    }
    d.countryBox()->setCurrentIndex(0);
    EXPECT_EQ(d.codeLabel()->text(), QString());
}

TYPED_TEST(ModifyPhoneTest, CheckAndDelivery)
{
    auto& d = *this->dialog;
    QSignalSpy modified(&d, &ModifyPhoneDialog::signal_Modify);
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // Counts OK clicks that reach a receiver connected before the dialog used the box. It has to
    // stay 0, or an answer to this box would also run the handler of an earlier one.
    int stale = 0;
    QObject::connect(box, &MessageWindow::OKBtnClickedSignal, [&stale] { ++stale; });

    struct Case
    {
        const char* code;
        const char* number;
        const char* message;  // empty: accepted
        const char* left;     // the edit afterwards
        const char* delivered;
    };
    // Only plain digits pass: a letter, a blank and full-width digits are each refused, the last
    // although Unicode counts them as digits. Both accepted lengths lie at the edges, 1 digit and
    // the 18 that the description gives as the maximum.
    const Case cases[] = {
        {"0044", "", "The number can not be empty. Please correct your input and try again.", "", nullptr},
        {"0044", "12a", "The number is invalid. Please correct your input and try again.", "12a", nullptr},
        {"0044", "12 3", "The number is invalid. Please correct your input and try again.", "12 3", nullptr},
        {"0044", "１２３", "The number is invalid. Please correct your input and try again.", "１２３", nullptr},
        {"0044", "1", "", "", "0044|1"},
        {"001", "123456789012345678", "", "", "001|123456789012345678"},
    };
    for (const Case& c : cases) {
        // The recorder, the spy and the box live through the whole loop, so they are reset before
        // each row and hold only its results.
        this->sounds.clear();
        modified.clear();
        box->hide();
        // Read as UTF-8, since one row holds full-width digits that Latin-1 would break into other
        // characters.
        d.showNumber(QString::fromLatin1(c.code), QString::fromUtf8(c.number));
        QTest::keyClick(d.numberEdit(), Qt::Key_Return);
        // An empty message text marks a row that must be accepted.
        const bool accepted = !*c.message;
        EXPECT_EQ(box->isVisible(), !accepted) << c.number;
        // Acceptance hides the dialog and empties the edit. A refusal keeps both the dialog and
        // the text, so the user can correct the input.
        EXPECT_EQ(d.isVisible(), !accepted) << c.number;
        EXPECT_EQ(d.numberEdit()->text(), QString::fromUtf8(c.left)) << c.number;
        if (accepted) {
            ASSERT_EQ(modified.count(), 1) << c.number;
            // Code and number are joined into one string for the comparison, for example "0044|1".
            EXPECT_EQ(modified[0][0].toString() + QLatin1Char('|') + modified[0][1].toString(),
                      QString::fromLatin1(c.delivered));
            EXPECT_TRUE(this->sounds.isEmpty());
        } else {
            EXPECT_EQ(modified.count(), 0) << c.number;
            EXPECT_EQ(box->Text(), QString::fromLatin1(c.message));
            EXPECT_EQ(box->Type(), 0);
            EXPECT_EQ(this->sounds, QStringList{"sound/error.wav"});
            // After a refusal the wrong text is selected for retyping. An empty edit has nothing
            // to select, so that row skips the check.
            if (*c.left) {
                EXPECT_EQ(d.numberEdit()->selectedText(), QString::fromUtf8(c.left));
            }
        }
    }
    // The box's earlier receivers were removed before it was shown.
    box->OKButton()->click();
    EXPECT_EQ(stale, 0);

    // "None" delivers an empty code; the confirm button checks as Return does.
    modified.clear();
    d.showNumber(QStringLiteral("0044"), QStringLiteral("77"));
    d.countryBox()->setCurrentIndex(0);
    d.okButton()->click();
    ASSERT_EQ(modified.count(), 1);
    // The code follows the country chosen last, not the 0044 the dialog was opened with.
    EXPECT_EQ(modified[0][0].toString(), QString());

    // Cancel hides and empties.
    d.showNumber(QStringLiteral("0044"), QStringLiteral("77"));
    d.cancelButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.numberEdit()->text(), QString());
}

TYPED_TEST(ModifyPhoneTest, RulePanelStateSurvivesAndLanguageChangeResetsTheCountry)
{
    auto& d = *this->dialog;
    d.showNumber(QStringLiteral("0044"), QStringLiteral("55"));
    EXPECT_TRUE(d.rulePanel()->isVisible());
    EXPECT_TRUE(d.ruleText()->toPlainText().contains(QStringLiteral("Domestic fixed-line telephone/cellphone:")));
    // Taken while the rule panel is still visible, as the height to compare with after it is
    // hidden.
    const int tall = d.sizeHint().height();
    d.ruleButton()->click();
    EXPECT_FALSE(d.rulePanel()->isVisible());
    // Qt applies layout changes through posted events, so the new height can be read only after
    // they have run.
    QCoreApplication::processEvents();
    EXPECT_LT(d.height(), tall);
    d.cancelButton()->click();
    d.showNumber(QStringLiteral("0044"), QStringLiteral("55"));
    // Cancelling and opening again keeps the panel hidden; filling the dialog does not bring it
    // back.
    EXPECT_FALSE(d.rulePanel()->isVisible());

    QEvent change(QEvent::LanguageChange);
    // The event goes straight to the dialog, without switching the language. The country returns
    // to "None" and the typed number stays. A count of still 13 shows that the list was rebuilt
    // and not appended to.
    QCoreApplication::sendEvent(&d, &change);
    EXPECT_EQ(d.countryBox()->currentIndex(), 0);
    EXPECT_EQ(d.codeLabel()->text(), QString());
    EXPECT_EQ(d.numberEdit()->text(), QStringLiteral("55"));
    EXPECT_EQ(d.countryBox()->count(), 13);
}

// Checks where the two dialogs differ, in title, description and width, on objects that were given
// no country table and were never filled.
TEST(ModifyPhoneTwins, TitlesDescriptionsAndWidths)
{
    CModifyCellPhone cell;
    CModifyFixedphone fixed;
    EXPECT_EQ(cell.windowTitle(), QStringLiteral("Modify cellphone number"));
    EXPECT_EQ(fixed.windowTitle(), QStringLiteral("Modify fixed phone number"));
    EXPECT_EQ(cell.descriptionLabel()->text(),
              QStringLiteral("Input cellphone number of this contact. The maximum length is 18 numbers."));
    EXPECT_EQ(fixed.descriptionLabel()->text(),
              QStringLiteral("Input fixed phone number of this contact. The maximum length is 18 numbers."));
    EXPECT_EQ(cell.width(), 350);
    EXPECT_EQ(fixed.width(), 330);
    EXPECT_EQ(cell.okButton()->text(), QStringLiteral("    OK    "));
    EXPECT_EQ(cell.ruleButton()->text(), QStringLiteral("  Show/Hide call rule details  "));
    EXPECT_EQ(cell.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(cell.isVisible());
    EXPECT_EQ(cell.countryBox()->count(), 1);  // "None" until a table comes
}

} // namespace
