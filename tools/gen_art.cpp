// Draws the station's own pictures into res/. Run it after changing a
// drawing and commit the files it writes:
//   gen_art <repository>/res
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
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

// Sound 164: the success chime, two bell-like tones rising a fifth, 0.32 s.
QByteArray chime()
{
    const int rate = 22050;
    const int count = rate * 32 / 100;
    QByteArray samples;
    samples.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double frequency = t < 0.12 ? 880.0 : 1320.0;
        const double start = t < 0.12 ? 0.0 : 0.12;
        const double envelope = std::exp(-(t - start) * 14.0) * std::min(1.0, (t - start) * 400.0);
        const auto v = static_cast<qint16>(std::lround(9000.0 * envelope * std::sin(2 * M_PI * frequency * t)));
        samples.append(static_cast<char>(v & 0xFF));
        samples.append(static_cast<char>((v >> 8) & 0xFF));
    }
    auto u32 = [](QByteArray &out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [](QByteArray &out, quint16 v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    };
    QByteArray wav("RIFF");
    u32(wav, 36 + samples.size());
    wav.append("WAVEfmt ");
    u32(wav, 16);
    u16(wav, 1);        // PCM
    u16(wav, 1);        // mono
    u32(wav, rate);
    u32(wav, rate * 2); // bytes a second
    u16(wav, 2);        // bytes a frame
    u16(wav, 16);       // bits a sample
    wav.append("data");
    u32(wav, samples.size());
    wav.append(samples);
    return wav;
}

bool saveFile(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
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
    if (!res.mkpath(QStringLiteral("images")) || !res.mkpath(QStringLiteral("sounds")))
        return 1;
    const bool ok = save(programIcon(64), res.filePath(QStringLiteral("images/128.png"))) &&
                    saveFile(chime(), res.filePath(QStringLiteral("sounds/164.wav")));
    return ok ? 0 : 1;
}
