#include "recording/LiveMp3Writer.h"

#include "system/Files.h"

#include <cerrno>
#include <utility>

namespace corvane::recording {

LiveMp3Writer::LiveMp3Writer(platform::FolderHandle folder, std::string name, std::FILE* file)
    : folder_(std::move(folder)), name_(std::move(name)), file_(file), sink_(file)
{
}

platform::Result<std::unique_ptr<LiveMp3Writer>> LiveMp3Writer::Open(const std::string& path,
                                                                     int bitrateKbps)
{
    const auto [folderText, name] = platform::SplitFolderAndName(path);
    const auto folder = platform::FolderHandle::Open(folderText);
    return Open(folder ? folder.value() : platform::FolderHandle(), name, bitrateKbps);
}

platform::Result<std::unique_ptr<LiveMp3Writer>>
LiveMp3Writer::Open(const platform::FolderHandle& folder, const std::string& name, int bitrateKbps)
{
    const conversion::ConversionFailure refused =
        conversion::Mp3Encoder::Check(44100, 1, bitrateKbps);
    if (refused != conversion::ConversionFailure::None) {
        return platform::MakeError(platform::ErrorCode::Unsupported, "invalid bitrate");
    }
    std::string movedAside;
    const platform::Result<int> created = folder.CreateReplacing(name, &movedAside);
    std::FILE* file = created ? platform::StreamOfDescriptor(created.value(), "wb") : nullptr;
    if (file == nullptr) {
        const int error = created ? errno : created.error().systemError;
        platform::Error failure =
            platform::ErrnoError(error != 0 ? error : ENOENT, platform::ErrorCode::WriteFailed);
        failure.code = platform::ErrorCode::WriteFailed;
        return failure;
    }
    std::unique_ptr<LiveMp3Writer> writer(new LiveMp3Writer(folder, name, file));
    writer->movedAside_ = std::move(movedAside);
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
        (void)folder_.Remove(name_);
        return false;
    }
    return true;
}

void LiveMp3Writer::Discard()
{
    if (file_ != nullptr) {
        std::fclose(std::exchange(file_, nullptr));
        (void)folder_.Remove(name_);
    }
}

} // namespace corvane::recording
