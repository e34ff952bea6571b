// A menu action that names itself when triggered, so one slot can serve a
// list of actions (the Move-to entries); its data carries an int.
#pragma once

#include <QAction>

class CustomAction : public QAction
{
    Q_OBJECT
public:
    explicit CustomAction(const QString& text, QObject* parent = nullptr);

signals:
    void signal_Triggered(CustomAction* action);
};
