// The VoIP page: the gateway address and the number to show, loaded for a
// signed-in user and written back whole by Save.
#include "tests/client/settings/settingstestsupport.h"

#include "client/settings/pagevoip.h"
#include "client/settings/settingstable.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QGroupBox>
#include <QLineEdit>

namespace {

using Values = QMap<QString, QString>;

// Adds nothing of its own; it gives the suite its name and takes the store and account helpers
// from SettingsTest.
class PageVoIPTest : public SettingsTest
{
};

TEST_F(PageVoIPTest, StoredValuesAreShownAndSavedBackWhole)
{
    const struct
    {
        const char* name;
        QString address;
        QString number;
    } rows[] = {
        {"the longest dotted address", "255.255.255.255", "999"},
        {"values longer than the old field limits", "gateway-01.voip.example.net", "0086-10-5555-1234-5678"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetStore();
        UseAccount(QStringLiteral("alice"), true, 2);
        Store(QStringLiteral("alice/VoIPServerAddress"), row.address);
        Store(QStringLiteral("alice/VoIPShowNumber"), row.number);
        SettingsWnd w;
        w.showPage(SettingsWnd::VoIP);
        PageVoIP* page = w.pageVoIP();
        EXPECT_EQ(page->serverAddressEdit()->text(), row.address);
        // The user cannot edit the address, but Save still writes it, so the field must hold
        // exactly what was loaded.
        EXPECT_FALSE(page->serverAddressEdit()->isEnabled());
        EXPECT_FALSE(page->otherSettingsBox()->isVisibleTo(page));
        EXPECT_TRUE(page->serverAddressEdit()->isVisibleTo(page));
        const Values written = KeysWrittenBy([&] { w.saveButton()->click(); });
        EXPECT_EQ(written.value("alice/VoIPServerAddress"), row.address);
        EXPECT_EQ(written.value("alice/VoIPShowNumber"), row.number);
    }
}

TEST_F(PageVoIPTest, SignedOutTheFieldsStayAndNothingIsMarked)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Store(QStringLiteral("alice/VoIPServerAddress"), QStringLiteral("10.0.0.8"));
    SettingsWnd w;
    w.showPage(SettingsWnd::VoIP);
    // Drops the marks of the signed-in load, so a mark found later can only come from the
    // signed-out one.
    ClearFlags();
    // Signing out only after a load gives the fields something to keep. The address stored next
    // differs in its last digit, so a reload would show.
    Pentagon::GetSharedState()->SetValue(0);
    Store(QStringLiteral("alice/VoIPServerAddress"), QStringLiteral("10.0.0.9"));
    // For a signed-in user, showing any page loads them all. Here the VoIP page must keep its old
    // address.
    w.showPage(SettingsWnd::General);
    EXPECT_EQ(w.pageVoIP()->voipServerAddress(), QStringLiteral("10.0.0.8"));
    EXPECT_FALSE(MarkedFlags().contains(SettingsTable::VoIPServerAddress));
    // A known account reads its own key; an unknown one the global key.
    ResetStore();
    // The second argument says whether the account is known here. It is false for erin, so the
    // page reads the key without a prefix.
    UseAccount(QStringLiteral("erin"), false, 2);
    Store(QStringLiteral("VoIPShowNumber"), QStringLiteral("123"));
    w.showPage(SettingsWnd::VoIP);
    EXPECT_EQ(w.pageVoIP()->showNumber(), QStringLiteral("123"));
}

} // namespace
