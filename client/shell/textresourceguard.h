// The rich-text rule for the whole process, installed by the application
// object of every program (the client, the updater, the crash reporter), for
// the texts Qt lays out as rich text by itself:
// - every QTextDocument's default resource provider answers by the rule
//   (registered and compiled-in pictures, a blank picture for anything
//   else; never nothing). Qt asks the provider once the document's own
//   loader found nothing; without it the picture handler then reads the name
//   as a local path itself ("http://host/a.png" is the folder "http:" under
//   the working folder).
// - a widget's tool tip, and an item view row's tip, whose markup names a
//   resource (a picture, a background, a style sheet) is shown as the plain
//   text it is. Qt takes any tip that looks like markup for rich text and
//   lays it out at once, and a document's own loader reads any local path
//   or file: name before the provider is asked (a fifo blocks the window,
//   /dev/zero fills the memory).
// Labels, tray tips and views that show peer or service text set their own
// plain format; this is the net for the tips no view checks.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

class QCoreApplication;

class TextResourceGuard : public QObject
{
    Q_OBJECT
public:
    // Installs the provider and the tip filter on `app` (once per process;
    // the filter goes with the application object).
    static void Install(QCoreApplication* app);

    // What every document gets for a resource it did not load itself.
    static QVariant Provide(const QUrl& name);
    // True when `text` is taken for markup and one of its tags or
    // attributes may name a resource.
    static bool NamesResource(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
