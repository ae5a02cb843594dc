#include "recording/LiveMp3Writer.h"

#include "system/Files.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane::recording {

LiveMp3Writer::LiveMp3Writer(std::string path, std::FILE* file)
    : path_(std::move(path)), file_(file), sink_(file)
{
}

platform::Result<std::unique_ptr<LiveMp3Writer>> LiveMp3Writer::Open(const std::string& path,
                                                                     int bitrateKbps)
{
    const conversion::ConversionFailure refused =
        conversion::Mp3Encoder::Check(44100, 1, bitrateKbps);
    if (refused != conversion::ConversionFailure::None) {
        return platform::MakeError(platform::ErrorCode::Unsupported, "invalid bitrate");
    }
    std::FILE* file = platform::OpenFile(path, "wb");
    if (file == nullptr) {
        return platform::MakeError(platform::ErrorCode::WriteFailed, std::strerror(errno));
    }
    std::unique_ptr<LiveMp3Writer> writer(new LiveMp3Writer(path, file));
    auto encoder = conversion::Mp3Encoder::Open(44100, 1, bitrateKbps, writer->sink_);
    if (!encoder) {
        return encoder.error(); // the destructor removes the file
    }
    writer->encoder_ = std::move(encoder.value());
    return writer;
}

LiveMp3Writer::~LiveMp3Writer()
{
    Discard();
}

bool LiveMp3Writer::Write(std::span<const std::byte> second)
{
    // The samples are in the machine's order, as the capture device delivers them.
    if (!encoder_->Append(
            std::span(reinterpret_cast<const std::int16_t*>(second.data()), second.size() / 2))) {
        return false;
    }
    // The bytes go to the disk as the recording goes on, so the sync at Stop has little left.
    if (++seconds_ % kSecondsPerSync == 0) {
        if (std::fflush(file_) == 0) {
            platform::SyncData(fileno(file_));
        }
    }
    return true;
}

bool LiveMp3Writer::Finish()
{
    if (file_ == nullptr) {
        return false;
    }
    bool ok = !encoder_->Failed() && encoder_->Finish();
    ok = platform::SyncFile(file_) && ok;
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    if (!ok || !closed) {
        platform::RemoveFile(path_);
        return false;
    }
    return true;
}

void LiveMp3Writer::Discard()
{
    if (file_ != nullptr) {
        std::fclose(std::exchange(file_, nullptr));
        platform::RemoveFile(path_);
    }
}

} // namespace corvane::recording
