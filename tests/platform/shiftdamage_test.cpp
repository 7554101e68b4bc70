#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <random>

#include "platform/shiftdamage.h"

using namespace vb;

namespace {

// A picture as the track view draws them: bands of plain colour, a few vertical lines, boxes and
// bars, some text.
QImage TrackLikePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 64, 64));
    QPainter p(&image);
    for (int y = 0; y < height; y += 60) p.fillRect(0, y, width, 2, Qt::white);
    for (int x = 17; x < width; x += 93) p.fillRect(x, 0, 2, height, QColor(128, 255, 128));
    p.setPen(Qt::white);
    for (int x = 30, i = 0; x + 50 < width; x += 46, ++i) {
        const int y = 10 + (i % 5) * 9;
        p.drawRect(x, y, 20, 20);
        p.fillRect(x + 21, y + 10, 25, 6, Qt::white);
        p.drawText(x + 3, y + 16, QStringLiteral("字"));
    }
    return image;
}

// What the screen shows at each pixel of a picture shown at x + shift, when it showed it at x: -1
// where the picture did not lie before (what lay beside it shows there).
int64_t ShownBefore(const QImage& image, int x, int y, int shift) {
    const int from = x + shift;
    if (from < 0 || from >= image.width()) return -1;
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[from];
}

// Every pixel of `visible` whose colour the shift changes lies in the region.
void ExpectChangesCovered(const QImage& image, int shift, const QRect& visible, const QRegion& changed,
                          const char* what) {
    int missed = 0;
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const int64_t now = reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
            if (ShownBefore(image, x, y, shift) != now && !changed.contains(QPoint(x, y))) ++missed;
        }
    EXPECT_EQ(missed, 0) << what << " shift " << shift;
    EXPECT_TRUE((changed - QRegion(visible)).isEmpty()) << what << " shift " << shift;
}

int64_t Area(const QRegion& region) {
    int64_t area = 0;
    for (const QRect& r : region) area += int64_t(r.width()) * r.height();
    return area;
}

}  // namespace

// Whichever way and however far a picture moves, every pixel that then shows another colour is in
// the changed region, inside the part that shows.
TEST(ShiftDamageTest, EveryChangedPixelIsInTheRegion) {
    std::mt19937 random(7);
    QImage noise(120, 70, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random() % 3 == 0 ? 0xFF000000u + (random() & 0xFFFFFF) : 0xFF204060u);
    QImage indexed = TrackLikePicture(300, 130).convertToFormat(QImage::Format_Indexed8);
    const struct {
        const char* what;
        QImage image;
    } pictures[] = {
        {"track view", TrackLikePicture(500, 200)},
        {"scattered dots", noise},
        {"8-bit picture", indexed},
    };
    for (const auto& [what, image] : pictures) {
        ColumnEdges edges;
        edges.SetPicture(image);
        const QImage plain = image.convertToFormat(QImage::Format_RGB32);
        for (const QRect& visible : {image.rect(), QRect(13, 5, image.width() / 2, image.height() - 40)})
            for (int shift : {-1, -2, -7, -30, 1, 3, 8, 45})
                ExpectChangesCovered(plain, shift, visible, edges.ChangedByShift(shift, visible), what);
    }
}

// A picture of plain bands and one vertical line, shown 3 pixels further left: what changes is the
// line's old and new place (its two edges, each 3 columns wide) and the 3 columns the picture newly
// covers at its left edge; nothing changes when it does not move.
TEST(ShiftDamageTest, APlainPictureRepaintsOnlyAroundItsEdges) {
    QImage image(400, 96, QImage::Format_RGB32);
    image.fill(QColor(0, 64, 64));
    QPainter p(&image);
    p.fillRect(0, 30, 400, 2, Qt::white);  // a band edge: no column changes colour along it
    p.fillRect(200, 0, 2, 96, Qt::green);
    p.end();
    ColumnEdges edges;
    edges.SetPicture(image);
    const QRegion left = edges.ChangedByShift(-3, image.rect());
    EXPECT_EQ(left, QRegion(0, 0, 3, 96) + QRegion(200, 0, 5, 96));
    const QRegion right = edges.ChangedByShift(3, image.rect());
    EXPECT_EQ(right, QRegion(197, 0, 5, 96) + QRegion(397, 0, 3, 96));
    EXPECT_TRUE(edges.ChangedByShift(0, image.rect()).isEmpty());
    // Only the part that shows.
    EXPECT_EQ(edges.ChangedByShift(-3, QRect(100, 20, 300, 10)), QRegion(200, 20, 5, 10));
}

// Where the changed pieces would cost more to paint than the whole (a picture with edges
// everywhere, a move wider than the pieces), the whole of what shows is painted, as one rectangle.
TEST(ShiftDamageTest, APictureChangedAllOverIsPaintedWhole) {
    QImage stripes(300, 100, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 100; ++y) stripes.setPixel(x, y, (x / 2 + y / 3) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    ColumnEdges edges;
    edges.SetPicture(stripes);
    const QRect visible(0, 10, 300, 80);
    EXPECT_EQ(edges.ChangedByShift(-4, visible), QRegion(visible));
    // A track view moving a few pixels a frame paints a part of it.
    const QImage track = TrackLikePicture(744, 480);
    edges.SetPicture(track);
    const QRegion frame = edges.ChangedByShift(-7, track.rect());
    EXPECT_LT(Area(frame), Area(QRegion(track.rect())) / 2);
    EXPECT_GT(Area(frame), 0);
}
