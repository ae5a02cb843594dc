#pragma once

#include "conversion/Mp3Encoder.h"
#include "conversion/StreamSink.h"
#include "recording/SoundSink.h"
#include "system/Files.h"
#include "system/FolderHandle.h"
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
    // Creates the file `name` in `folder` anew (FolderHandle::CreateReplacing: a regular file of
    // that name is replaced, anything else moved aside, never written through) and starts an
    // encoder for 16-bit mono at 44,100 Hz. Unsupported when the encoder refuses the bitrate;
    // WriteFailed (with the system's reason) when the file cannot be made.
    static platform::Result<std::unique_ptr<LiveMp3Writer>>
    Open(const platform::FolderHandle& folder, const std::string& name, int bitrateKbps);
    // The same for the file at `path`, in the folder its path names.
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

    // The file's name in its folder, and its path as the folder was named at Open.
    const std::string& Name() const { return name_; }
    std::string Path() const { return folder_.PathOf(name_); }
    // What stood at the name and was moved aside to make room (its new name), or empty.
    const std::string& MovedAside() const { return movedAside_; }

private:
    static constexpr int kSecondsPerSync = 5;

    LiveMp3Writer(platform::FolderHandle folder, std::string name, platform::FileStream file);

    platform::FolderHandle folder_;
    std::string name_;
    std::string movedAside_;
    platform::FileStream file_;
    conversion::StreamSink sink_;
    std::unique_ptr<conversion::Mp3Encoder> encoder_;
    int seconds_ = 0; // worker thread
};

} // namespace corvane::recording
