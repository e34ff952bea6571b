// Menu action that names itself when triggered, so one slot can serve a whole
// list of actions (the move-to-group menu); callers keep their own value in
// the action's data.
#pragma once

#include <QAction>

class CustomAction : public QAction
{
    Q_OBJECT
public:
    explicit CustomAction(QObject* parent = nullptr);
    CustomAction(const QString& text, QObject* parent);

signals:
    void signal_Triggered(CustomAction* action);

private slots:
    void slot_Triggered();
};
