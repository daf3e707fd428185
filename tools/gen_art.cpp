// Draws the station's own pictures and makes its sounds into res/. Run it after changing a
// drawing and commit the files it writes:
//   gen_art <repository>/res
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// Icon 128: a swept-wing aircraft seen from above over a sky-blue disc.
QImage programIcon(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(0x10, 0x30, 0x60), 2));
    p.setBrush(QColor(0x64, 0x95, 0xED));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    QPainterPath plane;
    plane.moveTo(32, 8); // nose
    plane.lineTo(35, 22);
    plane.lineTo(56, 34); // right wing tip
    plane.lineTo(56, 38);
    plane.lineTo(35, 33);
    plane.lineTo(34, 47);
    plane.lineTo(42, 53); // right tailplane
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

// Button looks, 512 x 288: a glossy rounded plate with a dark rim. The
// corners outside the plate are transparent.
QImage buttonLook(QColor top, QColor bottom, QColor rim, bool glow)
{
    QImage image = canvas(512, 288);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(10, 10, 492, 268);
    if (glow) {
        for (int i = 10; i > 0; --i) {
            QColor halo = top;
            halo.setAlpha(14);
            p.setPen(Qt::NoPen);
            p.setBrush(halo);
            p.drawRoundedRect(plate.adjusted(-i, -i, i, i), 70 + i, 70 + i);
        }
    }
    QLinearGradient body(0, plate.top(), 0, plate.bottom());
    body.setColorAt(0, top);
    body.setColorAt(1, bottom);
    p.setPen(QPen(rim, 10));
    p.setBrush(body);
    p.drawRoundedRect(plate, 70, 70);
    // The gloss: a faint white band over the upper part, too faint to wash
    // out a caption.
    QLinearGradient gloss(0, plate.top(), 0, plate.center().y());
    gloss.setColorAt(0, QColor(255, 255, 255, 60));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(plate.left() + 24, plate.top() + 14, plate.width() - 48, plate.height() * 0.42), 56, 56);
    return image;
}

// Horizon 141, 1024 x 1024: sky over ground, the horizon across the middle.
QImage horizon()
{
    QImage image = canvas(1024, 1024);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 512);
    sky.setColorAt(0, QColor(0x0A, 0x3A, 0x8C));
    sky.setColorAt(1, QColor(0x4F, 0x9C, 0xF0));
    p.fillRect(0, 0, 1024, 512, sky);
    QLinearGradient ground(0, 512, 0, 1024);
    ground.setColorAt(0, QColor(0xA8, 0x6E, 0x2A));
    ground.setColorAt(1, QColor(0x6A, 0x40, 0x14));
    p.fillRect(0, 512, 1024, 512, ground);
    p.fillRect(0, 512, 1024, 10, QColor(0x4A, 0x2C, 0x0C)); // dark band under the line
    p.fillRect(0, 509, 1024, 4, Qt::white);
    return image;
}

// Compass card 139, 512 x 512: ticks every 5 degrees, N E S W and the tens
// of degrees every 30, north up.
QImage compassCard()
{
    QImage image = canvas(512, 512);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(256, 256);
    QRadialGradient face(0, 0, 250);
    face.setColorAt(0, QColor(0x10, 0x2A, 0x5A, 230));
    face.setColorAt(1, QColor(0x06, 0x16, 0x36, 240));
    p.setPen(QPen(QColor(0x8A, 0xB8, 0xFF), 4));
    p.setBrush(face);
    p.drawEllipse(QPointF(0, 0), 250, 250);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    for (int deg = 0; deg < 360; deg += 5) {
        p.save();
        p.rotate(deg);
        const bool major = deg % 10 == 0;
        p.setPen(QPen(Qt::white, major ? 4 : 2));
        p.drawLine(QPointF(0, -246), QPointF(0, major ? -218 : -230));
        if (deg % 30 == 0) {
            static const char *const cardinal[] = {"N", "", "", "E", "", "", "S", "", "", "W", "", ""};
            const char *label = cardinal[deg / 30];
            const bool letter = *label != 0;
            font.setPixelSize(letter ? 46 : 34);
            p.setFont(font);
            p.setPen(deg == 0 ? QColor(0xFF, 0x60, 0x40)
                              : (letter ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC8, 0xDC, 0xFF)));
            const QString text = letter ? QString::fromLatin1(label) : QString::asprintf("%02d", deg / 10);
            p.drawText(QRectF(-40, -214, 80, 50), Qt::AlignCenter, text);
        }
        p.restore();
    }
    return image;
}

// Target markers 156 (speed, point on the right) and 157 (altitude, point on
// the left), 224 x 128.
QImage targetMarker(bool pointRight)
{
    QImage image = canvas(224, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (pointRight) {
        shape.moveTo(8, 34);
        shape.lineTo(160, 34);
        shape.lineTo(216, 64);
        shape.lineTo(160, 94);
        shape.lineTo(8, 94);
    } else {
        shape.moveTo(216, 34);
        shape.lineTo(64, 34);
        shape.lineTo(8, 64);
        shape.lineTo(64, 94);
        shape.lineTo(216, 94);
    }
    shape.closeSubpath();
    QLinearGradient fill(0, 34, 0, 94);
    fill.setColorAt(0, QColor(0x5C, 0xA8, 0xFF));
    fill.setColorAt(1, QColor(0x10, 0x50, 0xC0));
    p.setPen(QPen(QColor(0xE0, 0xF0, 0xFF), 5));
    p.setBrush(fill);
    p.drawPath(shape);
    return image;
}

// A dark panel surface: vertical gradient, fine brushed lines, a vignette.
void panelSurface(QPainter &p, QRect area, QColor top, QColor bottom)
{
    QLinearGradient g(0, area.top(), 0, area.bottom());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(area, g);
    p.setPen(QColor(255, 255, 255, 7));
    for (int y = area.top(); y < area.bottom(); y += 3)
        p.drawLine(area.left(), y, area.right(), y);
    QRadialGradient vignette(area.center(), std::max(area.width(), area.height()) * 0.75);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 90));
    p.fillRect(area, vignette);
}

// Background 145: the station's panel behind the instruments.
QImage background()
{
    QImage image = canvas(1920, 1200, Qt::black);
    QPainter p(&image);
    panelSurface(p, image.rect(), QColor(0x1C, 0x26, 0x36), QColor(0x0A, 0x0F, 0x18));
    return image;
}

// Page pictures 158 to 162, 256 x 512: one surface, a tinted header band
// per page so the operator knows where he is at a glance.
QImage pagePicture(QColor tint)
{
    QImage image = canvas(256, 512, Qt::black);
    QPainter p(&image);
    panelSurface(p, image.rect(), QColor(0x22, 0x2E, 0x42), QColor(0x0E, 0x14, 0x20));
    QLinearGradient band(0, 0, 0, 6);
    band.setColorAt(0, tint);
    band.setColorAt(1, tint.darker(180));
    p.fillRect(0, 0, 256, 6, band);
    p.setPen(QColor(255, 255, 255, 24));
    p.drawRect(0, 0, 255, 511);
    return image;
}

QImage blank(int size) { return canvas(size, size, Qt::white); }

QByteArray wavImage(int format, int channels, int rate, int bits, const QByteArray &samples)
{
    auto u32 = [](QByteArray &out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [](QByteArray &out, quint16 v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    };
    const int frame = channels * bits / 8;
    QByteArray wav("RIFF");
    u32(wav, 36 + samples.size());
    wav.append("WAVEfmt ");
    u32(wav, 16);
    u16(wav, static_cast<quint16>(format));
    u16(wav, static_cast<quint16>(channels));
    u32(wav, static_cast<quint32>(rate));
    u32(wav, static_cast<quint32>(rate * frame));
    u16(wav, static_cast<quint16>(frame));
    u16(wav, static_cast<quint16>(bits));
    wav.append("data");
    u32(wav, static_cast<quint32>(samples.size()));
    wav.append(samples);
    return wav;
}

// Sound 164: the success chime, two bell-like tones rising a fifth, 0.32 s,
// 16-bit mono PCM at 22050 Hz.
QByteArray chime()
{
    const int rate = 22050;
    const int count = rate * 32 / 100;
    QByteArray samples;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double frequency = t < 0.12 ? 880.0 : 1320.0;
        const double start = t < 0.12 ? 0.0 : 0.12;
        const double envelope = std::exp(-(t - start) * 14.0) * std::min(1.0, (t - start) * 400.0);
        const auto v = static_cast<qint16>(std::lround(9000.0 * envelope * std::sin(2 * PI * frequency * t)));
        samples.append(static_cast<char>(v & 0xFF));
        samples.append(static_cast<char>((v >> 8) & 0xFF));
    }
    return wavImage(1, 1, rate, 16, samples);
}

// Sound 168: the telemetry heartbeat, a short low pulse, 0.21 s, 32-bit
// float stereo at 44100 Hz.
QByteArray heartbeat()
{
    const int rate = 44100;
    const int count = rate * 21 / 100;
    QByteArray samples;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double envelope = std::exp(-t * 22.0) * std::min(1.0, t * 300.0);
        const float v = static_cast<float>(0.35 * envelope * std::sin(2 * PI * 330.0 * t) *
                                           (1.0 + 0.3 * std::sin(2 * PI * 660.0 * t)));
        for (int channel = 0; channel < 2; ++channel)
            samples.append(reinterpret_cast<const char *>(&v), 4);
    }
    return wavImage(3, 2, rate, 32, samples);
}

// A tone of `frequency` with its odd harmonics (a hard, reedy sound that a
// bell or a hum is not), `level` 0..1, faded in and out over 8 ms.
void addTone(std::vector<double> &out, int rate, double start, double length, double frequency, double level)
{
    const int first = static_cast<int>(start * rate), count = static_cast<int>(length * rate);
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const double t = double(i) / rate;
        const double fade = std::min({1.0, t / 0.008, (length - t) / 0.008});
        double v = 0;
        for (int k = 1; k <= 7; k += 2)
            v += std::sin(2 * PI * frequency * k * t) / k;
        out[std::size_t(first + i)] += level * fade * v;
    }
}

QByteArray pcm16(const std::vector<double> &wave)
{
    QByteArray samples;
    for (double w : wave) {
        const auto v = static_cast<qint16>(std::lround(std::clamp(w, -1.0, 1.0) * 32767.0));
        samples.append(static_cast<char>(v & 0xFF));
        samples.append(static_cast<char>((v >> 8) & 0xFF));
    }
    return samples;
}

// Sound 176: the link-lost alarm, one round of a falling two-tone call
// (960 Hz, then 720 Hz, a quarter second each) and half a second of rest;
// played round after round while the link stays lost, louder than the
// chime. 16-bit mono PCM at 22050 Hz, 1.0 s.
QByteArray linkLostAlarm()
{
    const int rate = 22050;
    std::vector<double> wave(std::size_t(rate), 0.0);
    addTone(wave, rate, 0.00, 0.24, 960.0, 0.48);
    addTone(wave, rate, 0.25, 0.24, 720.0, 0.48);
    return wavImage(1, 1, rate, 16, pcm16(wave));
}

// Sound 177: the flight display's warning alarm, three short high beeps
// (1480 Hz, 80 ms each) and the rest of the round silent; unlike the
// link's call, it does not fall. 16-bit mono PCM at 22050 Hz, 1.2 s.
QByteArray warningAlarm()
{
    const int rate = 22050;
    std::vector<double> wave(std::size_t(rate * 12 / 10), 0.0);
    for (int beep = 0; beep < 3; ++beep)
        addTone(wave, rate, beep * 0.15, 0.08, 1480.0, 0.42);
    return wavImage(1, 1, rate, 16, pcm16(wave));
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
    auto image = [&res](int id) { return res.filePath(QStringLiteral("images/%1.png").arg(id)); };
    bool ok = save(programIcon(64), image(128));
    // Dark plates under light captions, so that a caption stands out at least
    // 4.5 to 1 in every look; what tells the looks apart is the plate's hue
    // and its rim: blue normal, teal with a bright cyan rim lit, lighter blue
    // with a glow pressed, amber with a gold rim pending.
    ok = ok && save(buttonLook(QColor(0x24, 0x4E, 0x9C), QColor(0x0A, 0x22, 0x5C), QColor(0x06, 0x14, 0x38), false),
                    image(151));
    ok = ok && save(buttonLook(QColor(0x0A, 0x5E, 0x74), QColor(0x00, 0x34, 0x46), QColor(0x00, 0xC0, 0xF0), false),
                    image(148));
    ok = ok && save(buttonLook(QColor(0x2A, 0x56, 0xA8), QColor(0x12, 0x34, 0x7C), QColor(0x10, 0x30, 0x70), true),
                    image(149));
    ok = ok && save(buttonLook(QColor(0x6E, 0x50, 0x00), QColor(0x3C, 0x2A, 0x00), QColor(0xFF, 0xC8, 0x00), false),
                    image(163));
    ok = ok && save(horizon(), image(141));
    ok = ok && save(compassCard(), image(139));
    ok = ok && save(targetMarker(true), image(156));
    ok = ok && save(targetMarker(false), image(157));
    ok = ok && save(background(), image(145));
    const QColor tints[5] = {QColor(0x30, 0xA0, 0xFF), QColor(0x30, 0xD0, 0x90), QColor(0xF0, 0xB0, 0x30),
                             QColor(0xE0, 0x70, 0x40), QColor(0xB0, 0x70, 0xF0)};
    for (int page = 0; page < 5; ++page)
        ok = ok && save(pagePicture(tints[page]), image(158 + page));
    for (int i = 0; i < 7; ++i)
        ok = ok && save(blank(32 << i), image(169 + i));
    ok = ok && saveFile(chime(), res.filePath(QStringLiteral("sounds/164.wav")));
    ok = ok && saveFile(heartbeat(), res.filePath(QStringLiteral("sounds/168.wav")));
    ok = ok && saveFile(linkLostAlarm(), res.filePath(QStringLiteral("sounds/176.wav")));
    ok = ok && saveFile(warningAlarm(), res.filePath(QStringLiteral("sounds/177.wav")));
    return ok ? 0 : 1;
}
