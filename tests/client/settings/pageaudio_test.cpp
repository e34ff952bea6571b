// The Audio page over the real sound manager library and the audio kit's
// file backend: the devices it lists, the chosen devices kept across loads,
// and the volumes handed to the sound manager at once.
#include "tests/client/settings/settingstestsupport.h"

#include "client/settings/pageaudio.h"
#include "client/settings/settingstable.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

namespace {

class PageAudioTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        UseAccount(QStringLiteral("alice"), true, 2);
    }
    static QStringList Items(QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << QStringLiteral("%1=%2").arg(list->itemText(i)).arg(list->itemData(i).toInt());
        return items;
    }
};

TEST_F(PageAudioTest, DevicesAreListedInTheSoundManagersOrder)
{
    SettingsWnd w;
    w.showPage(SettingsWnd::Audio);
    ASSERT_NE(Pentagon::GetSoundModule()->GetSoundMgr(), nullptr) << "the sound manager library did not load";
    EXPECT_EQ(Items(w.pageAudio()->micList()),
              (QStringList{QStringLiteral("Line In (Volnex-580)=0"), QStringLiteral("USB Headset Mic=1")}));
    EXPECT_EQ(Items(w.pageAudio()->speakerList()),
              (QStringList{QStringLiteral("Speakers=0"), QStringLiteral("USB Headset=1"),
                           QStringLiteral("HDMI Monitor=2")}));
    EXPECT_TRUE(w.pageAudio()->noDeviceHint()->isHidden());
}

// Run with --null-audio: the audio kit has no devices, as without a sound
// server.
TEST_F(PageAudioTest, NoSoundDeviceTheListsAreEmptyAndThePageSaysWhy)
{
    SettingsWnd w;
    w.showPage(SettingsWnd::Audio);
    ASSERT_NE(Pentagon::GetSoundModule()->GetSoundMgr(), nullptr) << "the sound manager library did not load";
    EXPECT_EQ(w.pageAudio()->micList()->count(), 0);
    EXPECT_EQ(w.pageAudio()->speakerList()->count(), 0);
    QLabel* hint = w.pageAudio()->noDeviceHint();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().startsWith(QLatin1String("No sound device was found"))) << hint->text().toStdString();
}

// Run with --speaker-only-audio: the kit has one playback device and no
// capture device, as a sound server with only a null sink.
TEST_F(PageAudioTest, OnlyASpeakerThePageSaysTheMicrophoneIsMissing)
{
    SettingsWnd w;
    w.showPage(SettingsWnd::Audio);
    ASSERT_NE(Pentagon::GetSoundModule()->GetSoundMgr(), nullptr) << "the sound manager library did not load";
    EXPECT_EQ(w.pageAudio()->micList()->count(), 0);
    EXPECT_EQ(w.pageAudio()->speakerList()->count(), 1);
    QLabel* hint = w.pageAudio()->noDeviceHint();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().startsWith(QLatin1String("No microphone was found"))) << hint->text().toStdString();
    EXPECT_FALSE(hint->text().contains(QLatin1String("No sound device"))) << hint->text().toStdString();
}

TEST_F(PageAudioTest, AStoredDeviceSurvivesAReloadAndAChoiceIsStoredAtOnce)
{
    Store(QStringLiteral("alice/MicIndex"), 1);
    Store(QStringLiteral("alice/SpeakerIndex"), 2);
    SettingsWnd w;
    w.showPage(SettingsWnd::Audio);
    EXPECT_EQ(w.pageAudio()->micIndex(), 1);
    EXPECT_EQ(w.pageAudio()->speakerIndex(), 2);
    w.hide();
    w.showPage(SettingsWnd::Audio);
    EXPECT_EQ(w.pageAudio()->micIndex(), 1);
    EXPECT_EQ(Stored(QStringLiteral("alice/MicIndex")).toInt(), 1);
    EXPECT_EQ(Stored(QStringLiteral("alice/SpeakerIndex")).toInt(), 2);

    // A device missing today is shown as none and stays the chosen one.
    Store(QStringLiteral("alice/SpeakerIndex"), 7);
    w.showPage(SettingsWnd::Audio);
    EXPECT_EQ(w.pageAudio()->speakerIndex(), -1);
    EXPECT_EQ(Stored(QStringLiteral("alice/SpeakerIndex")).toInt(), 7);

    // The user's choice is stored at once, Save or not.
    w.pageAudio()->micList()->setCurrentIndex(0);
    w.cancelButton()->click();
    EXPECT_EQ(Stored(QStringLiteral("alice/MicIndex")).toInt(), 0);
}

TEST_F(PageAudioTest, TheVolumeReachesTheSoundManagerAtOnce)
{
    Store(QStringLiteral("alice/MicVol"), 35);
    Store(QStringLiteral("alice/SpeakerVol"), 45);
    SettingsWnd w;
    w.showPage(SettingsWnd::Audio);
    SoundModule* sound = Pentagon::GetSoundModule();
    ASSERT_NE(sound->GetSoundMgr(), nullptr);
    EXPECT_EQ(w.pageAudio()->micVolume(), 35);
    EXPECT_EQ(sound->GetMicVolume(), 35);
    EXPECT_EQ(sound->GetSpeakerVolume(), 45);
    const struct
    {
        int moved;
        int shown; // the slider's range is 0..99
    } rows[] = {{80, 80}, {0, 0}, {150, 99}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.moved);
        w.pageAudio()->micSlider()->setValue(row.moved);
        w.pageAudio()->speakerSlider()->setValue(row.moved);
        EXPECT_EQ(Stored(QStringLiteral("alice/MicVol")).toInt(), row.shown);
        EXPECT_EQ(Stored(QStringLiteral("alice/SpeakerVol")).toInt(), row.shown);
        EXPECT_EQ(sound->GetMicVolume(), row.shown);
        EXPECT_EQ(sound->GetSpeakerVolume(), row.shown);
    }
    // Cancel undoes nothing; Save rewrites none of the four.
    w.cancelButton()->click();
    EXPECT_EQ(Stored(QStringLiteral("alice/MicVol")).toInt(), 99);
    for (int index = SettingsTable::MicIndex; index <= SettingsTable::SpeakerVol; ++index)
        EXPECT_FALSE(SettingsTable::IsMarked(index)) << index;
}

TEST_F(PageAudioTest, SignedOutNothingIsLoaded)
{
    Pentagon::GetSharedState()->SetValue(1);
    SettingsWnd w;
    w.showPage(SettingsWnd::General);
    EXPECT_EQ(w.pageAudio()->micList()->count(), 0);
    EXPECT_EQ(w.pageAudio()->micIndex(), -1);
}

} // namespace
