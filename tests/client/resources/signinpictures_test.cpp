#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kRes = QStringLiteral(":/MainFrame/Resources/");

// Opaque and not one flat colour: something is drawn.
bool HasDrawing(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size() > 1;
}

} // namespace

TEST(SignInPictures, KeyboardButtonAndLoginButtonFills)
{
    const QImage keyboard(kRes + QStringLiteral("vk.png"));
    ASSERT_FALSE(keyboard.isNull());
    EXPECT_EQ(keyboard.size(), QSize(19, 20)); // the button's icon size
    EXPECT_TRUE(HasDrawing(keyboard));

    // The Login and Cancel buttons tile these over the whole button: fully
    // opaque, so the white text always has its blue (or grey) behind it.
    const struct {
        const char* name;
        bool grey;
    } fills[] = {{"login_normal_mid.png", false}, {"login_hover_mid.png", false},
                 {"login_press_mid.png", false}, {"login_disable_mid.png", true}};
    QSet<QRgb> middles;
    for (const auto& fill : fills) {
        const QImage image(kRes + QLatin1String(fill.name));
        ASSERT_FALSE(image.isNull()) << fill.name;
        EXPECT_EQ(image.height(), 26) << fill.name; // the button's least height
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(qAlpha(image.pixel(0, y)), 255) << fill.name << " row " << y;
        const QRgb middle = image.pixel(0, image.height() / 2);
        if (fill.grey)
            EXPECT_EQ(qRed(middle), qBlue(middle)) << fill.name;
        else
            EXPECT_GT(qBlue(middle), qRed(middle) + 100) << fill.name;
        middles.insert(middle);
    }
    EXPECT_EQ(middles.size(), 4); // every state looks different
}

TEST(SignInPictures, WaitingAnimationLoopsThroughTwelveFrames)
{
    // The page plays it through QMovie; the frames and their times are read
    // here without a running clock.
    const QString path = kRes + QStringLiteral("waitingLogin.gif");
    ASSERT_TRUE(QMovie(path).isValid());
    QImageReader reader(path);
    EXPECT_EQ(reader.loopCount(), -1); // for ever
    EXPECT_EQ(reader.imageCount(), 12);
    QList<QImage> frames;
    for (int i = 0; i < 100; ++i) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        EXPECT_EQ(reader.nextImageDelay(), 80) << i;
        frames << frame;
    }
    ASSERT_EQ(frames.size(), 12);
    const QSize size = frames.front().size();
    EXPECT_EQ(size, QSize(64, 64));
    for (int i = 0; i < frames.size(); ++i) {
        const QImage& frame = frames.at(i);
        EXPECT_EQ(frame.size(), size);
        // Transparent corners, drawn ring.
        EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0) << i;
        EXPECT_TRUE(HasDrawing(frame)) << i;
        // Each frame moves on from the one before, and the last leads back
        // to the first.
        EXPECT_NE(frame, frames.at((i + 1) % frames.size())) << i;
    }
}
