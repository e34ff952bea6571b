// The rich-text rule for the whole process, as the application object of the
// client, the updater and the crash reporter installs it: documents, labels
// and tool tips that no view checks, made anywhere, read no file their text
// names. The run starts with the programs' own application object.
#include "client/shell/application.h"
#include "client/shell/richtextrule.h"
#include "client/shell/textresourceguard.h"
#include "tests/client/localfileguard.h"

#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

class TextResourceGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bait.valid());
        m_fifo = m_bait.fifo();
        m_picture = m_bait.picture();
        // A name with a scheme the document does not load itself is, for
        // the picture handler's last try, a path under the working folder:
        // "http://host/pic.png" is the file "http:/host/pic.png" there.
        ASSERT_TRUE(QDir(m_bait.path()).mkpath(QStringLiteral("http:/host")));
        ASSERT_TRUE(QFile::copy(m_picture, m_bait.filePath(QStringLiteral("http:/host/pic.png"))));
        // The one fifo the guard lets go.
        ASSERT_TRUE(QFile::link(m_fifo, m_bait.filePath(QStringLiteral("http:/host/fifo"))));
    }
    void TearDown() override { QToolTip::hideText(); }

    LocalFileBait m_bait;
    QString m_fifo;
    QString m_picture;
};

TEST_F(TextResourceGuardTest, EveryDocumentGetsAnAnswerByTheRule)
{
    ASSERT_TRUE(QTextDocument::defaultResourceProvider()) << "the application object installs no provider";
    // Every name a file can be given by: each gets the rule's blank picture,
    // never nothing (nothing makes the layout read the name itself).
    const QStringList names = {QStringLiteral("/dev/zero"), QStringLiteral("file:///dev/zero"), m_fifo,
                               QUrl::fromLocalFile(m_fifo).toString(), QStringLiteral("fifo"), m_picture,
                               QUrl::fromLocalFile(m_picture).toString(), QStringLiteral("pic.png"),
                               QStringLiteral("./pic.png"), QStringLiteral("http://host/pic.png"),
                               QStringLiteral("qrc:") + m_picture, QStringLiteral(":/nothing/here.png")};
    LocalFileGuard guard(m_fifo, {m_bait.path(), QStringLiteral("/dev/zero")});
    ASSERT_TRUE(guard.watching());
    guard.TakeOpens();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QVariant answer = QTextDocument::defaultResourceProvider()(QUrl(name));
        ASSERT_TRUE(answer.isValid());
        EXPECT_EQ(answer.value<QImage>(), RichTextRule::BlankPicture());
    }
    EXPECT_EQ(guard.TakeOpens(), 0);
    guard.Stop();
    EXPECT_EQ(guard.readers(), 0);
    // The client's own compiled-in pictures still show.
    EXPECT_GT(QTextDocument::defaultResourceProvider()(QUrl(QStringLiteral("qrc:/MainFrame/Resources/logo.png")))
                  .value<QImage>()
                  .width(),
              1);
}

TEST_F(TextResourceGuardTest, NoDocumentLabelOrTipMadeAnywhereReadsAFile)
{
    struct Route
    {
        const char* name;
        std::function<QString(const QString& html)> show;
        // Names a document's own loader reads before any provider is asked
        // reach only the routes the rule rewrites.
        bool allNames;
    };
    const std::vector<Route> routes = {
        {"document",
         [](const QString& html) {
             QTextDocument document;
             document.setHtml(html);
             document.size();
             return document.toPlainText();
         },
         false},
        {"label",
         [](const QString& html) {
             QLabel label(html);
             label.adjustSize();
             label.grab();
             return label.text();
         },
         false},
        {"widget tool tip",
         [](const QString& html) {
             QWidget widget;
             widget.resize(100, 100);
             widget.show();
             widget.setToolTip(html);
             QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), widget.mapToGlobal(QPoint(10, 10)));
             QCoreApplication::sendEvent(&widget, &help);
             const QString shown = QToolTip::text();
             QToolTip::hideText();
             return shown;
         },
         true},
        {"view row tool tip",
         [](const QString& html) {
             QTreeWidget tree;
             tree.resize(200, 200);
             auto* item = new QTreeWidgetItem(&tree, {QStringLiteral("row")});
             item->setToolTip(0, html);
             tree.show();
             const QPoint at = tree.visualItemRect(item).center();
             QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
             QCoreApplication::sendEvent(tree.viewport(), &help);
             const QString shown = QToolTip::text();
             QToolTip::hideText();
             return shown;
         },
         true},
    };
    const QStringList loaderNames = {QStringLiteral("http://host/fifo"), QStringLiteral("http://host/pic.png")};
    // /dev/zero last: read, it ends the run.
    const QStringList fileNames = {m_fifo,
                                   QUrl::fromLocalFile(m_fifo).toString(),
                                   QStringLiteral("fifo"),
                                   m_picture,
                                   QUrl::fromLocalFile(m_picture).toString(),
                                   QStringLiteral("pic.png"),
                                   QStringLiteral("/dev/zero"),
                                   QStringLiteral("file:///dev/zero")};
    const QStringList shapes = {
        QStringLiteral("<img src=\"%1\">"),
        QStringLiteral("<p style=\"background-image: url(%1)\">mark</p>"),
        QStringLiteral("<table background=\"%1\"><tr><td>mark</td></tr></table>"),
        QStringLiteral("<b>mark</b><IMG\nSRC='%1'>"),
    };
    LocalFileGuard guard(m_fifo, {m_bait.path(), m_bait.filePath(QStringLiteral("http:/host")),
                                  QStringLiteral("/dev/zero")});
    ASSERT_TRUE(guard.watching());
    guard.TakeOpens();
    for (const Route& route : routes) {
        for (const QString& name : route.allNames ? loaderNames + fileNames : loaderNames) {
            for (const QString& shape : shapes) {
                const QString html = shape.arg(name);
                SCOPED_TRACE(std::string(route.name) + ": " + html.toStdString());
                const QString shown = route.show(html);
                EXPECT_EQ(guard.TakeOpens(), 0) << "a local file was opened";
                EXPECT_EQ(guard.readers(), 0) << "a fifo was opened";
                // A tip that names a file shows the words as written.
                if (route.allNames) {
                    EXPECT_EQ(shown, RichTextRule::PlainTip(html));
                }
            }
        }
    }
    guard.Stop();
    EXPECT_EQ(guard.readers(), 0);

    // Tips of the client's own making keep their markup; the plain form of a
    // tip is left as it is.
    const struct
    {
        const char* text;
        bool namesResource;
    } rows[] = {
        {"<b>bold</b> and <font color=gray>grey</font>", false},
        {"plain < text > with brackets", false},
        {"<img src=\"x\">", true},
        {"<p title='>'  style=\"x\">a</p>", true},
        {"<span title=\"a > b\">a</span><link rel=stylesheet href=x>", true},
        {"<body background=x>a", true},
        {"<style>p { color: red }</style>a", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromUtf8(row.text);
        EXPECT_EQ(TextResourceGuard::NamesResource(text), row.namesResource);
        EXPECT_FALSE(TextResourceGuard::NamesResource(RichTextRule::PlainTip(text)));
    }
    QWidget widget;
    widget.setToolTip(QStringLiteral("<b>own</b> tip"));
    EXPECT_EQ(widget.toolTip(), QStringLiteral("<b>own</b> tip"));
    widget.setToolTip(QStringLiteral("<img src=\"fifo\">"));
    EXPECT_EQ(widget.toolTip(), RichTextRule::PlainTip(QStringLiteral("<img src=\"fifo\">")));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The programs' own application object, as each program starts it.
    Application app(argc, argv);
    // Offscreen, every tip shown says the platform cannot raise it.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            previous(type, context, message);
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
