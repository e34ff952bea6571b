// A six-character code drawn as a distorted picture: random background
// pattern, colours, fonts and scaling, redrawn differently on every paint.
#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QWidget>

class VerificationPicture : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CODE_LENGTH = 6;

    explicit VerificationPicture(QWidget* parent = nullptr);

    void changeCode();
    QString code() const { return m_code; }
    // The 62 characters a code is made of.
    const QStringList& characterPool() const { return m_pool; }

    // Seeds the generator used for painting only, so that a picture can be
    // reproduced; the code itself always comes from the system's source.
    void SetPaintSeed(quint32 seed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void generateCode();

    QString m_code;
    QStringList m_pool;
    QList<int> m_patterns;
    QList<int> m_colours;
    QList<double> m_scales;
    QStringList m_families;
    QRandomGenerator m_paintRandom;
    bool m_fixedPaintSeed = false;
};
