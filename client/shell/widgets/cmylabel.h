// Picture label with an inner picture inset by 2 pixels, rounded corners and
// a grey gradient background.
#pragma once

#include <QLabel>

class CMyLabel : public QLabel
{
public:
    // Told about left-button presses on the label (value 1).
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnLabelClicked(int value) = 0;
    };

    explicit CMyLabel(QWidget* parent = nullptr);

    void SetBackground(const QString& path);
    void SetImage(const QString& path);
    void SetClickListener(Listener* listener);
    static void SetRoundedMask(QWidget* widget);
    QLabel* InnerLabel() { return &m_inner; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel m_inner;
    QString m_imagePath;
    Listener* m_listener = nullptr;
};
