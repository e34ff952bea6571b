// Table-cell widget holding one picture button; a click reports the cell's
// picture path and value.
#pragma once

#include <QWidget>

class OsdButton;

class CustomTableWidgetItem : public QWidget
{
    Q_OBJECT
public:
    explicit CustomTableWidgetItem(QWidget* parent = nullptr);

    void SetItem(const QString& path, int value);
    void SetIconSize(const QSize& size);
    OsdButton* Button() const { return m_button; }

signals:
    void signal_Clicked(QString path, int value);

public slots:
    void slot_Clicked();

private:
    OsdButton* m_button = nullptr;
    QString m_path;
    int m_value = 0;
};
