#pragma once

#include "sound/Mp3Decoder.h"
#include "sound/PlaybackDevice.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::library {

enum class PlayerState {
    NoFile,  // nothing open (never opened, open failed, or closed)
    Stopped, // at the start after Stop, or at the end after playing through
    Playing,
    Paused,
};

struct PlayerStatus {
    PlayerState state = PlayerState::NoFile;
    std::int64_t positionFrames = 0; // what has been heard, as near as the device tells
    std::int64_t lengthFrames = 0;
    long sampleRate = 0;

    std::int64_t PositionMs() const;
    std::int64_t LengthMs() const;
};

// Plays one MP3 file: libmpg123 decodes it and a PlaybackDevice plays it, on a playback thread
// of the engine's own, so the calling thread never waits for the sound.
//
// Threads: the operations are called from one thread, the owner's (the window thread). The
// playback thread alone touches the device (except for PlaybackDevice::Interrupt) and calls the
// callbacks; the decoder is shared under a lock. Stop, Pause, Close and the destructor wait for
// the playback thread to let go of the device (at most the length of one written block), so when
// they return the output is silent and, after Close, released. No callback runs after Close
// or the destructor has returned.
class PlayerEngine {
public:
    struct Callbacks {
        // A failure while playing (no output device, a damaged file, the output broke); the
        // message is complete for the user. Runs on the playback thread; marshal it, and never
        // wait in it for the owner's thread (which may be waiting in Stop for the callback).
        std::function<void(const std::string& message)> error;
        // The state changed by itself (the end was reached, or playback failed). Runs on the
        // playback thread; read Status() on the owner's thread.
        std::function<void()> stateChanged;
    };

    PlayerEngine(std::unique_ptr<platform::PlaybackDevice> device, Callbacks callbacks);
    ~PlayerEngine();
    PlayerEngine(const PlayerEngine&) = delete;
    PlayerEngine& operator=(const PlayerEngine&) = delete;

    // Closes what is open, then opens `path` (UTF-8) at its start, stopped. On failure nothing is
    // open; the code is the decoder's and the message is the sentence for the user: the file,
    // the reason and what to do.
    platform::Result<> Open(const std::string& path);

    // From the current position (from the start again when stopped at the end); returns at once.
    // Does nothing when nothing is open or it already plays.
    void Play();
    // Keeps the position; Play resumes there.
    void Pause();
    // Silences the output at once and goes back to the start.
    void Stop();
    // Moves to `frame` (clamped to the file); while playing, the sound jumps there at once.
    void Seek(std::int64_t frame);
    void SeekMs(std::int64_t ms);
    // Stops, releases the device and the file.
    void Close();

    PlayerStatus Status() const;
    const std::string& Path() const { return path_; }

private:
    enum class Request { None, Pause, Stop };

    void Run();
    void PlaySession(std::unique_lock<std::mutex>& lock);
    void HaltLocked(std::unique_lock<std::mutex>& lock, Request request);
    std::string Describe(const std::string& reason, const char* advice) const;

    const std::unique_ptr<platform::PlaybackDevice> device_;
    const Callbacks callbacks_;
    std::string path_; // owner's thread only

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    platform::Mp3Decoder decoder_; // guarded by mutex_
    PlayerState state_ = PlayerState::NoFile;
    std::int64_t position_ = 0;       // heard position
    bool playRequested_ = false;      // the playback thread is to start a session
    bool busy_ = false;               // a session runs on the playback thread
    Request request_ = Request::None; // for the running session
    bool flush_ = false;              // a seek happened: discard what the device still holds
    bool shutdown_ = false;
    std::string fileName_; // for messages from the playback thread

    std::thread thread_; // last: starts after everything above exists
};

} // namespace corvane::library
