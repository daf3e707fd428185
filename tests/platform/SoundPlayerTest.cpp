#include "platform/SoundPlayer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using platform::parseWav;
using platform::WavSound;

QByteArray soundImage(int id)
{
    QFile file(QStringLiteral(CORVANE_RES "/sounds/%1.wav").arg(id));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(SoundPlayer, ReadsTheStationsChime)
{
    WavSound sound;
    QString error;
    ASSERT_TRUE(parseWav(soundImage(164), sound, error)) << error.toStdString();
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.sampleRate, 22050);
    EXPECT_EQ(sound.samples.size(), 22050 * 32 / 100 * 2); // 0.32 s of 16-bit samples

    // The heartbeat is stored as 32-bit float stereo; it plays as 16-bit.
    WavSound beat;
    ASSERT_TRUE(parseWav(soundImage(168), beat, error)) << error.toStdString();
    EXPECT_EQ(beat.channels, 2);
    EXPECT_EQ(beat.sampleRate, 44100);
    EXPECT_EQ(beat.samples.size(), 44100 * 21 / 100 * 2 * 2);
    qint16 loudest = 0;
    for (qsizetype i = 0; i < beat.samples.size(); i += 2)
        loudest = std::max<qint16>(loudest,
                                   static_cast<qint16>((quint8(beat.samples[i + 1]) << 8) | quint8(beat.samples[i])));
    EXPECT_GT(loudest, 5000); // not silence: the float scale was applied
    EXPECT_LT(loudest, 32767);
}

TEST(SoundPlayer, RefusesDamagedFiles)
{
    const QByteArray good = soundImage(164);
    QByteArray eightBit = good;
    eightBit[34] = 8; // bits a sample
    QByteArray hugeChunk = good;
    hugeChunk[40] = '\xFF';
    hugeChunk[41] = '\xFF';
    hugeChunk[42] = '\xFF';
    hugeChunk[43] = '\x7F';
    QByteArray noData = good.left(36);
    QByteArray dataFirst = QByteArray("RIFF\x10\0\0\0WAVEdata\x04\0\0\0\1\2\3\4", 24);
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", QByteArray("RIFX") + good.mid(4)},
        {"cut inside the header", good.left(20)},
        {"8-bit samples", eightBit},
        {"chunk longer than the file", hugeChunk},
        {"no samples", noData},
        {"samples before the format", dataFirst},
    };
    for (const auto &[name, image] : cases) {
        WavSound sound;
        QString error;
        EXPECT_FALSE(parseWav(image, sound, error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    // A file cut inside its samples plays what is there, whole frames only.
    WavSound cut;
    QString error;
    QByteArray truncated = good.left(good.size() - 101);
    truncated[40] = static_cast<char>((truncated.size() - 44) & 0xFF); // keep the chunk inside the file
    truncated[41] = static_cast<char>(((truncated.size() - 44) >> 8) & 0xFF);
    ASSERT_TRUE(parseWav(truncated, cut, error)) << error.toStdString();
    EXPECT_EQ(cut.samples.size() % 2, 0);
}

TEST(SoundPlayer, PlaysWithoutHoldingTheCallerAndSurvivesAMissingDevice)
{
    WavSound sound;
    QString error;
    ASSERT_TRUE(parseWav(soundImage(164), sound, error));
    {
        platform::SoundPlayer player("null"); // ALSA's sink that discards
        player.play(sound);
        player.waitIdle();
        EXPECT_EQ(player.played(), 1);
    }
    platform::SoundPlayer missing("no_such_device");
    for (int i = 0; i < 5; ++i)
        missing.play(sound); // at most two wait; the rest are dropped
    missing.waitIdle();
    EXPECT_EQ(missing.played(), 0);
    EXPECT_GE(missing.failed(), 1);
    EXPECT_LE(missing.failed(), 3);
}

} // namespace

namespace {

TEST(SoundPlayer, ALoopPlaysRoundAfterRoundUntilStopped)
{
    WavSound alarm;
    QString error;
    ASSERT_TRUE(parseWav(soundImage(177), alarm, error)) << error.toStdString();
    WavSound beat;
    ASSERT_TRUE(parseWav(soundImage(168), beat, error));
    platform::SoundPlayer player("null");
    EXPECT_FALSE(player.looping());
    player.loop(alarm);
    EXPECT_TRUE(player.looping());
    player.play(beat); // one-off sounds still play, between the rounds
    for (int waited = 0; (player.rounds() < 2 || player.played() < 1) && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(player.rounds(), 2);
    ASSERT_EQ(player.played(), 1);
    player.stopLoop();
    EXPECT_FALSE(player.looping());
    player.waitIdle();
    const int rounds = player.rounds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(player.rounds(), rounds); // stopped is stopped
    EXPECT_EQ(player.failed(), 0);
    // An empty sound loops nothing.
    player.loop(WavSound {});
    EXPECT_FALSE(player.looping());
}

TEST(SoundPlayer, ASilentLoopTakesItsTime)
{
    // Without a device the rounds still last as long as the sound: a loop
    // that could not play must not spin the player's thread.
    WavSound alarm;
    QString error;
    ASSERT_TRUE(parseWav(soundImage(176), alarm, error)) << error.toStdString();
    ASSERT_EQ(alarm.samples.size(), 22050 * 2); // one second a round
    platform::SoundPlayer missing("no_such_device");
    const auto start = std::chrono::steady_clock::now();
    missing.loop(alarm);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    missing.stopLoop();
    missing.waitIdle();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(missing.rounds(), 1);
    EXPECT_LE(missing.rounds(), int(seconds) + 1);
    EXPECT_GE(missing.failed(), 1);
}

} // namespace
