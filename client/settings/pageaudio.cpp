/*
 * Builds a microphone group and a speaker group alike and ties them to the sound module and the
 * stored settings. The constructor leaves the lists empty; loadSettings fills them and then shows
 * the stored devices and volumes. After that a change made by the user goes through a slot to the
 * settings, and a volume also to the sound module. List signals are blocked while the page itself
 * changes the lists, so its own refills are not stored; slider signals stay on.
 */
#include "client/settings/pageaudio.h"

#include "client/calls/sounddevicenotice.h"
#include "client/settings/settingstable.h"
#include "client/shell/pentagon.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace {

// Carries the widgets of one group from MakeGroup to the constructor. It owns nothing: the group
// box is the Qt parent of the widgets in it, and the page is the parent of the box.
struct DeviceGroup
{
    QGroupBox* box;
    QLabel* label;
    QComboBox* list;
    QLabel* volumeLabel;
    QSlider* slider;
    QProgressBar* level;
};

DeviceGroup MakeGroup(QWidget* page, QStyle* style, const char* listName)
{
    DeviceGroup g;
    g.box = new QGroupBox(page);
    g.label = new QLabel(g.box);
    g.list = new QComboBox(g.box);
    g.list->setObjectName(QLatin1String(listName));
    g.list->setMinimumWidth(350);
    g.volumeLabel = new QLabel(g.box);
    // No range is set, so the slider runs over QSlider's default of 0 to 99.
    g.slider = new QSlider(Qt::Horizontal, g.box);
    g.slider->setMinimumWidth(350);
    g.slider->setFixedHeight(20);
    g.slider->setStyle(style);
    // Nothing measures the levels yet: the bars stay hidden.
    g.level = new QProgressBar(g.box);
    g.level->setRange(0, 100);
    g.level->setTextVisible(false);
    g.level->setFixedHeight(10);
    g.level->setStyle(style);
    g.level->hide();

    auto* grid = new QGridLayout(g.box);
    grid->addWidget(g.label, 0, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    grid->addWidget(g.list, 0, 2);
    grid->addWidget(g.volumeLabel, 1, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    grid->addWidget(g.slider, 1, 2);
    grid->addWidget(g.level, 2, 2);
    return g;
}

} // namespace

PageAudio::PageAudio(QWidget* parent)
    : QWidget(parent)
{
    // setStyle takes no ownership, so the page adopts the style. When none could be made the
    // pointer is null, which setStyle takes as the application's style.
    m_style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (m_style)
        m_style->setParent(this);

    const DeviceGroup mic = MakeGroup(this, m_style, "micList");
    m_micBox = mic.box;
    m_micLabel = mic.label;
    m_micList = mic.list;
    m_micVolLabel = mic.volumeLabel;
    m_micSlider = mic.slider;
    m_micLevel = mic.level;
    const DeviceGroup speaker = MakeGroup(this, m_style, "speakerList");
    m_speakerBox = speaker.box;
    m_speakerLabel = speaker.label;
    m_speakerList = speaker.list;
    m_speakerVolLabel = speaker.volumeLabel;
    m_speakerSlider = speaker.slider;
    m_speakerLevel = speaker.level;

    connect(m_micList, &QComboBox::currentIndexChanged, this, &PageAudio::slot_ChangeWaveInDevice);
    connect(m_micSlider, &QSlider::valueChanged, this, &PageAudio::slot_MicVolumeChange);
    connect(m_speakerList, &QComboBox::currentIndexChanged, this, &PageAudio::slot_ChangeWaveOutDevice);
    connect(m_speakerSlider, &QSlider::valueChanged, this, &PageAudio::slot_SpeakerVolumeChanged);
    // With the default connection type a level emitted on another thread is queued, so the bars
    // are touched only on the GUI thread.
    connect(this, &PageAudio::OnWavePowerValSignal, this, &PageAudio::slot_OnWavePowerVal);

    m_noDeviceHint = new QLabel(this);
    m_noDeviceHint->setObjectName(QStringLiteral("noDeviceHint"));
    m_noDeviceHint->setWordWrap(true);
    m_noDeviceHint->hide();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_micBox);
    page->addWidget(m_speakerBox);
    page->addWidget(m_noDeviceHint);
    page->addStretch();

    retranslateUi();
}

QString PageAudio::AccountKey(const char* name)
{
    return SettingsTable::AccountKey(QLatin1String(name));
}

void PageAudio::loadSettings()
{
    // Without a signed-in user nothing is read and the page stays as it is.
    if (!SettingsTable::SignedIn())
        return;
    // A missing sound manager is loaded first, since the lists are filled from the module right
    // after. The outcome of Load is not looked at: the lists show what the module reports, and the
    // hint speaks for empty ones.
    SoundModule* sound = Pentagon::GetSoundModule();
    if (!sound->GetSoundMgr())
        (void)sound->Load();

    // The lists are filled before a stored row is chosen, because a combo box cannot select a row
    // it does not have yet.
    fillMicList();
    fillSpeakerList();
    updateNoDeviceHint();

    GlobalSettings* store = Pentagon::GetGlobalSettings();
    auto read = [store](const char* name) { return store->GetValue(SettingsTable::Key(QLatin1String(name))).toInt(); };
    {
        // The lists show the stored devices without storing anything: a
        // device that is missing today (unplugged) stays the chosen one.
        const QSignalBlocker quiet(m_micList);
        // A stored index of 2 with only two devices listed leaves no current row, and the setting
        // keeps its 2.
        m_micList->setCurrentIndex(read("MicIndex"));
    }
    // The sliders keep their signals: a volume that moves is stored and
    // handed to the sound manager.
    m_micSlider->setValue(read("MicVol"));
    {
        const QSignalBlocker quiet(m_speakerList);
        m_speakerList->setCurrentIndex(read("SpeakerIndex"));
    }
    m_speakerSlider->setValue(read("SpeakerVol"));
}

void PageAudio::fillMicList()
{
    SoundModule* sound = Pentagon::GetSoundModule();
    {
        // Refilling moves the current row (to none, then to the first
        // device); that is not the user's choice and is not stored.
        const QSignalBlocker quiet(m_micList);
        m_micList->clear();
        const int count = sound->GetMicCount();
        // Devices are added in the order of their numbers, so a row's index is also its device
        // number.
        for (int i = 0; i < count; ++i)
            m_micList->addItem(sound->GetMicName(i), i);
    }
    // The slider is not blocked, but it emits only when its value differs: a stored volume equal
    // to the one shown is neither written again nor sent to the sound module.
    m_micSlider->setValue(Pentagon::GetGlobalSettings()->GetValue(AccountKey("MicVol")).toInt());
}

void PageAudio::fillSpeakerList()
{
    SoundModule* sound = Pentagon::GetSoundModule();
    {
        // Blocked for the same reason as in fillMicList.
        const QSignalBlocker quiet(m_speakerList);
        m_speakerList->clear();
        const int count = sound->GetSpeakerCount();
        for (int i = 0; i < count; ++i)
            m_speakerList->addItem(sound->GetSpeakerName(i), i);
    }
    m_speakerSlider->setValue(Pentagon::GetGlobalSettings()->GetValue(AccountKey("SpeakerVol")).toInt());
}

void PageAudio::updateNoDeviceHint()
{
    // Without a sound server both lists are empty and calls are silent; a
    // server with only an output (a null sink) lists only a speaker.
    const QString text = SoundDeviceNotice::Text(m_micList->count() == 0, m_speakerList->count() == 0);
    m_noDeviceHint->setText(text);
    m_noDeviceHint->setVisible(!text.isEmpty());
}

// The constructor calls this too, while the hint is hidden and the lists are empty, so the hint is
// left alone then. isHidden, unlike isVisible, is false for a shown hint whose page is not on the
// screen, so its text follows the language there as well.
void PageAudio::retranslateUi()
{
    // The hint shows once the lists are filled.
    if (!m_noDeviceHint->isHidden())
        updateNoDeviceHint();
    m_micBox->setTitle(tr("Microphone"));
    m_speakerBox->setTitle(tr("Speaker"));
    m_micLabel->setText(tr("Microphone"));
    m_speakerLabel->setText(tr("Speaker"));
    m_micVolLabel->setText(tr("Volume"));
    m_speakerVolLabel->setText(tr("Volume"));
}

void PageAudio::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The row shown, -1 while none is current, as when the stored device is missing; it can then
// differ from the stored index.
int PageAudio::micIndex() const
{
    return m_micList->currentIndex();
}

int PageAudio::micVolume() const
{
    return m_micSlider->value();
}

int PageAudio::speakerIndex() const
{
    return m_speakerList->currentIndex();
}

int PageAudio::speakerVolume() const
{
    return m_speakerSlider->value();
}

// Device 0 is the microphone, other numbers are the speaker. QProgressBar ignores a level outside
// its range of 0 to 100.
void PageAudio::slot_OnWavePowerVal(int device, int level)
{
    (device != 0 ? m_speakerLevel : m_micLevel)->setValue(level);
}

// Stores the row only; unlike a volume, it is not passed to the sound module here.
void PageAudio::slot_ChangeWaveInDevice(int index)
{
    Pentagon::GetGlobalSettings()->SetValue(AccountKey("MicIndex"), index);
}

// Runs for the user's moves and for changes made by loadSettings alike, so that loading a
// different stored volume also applies it to the sound module.
void PageAudio::slot_MicVolumeChange(int value)
{
    Pentagon::GetGlobalSettings()->SetValue(AccountKey("MicVol"), value);
    Pentagon::GetSoundModule()->SetMicVolume(value);
}

void PageAudio::slot_ChangeWaveOutDevice(int index)
{
    Pentagon::GetGlobalSettings()->SetValue(AccountKey("SpeakerIndex"), index);
}

void PageAudio::slot_SpeakerVolumeChanged(int value)
{
    Pentagon::GetGlobalSettings()->SetValue(AccountKey("SpeakerVol"), value);
    Pentagon::GetSoundModule()->SetSpeakerVolume(value);
}
