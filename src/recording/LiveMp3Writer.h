#pragma once

#include "conversion/Mp3Encoder.h"
#include "conversion/StreamSink.h"
#include "recording/SoundSink.h"
#include "system/Files.h"
#include "system/Result.h"

#include <cstdio>
#include <memory>
#include <string>

namespace corvane::recording {

// The live encoder: a sink that encodes each second of the recording as it arrives into the
// temporary MP3 file (TemporaryMp3Path, which the list never shows), so that at Stop only the
// last second and the flush remain. The bytes are those that the conversion of the finished
// WAV file at the same bitrate gives.
//
// Threads: Open, Finish, Discard and the destructor on the window thread; Write on the sink's
// worker thread, only between Open and Finish (SinkWorker::Finish orders it before Finish).
class LiveMp3Writer final : public SoundSink {
public:
    // Creates (or empties) the file and starts an encoder for 16-bit mono at 44,100 Hz.
    // Unsupported when the encoder refuses the bitrate; WriteFailed when the file cannot be made.
    static platform::Result<std::unique_ptr<LiveMp3Writer>> Open(const std::string& path,
                                                                 int bitrateKbps);
    ~LiveMp3Writer() override; // discards a file that was not finished
    LiveMp3Writer(const LiveMp3Writer&) = delete;
    LiveMp3Writer& operator=(const LiveMp3Writer&) = delete;

    bool Write(std::span<const std::byte> second) override;

    // Ends the stream (the last frame completed), and makes the file reach the disk (SyncFile)
    // and closes it. False when anything failed; the file is removed then.
    bool Finish();
    // Closes and removes the file.
    void Discard();

    const std::string& Path() const { return path_; }

private:
    static constexpr int kSecondsPerSync = 5;

    LiveMp3Writer(std::string path, platform::FileStream file);

    std::string path_;
    platform::FileStream file_;
    conversion::StreamSink sink_;
    std::unique_ptr<conversion::Mp3Encoder> encoder_;
    int seconds_ = 0; // worker thread
};

} // namespace corvane::recording
