/*
 * Turns RIFF/WAVE images into buffers of 16-bit samples and plays them on a worker thread, so
 * callers never wait on the sound device. Callers queue one-shot sounds or set a looped sound
 * under one mutex and wake the worker. The worker, started in the constructor, plays any queued
 * sound first; otherwise it plays one round of the loop. The device is opened afresh for each
 * sound. A loop round is ended early through the cutLoop_ atomic, which is polled between 50 ms
 * pieces. loopGeneration_ ends the pause after a round as soon as the loop changes, and idle_
 * wakes waitIdle() after every sound.
 */
#include "SoundPlayer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Reads four bytes as an unsigned little-endian value, so bytes 10 00 00 00 give 16. The quint8
// casts keep bytes above 0x7F from sign-extending.
quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}
quint16 le16(const char *p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

// At most this many sounds wait in the queue; play() drops any beyond it.
constexpr std::size_t MAX_QUEUED = 2;

// The library's own complaints (no card, no server) would repeat at every
// sound; the player reports a missing device once itself.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

} // namespace

// Walks the chunks from offset 12. Each chunk has an 8-byte header (tag, then length) and a body
// padded to an even length. Unknown chunks are skipped, and the first data chunk that follows a
// fmt chunk ends the walk.
bool parseWav(const QByteArray &image, WavSound &sound, QString &error)
{
    const char *data = image.constData();
    const qsizetype size = image.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = QStringLiteral("not a RIFF/WAVE file");
        return false;
    }
    bool haveFormat = false;
    quint16 format = 0, bits = 0;
    qsizetype at = 12;
    // Stops once fewer than 8 bytes are left for a header, so an image without a data chunk ends
    // with "no samples".
    while (at + 8 <= size) {
        const quint32 chunk = le32(data + at + 4);
        const qsizetype body = at + 8;
        // The length is compared with what remains rather than added to `at`, so a huge length
        // cannot overflow the offset.
        if (chunk > quint32(size - body)) {
            error = QStringLiteral("chunk runs past the end of the file");
            return false;
        }
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (chunk < 16) {
                error = QStringLiteral("format chunk too short");
                return false;
            }
            format = le16(data + body);
            sound.channels = le16(data + body + 2);
            sound.sampleRate = static_cast<int>(le32(data + body + 4));
            // Bits per sample sit at body offset 14, after the format tag, channel count, rate,
            // byte rate and block align.
            bits = le16(data + body + 14);
            const bool pcm16 = format == 1 && bits == 16;
            const bool float32 = format == 3 && bits == 32;
            if (!(pcm16 || float32) || sound.channels < 1 || sound.channels > 2 || sound.sampleRate < 1000 ||
                sound.sampleRate > 192000) {
                error = QStringLiteral("only 16-bit PCM or 32-bit float, mono or stereo, is played");
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            if (!haveFormat) {
                error = QStringLiteral("samples before the format chunk");
                return false;
            }
            const qsizetype frame = bits / 8 * sound.channels;
            // The length is trimmed to whole frames: a 1003-byte chunk of 16-bit stereo, 4 bytes a
            // frame, keeps 1000 bytes. The earlier length check keeps mid within the image.
            const QByteArray raw = image.mid(body, static_cast<qsizetype>(chunk) / frame * frame);
            if (format == 1) {
                sound.samples = raw;
                return true;
            }
            // Float samples are played as 16-bit ones.
            sound.samples.resize(raw.size() / 2);
            for (qsizetype i = 0; i * 4 < raw.size(); ++i) {
                float v;
                std::memcpy(&v, raw.constData() + i * 4, 4);
                // Each float is clamped to [-1, 1] and then scaled. For example, 0.5 gives
                // lround(16383.5) = 16384 and -1.0 gives -32767; each 4-byte float becomes 2
                // bytes.
                const auto s16 = static_cast<qint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
                sound.samples[i * 2] = static_cast<char>(s16 & 0xFF);
                sound.samples[i * 2 + 1] = static_cast<char>((s16 >> 8) & 0xFF);
            }
            return true;
        }
        // An odd-length chunk carries a pad byte, so a 5-byte chunk at offset 12 moves the walk to
        // 12 + 8 + 5 + 1 = 26.
        at = body + chunk + (chunk & 1);
    }
    error = QStringLiteral("no samples");
    return false;
}

SoundPlayer::SoundPlayer(const char *device) : device_(device)
{
    // The handler is global to the ALSA library, not tied to this player.
    snd_lib_error_set_handler(quietAlsa);
    thread_ = std::thread(&SoundPlayer::run, this);
}

// Clears the queue and the loop and raises cutLoop_, so a round in progress ends at its next
// piece. A one-shot sound that is already playing has no cut flag and plays to its end before the
// join returns.
SoundPlayer::~SoundPlayer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
        loop_.reset();
        cutLoop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SoundPlayer::play(const WavSound &sound)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The dropped sound is counted neither as played nor as failed.
        if (queue_.size() >= MAX_QUEUED)
            return;
        queue_.push_back(sound);
    }
    wake_.notify_one();
}

void SoundPlayer::loop(const WavSound &sound)
{
    // An empty or malformed sound would divide by zero in run()'s round length, so it stops the
    // loop instead.
    if (sound.samples.isEmpty() || sound.channels < 1 || sound.sampleRate < 1) {
        stopLoop(); // nothing to play round after round
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The shared copy lets the worker finish a round even after loop_ has been replaced or
        // reset.
        loop_ = std::make_shared<const WavSound>(sound);
        // The new generation ends the worker's pause after a round; cutLoop_ ends the round
        // itself.
        ++loopGeneration_;
        cutLoop_ = true; // a round of another loop ends now
    }
    wake_.notify_all();
}

void SoundPlayer::stopLoop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With no loop there is nothing to cut, and the generation stays as it is.
        if (!loop_)
            return;
        loop_.reset();
        ++loopGeneration_;
        cutLoop_ = true;
    }
    wake_.notify_all();
}

bool SoundPlayer::looping() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loop_ != nullptr;
}

int SoundPlayer::rounds() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rounds_;
}

int SoundPlayer::played() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

int SoundPlayer::failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void SoundPlayer::waitIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The pause between loop rounds counts as idle, so with a loop set this returns between
    // rounds.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SoundPlayer::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Queued sounds take precedence: the loop gets a round only when the queue is empty, so
        // played sounds are heard between rounds.
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty() || loop_; });
        if (stopping_)
            break;
        if (!queue_.empty()) {
            WavSound sound = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // The lock is released while the device plays, so play(), loop() and stopLoop() are
            // not held up for the length of the sound.
            lock.unlock();
            const bool ok = output(sound);
            lock.lock();
            busy_ = false;
            ok ? ++played_ : ++failed_;
            idle_.notify_all();
            continue;
        }
        // A round of the loop.
        const std::shared_ptr<const WavSound> sound = loop_;
        const std::uint64_t generation = loopGeneration_;
        // A cut raised before this round began belonged to the previous round, for example one
        // from loop(), and is dropped here under the lock.
        cutLoop_ = false;
        ++rounds_;
        busy_ = true;
        lock.unlock();
        const auto began = std::chrono::steady_clock::now();
        const bool ok = output(*sound, &cutLoop_);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
        if (!ok)
            ++failed_;
        // A round takes its time even where nothing paced it (no device, or
        // one that takes samples at once), so that a loop never spins.
        const auto length = std::chrono::microseconds(std::int64_t(sound->samples.size()) / (2 * sound->channels) *
                                                      1000000 / sound->sampleRate);
        // A play() during this pause does not end it, because its predicate ignores the queue. A
        // queued sound therefore waits until the round's time has passed, or until stop, loop() or
        // stopLoop() changes the state.
        wake_.wait_until(lock, began + length,
                         [this, generation] { return stopping_ || loopGeneration_ != generation; });
    }
    // Reached only on stopping_; this releases any waitIdle() callers.
    busy_ = false;
    idle_.notify_all();
}

// Opens and closes the device around each sound, so no device is held between sounds. The result
// is true when every frame was written or the sound was cut.
bool SoundPlayer::output(const WavSound &sound, const std::atomic<bool> *cut)
{
    snd_pcm_t *pcm = nullptr;
    int rc = snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (rc >= 0)
        rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                static_cast<unsigned>(sound.channels), static_cast<unsigned>(sound.sampleRate), 1,
                                100000);
    if (rc < 0) {
        // Only the first failure is printed; every failure still counts in failed_ through the
        // caller.
        if (!warned_)
            std::fprintf(stderr, "Corvane: no sound (%s)\n", snd_strerror(rc));
        warned_ = true;
        if (pcm)
            snd_pcm_close(pcm);
        return false;
    }
    const char *samples = sound.samples.constData();
    // Frames from bytes: 4000 bytes of stereo are 1000 frames.
    snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(sound.samples.size() / (2 * sound.channels));
    // A sound that may be cut goes in pieces of 50 ms, so that the cut is
    // heard within the device's own buffer of 100 ms.
    const snd_pcm_uframes_t piece =
        cut ? std::max<snd_pcm_uframes_t>(1, static_cast<snd_pcm_uframes_t>(sound.sampleRate / 20)) : frames;
    bool wasCut = false;
    while (frames > 0) {
        if (cut && *cut) {
            wasCut = true;
            break;
        }
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, std::min(frames, piece));
        // recover restores the stream after an underrun or suspend. A second failure ends writing
        // with frames left over, so output returns false.
        if (written < 0)
            written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
        if (written < 0)
            break;
        // The pointer advances by the frames written, at 2 bytes per sample per channel.
        samples += written * 2 * sound.channels;
        frames -= static_cast<snd_pcm_uframes_t>(written);
    }
    if (wasCut)
        snd_pcm_drop(pcm); // now, not after what is buffered
    else
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return frames == 0 || wasCut;
}

} // namespace platform
