#pragma once
// Plays short WAV sounds (16-bit PCM) held in memory, on a thread of its own:
// the caller never waits for a sound. A looped sound (an alarm) plays round
// after round, the queued sounds between its rounds, until it is stopped.
// Without an audio device the player stays silent and says so once.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

struct WavSound {
    int channels = 0;
    int sampleRate = 0;
    QByteArray samples; // interleaved signed 16-bit little-endian
};

// Reads a RIFF/WAVE image of 16-bit PCM or 32-bit float samples (the latter
// converted to 16-bit); false with `error` set when it is anything else or
// is cut short.
bool parseWav(const QByteArray &image, WavSound &sound, QString &error);

class SoundPlayer {
public:
    // `device` is the ALSA playback device; "default" follows the desktop.
    explicit SoundPlayer(const char *device = "default");
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer &) = delete;
    SoundPlayer &operator=(const SoundPlayer &) = delete;

    // Queues the sound and returns at once. A sound that arrives while two
    // are waiting is dropped: late chimes are noise, not information.
    void play(const WavSound &sound);

    // Plays `sound` round after round until stopLoop() or another loop();
    // either cuts the round that plays at once. Without a device the rounds
    // still take their time, silently.
    void loop(const WavSound &sound);
    void stopLoop();
    bool looping() const;
    // Rounds of loops begun so far.
    int rounds() const;

    // Sounds handed to the device so far, and those that could not be.
    int played() const;
    int failed() const;
    // Waits until nothing is queued or playing (for orderly shutdown and tests).
    void waitIdle();

private:
    void run();
    // Plays the whole sound, or until `cut` is set when one is given.
    bool output(const WavSound &sound, const std::atomic<bool> *cut = nullptr);

    std::string device_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<WavSound> queue_;
    std::shared_ptr<const WavSound> loop_;
    std::uint64_t loopGeneration_ = 0; // moves with every loop() and stopLoop()
    std::atomic<bool> cutLoop_ {false};
    int rounds_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    bool warned_ = false;
    int played_ = 0;
    int failed_ = 0;
    std::thread thread_;
};

} // namespace platform
