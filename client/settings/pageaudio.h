// The Audio page of the settings window: the microphone and the speaker
// chosen from the devices the sound manager reports, and their volumes.
// Unlike the other pages it stores its four values ("MicIndex", "MicVol",
// "SpeakerIndex", "SpeakerVol", under the account) at once, and hands a new
// volume to the sound manager at once; it marks nothing for Save. The sound
// manager is reached through the hub's sound module, loaded here on demand.
// GUI thread; owned by the window.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QSlider;
class QStyle;

class PageAudio : public QWidget
{
    Q_OBJECT
public:
    explicit PageAudio(QWidget* parent = nullptr);

    void loadSettings();
    void retranslateUi();

    // The lists' current rows (-1 when empty) and the sliders' values.
    int micIndex() const;
    int micVolume() const;
    int speakerIndex() const;
    int speakerVolume() const;

    QComboBox* micList() const { return m_micList; }
    QComboBox* speakerList() const { return m_speakerList; }
    QSlider* micSlider() const { return m_micSlider; }
    QSlider* speakerSlider() const { return m_speakerSlider; }
    // Shown while the sound manager lists no microphone or no speaker.
    QLabel* noDeviceHint() const { return m_noDeviceHint; }

signals:
    // A level (0..100) for the microphone (device 0) or the speaker (other).
    void OnWavePowerValSignal(int device, int level);

private slots:
    void slot_OnWavePowerVal(int device, int level);
    void slot_ChangeWaveInDevice(int index);
    void slot_MicVolumeChange(int value);
    void slot_ChangeWaveOutDevice(int index);
    void slot_SpeakerVolumeChanged(int value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillMicList();
    void fillSpeakerList();
    void updateNoDeviceHint();
    static QString AccountKey(const char* name);

    QStyle* m_style = nullptr;
    QGroupBox* m_micBox = nullptr;
    QLabel* m_micLabel = nullptr;
    QComboBox* m_micList = nullptr;
    QLabel* m_micVolLabel = nullptr;
    QSlider* m_micSlider = nullptr;
    QProgressBar* m_micLevel = nullptr;
    QGroupBox* m_speakerBox = nullptr;
    QLabel* m_speakerLabel = nullptr;
    QComboBox* m_speakerList = nullptr;
    QLabel* m_speakerVolLabel = nullptr;
    QSlider* m_speakerSlider = nullptr;
    QProgressBar* m_speakerLevel = nullptr;
    QLabel* m_noDeviceHint = nullptr;
};
