#include "recording/LiveMp3Writer.h"

#include "system/Files.h"
#include "system/WavFormat.h"

#include <utility>

namespace corvane::recording {

LiveMp3Writer::LiveMp3Writer(platform::FolderHandle folder, std::string name,
                             platform::FileStream file)
    : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)), sink_(file_.get())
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
    const conversion::ConversionFailure refused = conversion::Mp3Encoder::Check(
        platform::wav::kSamplesPerSecond, platform::wav::kChannels, bitrateKbps);
    if (refused != conversion::ConversionFailure::None) {
        return platform::MakeError(platform::ErrorCode::Unsupported, "invalid bitrate");
    }
    std::string movedAside;
    const platform::Result<int> created = folder.CreateReplacing(name, &movedAside);
    platform::Result<platform::FileStream> file =
        created ? platform::StreamOfDescriptor(created.value(), "wb")
                : platform::Result<platform::FileStream>(created.error());
    if (!file) {
        platform::Error failure = file.error();
        failure.code = platform::ErrorCode::WriteFailed;
        return failure;
    }
    std::unique_ptr<LiveMp3Writer> writer(new LiveMp3Writer(folder, name, std::move(file.value())));
    writer->movedAside_ = std::move(movedAside);
    auto encoder = conversion::Mp3Encoder::Open(
        platform::wav::kSamplesPerSecond, platform::wav::kChannels, bitrateKbps, writer->sink_);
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
        if (std::fflush(file_.get()) == 0) {
            (void)platform::SyncData(fileno(file_.get()));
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
    ok = platform::SyncFile(file_.get()) && ok;
    const bool closed = platform::CloseStream(std::move(file_)).ok();
    if (!ok || !closed) {
        (void)folder_.Remove(name_);
        return false;
    }
    return true;
}

void LiveMp3Writer::Discard()
{
    if (file_ != nullptr) {
        file_.reset();
        (void)folder_.Remove(name_);
    }
}

} // namespace corvane::recording
