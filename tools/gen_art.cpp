// Draws the station's own pictures into res/. Run it after changing a
// drawing and commit the files it writes:
//   gen_art <repository>/res
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Icon 128: a swept-wing aircraft seen from above over a sky-blue disc.
QImage programIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(0x10, 0x30, 0x60), 2));
    p.setBrush(QColor(0x64, 0x95, 0xED));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    QPainterPath plane;
    plane.moveTo(32, 8);    // nose
    plane.lineTo(35, 22);
    plane.lineTo(56, 34);   // right wing tip
    plane.lineTo(56, 38);
    plane.lineTo(35, 33);
    plane.lineTo(34, 47);
    plane.lineTo(42, 53);   // right tailplane
    plane.lineTo(42, 56);
    plane.lineTo(32, 53);
    plane.lineTo(22, 56);
    plane.lineTo(22, 53);
    plane.lineTo(30, 47);
    plane.lineTo(29, 33);
    plane.lineTo(8, 38);
    plane.lineTo(8, 34);
    plane.lineTo(29, 22);
    plane.closeSubpath();
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawPath(plane);
    return image;
}

bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_art <res folder>\n");
        return 2;
    }
    const QDir res(QString::fromLocal8Bit(argv[1]));
    if (!res.mkpath(QStringLiteral("images")))
        return 1;
    return save(programIcon(64), res.filePath(QStringLiteral("images/128.png"))) ? 0 : 1;
}
