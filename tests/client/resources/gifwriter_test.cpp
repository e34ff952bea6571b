/*
 * Checks GifWriter by a round trip: frames are drawn in memory, encoded, and read back with Qt's
 * own GIF reader, then compared with what was drawn. Noise supplies repeatable pictures with many
 * colours, and Decode collects the frames, delays and loop count. Up to a palette's worth of
 * colours must return exactly, while soft edges and larger colour counts are held to a tolerance.
 */
#include "tools/icongen/gifwriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QColor kMatte(236, 246, 250);

struct Decoded {
    QList<QImage> frames;
    QList<int> delays;
    int loops = 0;
};

// Stops at the first frame that cannot be read, so a damaged file shows up as too few frames;
// tests check the count before using them.
Decoded Decode(const QByteArray& bytes)
{
    Decoded out;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    out.loops = reader.loopCount();
    // The bound ends the loop even if the reader never reports an end.
    for (int i = 0; i < 1000; ++i) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        // One common format lets tests compare pixels and alpha whatever format the reader
        // returns.
        out.frames << frame.convertToFormat(QImage::Format_ARGB32);
        out.delays << reader.nextImageDelay(); // of the frame just read
    }
    return out;
}

// A picture of `colours` opaque colours in random places, with a
// transparent band at the top.
QImage Noise(QSize size, int colours, quint32 seed)
{
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int c = int(random.bounded(colours));
            // Red is c itself, so different values of c give different colours; c = 40 gives (40,
            // 215, 24), as 280 % 256 is 24.
            image.setPixel(x, y, y < 3 ? qRgba(0, 0, 0, 0) : qRgb(c, 255 - c, (c * 7) % 256));
        }
    return image;
}

} // namespace

TEST(GifWriter, FramesComeBackPixelForPixel)
{
    // Noise long enough to fill the code table several times over, so the
    // encoder starts it again mid-frame.
    const QSize size(160, 120);
    GifWriter gif(size, kMatte);
    QList<QImage> drawn;
    for (quint32 i = 0; i < 3; ++i) {
        // Up to 200 colours and one transparent entry fit the 256 a GIF palette can hold, so an
        // exact match can be demanded. Each frame has its own seed, so a mix-up of frames would be
        // noticed.
        drawn << Noise(size, 200, 17 + i);
        // GIF stores delays in hundredths of a second, so 120 ms becomes 12 and comes back
        // unchanged; a delay that is not a multiple of 10 could not.
        ASSERT_TRUE(gif.addFrame(drawn.back(), 120));
    }
    const QByteArray bytes = gif.encode();
    ASSERT_TRUE(bytes.startsWith("GIF89a"));
    EXPECT_TRUE(bytes.contains("NETSCAPE2.0"));
    // 0x3b is the trailer byte that ends a GIF file.
    EXPECT_EQ(bytes.back(), char(0x3b));

    const Decoded decoded = Decode(bytes);
    // QImageReader reports -1 for an animation that repeats forever.
    EXPECT_EQ(decoded.loops, -1);
    ASSERT_EQ(decoded.frames.size(), 3);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(decoded.delays.at(f), 120);
        const QImage& got = decoded.frames.at(f);
        ASSERT_EQ(got.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb want = drawn.at(f).pixel(x, y);
                const QRgb have = got.pixel(x, y);
                // The colour below a transparent pixel has no meaning, so only its alpha is
                // compared.
                if (qAlpha(want) == 0)
                    ASSERT_EQ(qAlpha(have), 0) << f << " " << x << "," << y;
                else
                    ASSERT_EQ(have, want) << f << " " << x << "," << y;
            }
    }
}

// A GIF pixel is either opaque or transparent, so partial alpha must be settled while encoding:
// 128 turns into an opaque mix with the matte, 40 into transparency.
TEST(GifWriter, SoftEdgesAreBlendedOverTheMatteOrLeftOut)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 255, 255));
    image.setPixel(1, 0, qRgba(0, 0, 255, 128)); // half covered: blended
    image.setPixel(2, 0, qRgba(0, 0, 255, 40));  // hardly covered: transparent
    image.setPixel(3, 0, qRgba(0, 0, 0, 0));
    GifWriter gif(image.size(), kMatte);
    ASSERT_TRUE(gif.addFrame(image, 100));
    const Decoded decoded = Decode(gif.encode());
    ASSERT_EQ(decoded.frames.size(), 1);
    const QImage& got = decoded.frames.front();
    EXPECT_EQ(got.pixel(0, 0), qRgb(0, 0, 255));
    const QRgb half = got.pixel(1, 0);
    EXPECT_EQ(qAlpha(half), 255);
    // Red mixes 0 with the matte's 236 to about 118, and blue mixes 255 with 250 to about 252. The
    // margin of 2 is for rounding and because 128 of 255 is slightly more than half.
    EXPECT_NEAR(qRed(half), kMatte.red() / 2, 2);
    EXPECT_NEAR(qBlue(half), (255 + kMatte.blue()) / 2, 2);
    EXPECT_EQ(qAlpha(got.pixel(2, 0)), 0);
    EXPECT_EQ(qAlpha(got.pixel(3, 0)), 0);
}

TEST(GifWriter, TooManyColoursAreMadeCoarserNotDropped)
{
    // 64 x 64 x 4 distinct greens and blues: far more than one palette holds.
    QImage image(256, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 4 * 60, x, y * 4));
    GifWriter gif(image.size(), kMatte);
    ASSERT_TRUE(gif.addFrame(image, 50));
    const Decoded decoded = Decode(gif.encode());
    ASSERT_EQ(decoded.frames.size(), 1);
    const QImage& got = decoded.frames.front();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = image.pixel(x, y);
            const QRgb have = got.pixel(x, y);
            // No pixel may be dropped to save colours; each stays opaque and may move by at most
            // 32 in a channel.
            ASSERT_EQ(qAlpha(have), 255) << x << "," << y;
            ASSERT_LE(std::abs(qRed(have) - qRed(want)), 32) << x << "," << y;
            ASSERT_LE(std::abs(qGreen(have) - qGreen(want)), 32) << x << "," << y;
            ASSERT_LE(std::abs(qBlue(have) - qBlue(want)), 32) << x << "," << y;
        }
}

TEST(GifWriter, RefusesWhatItCannotWrite)
{
    GifWriter gif(QSize(8, 8), kMatte);
    EXPECT_TRUE(gif.encode().isEmpty()); // no frame, no file
    EXPECT_FALSE(gif.save(QStringLiteral("/nonexistent-folder/x.gif")));
    // One pixel wider than the writer's 8 x 8, so the frame is refused rather than cropped or
    // scaled.
    EXPECT_FALSE(gif.addFrame(QImage(9, 8, QImage::Format_ARGB32), 10));
    EXPECT_FALSE(gif.addFrame(QImage(), 10));
    // Refused frames must not be counted.
    EXPECT_EQ(gif.frameCount(), 0);
    GifWriter empty(QSize(0, 0), kMatte);
    // A null image is 0 x 0 and so matches this writer's size; comparing sizes alone would accept
    // it.
    EXPECT_FALSE(empty.addFrame(QImage(), 10));
}
