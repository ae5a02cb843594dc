#include "sound/Mp3Decoder.h"

#include "system/Files.h"

#include <mpg123.h>
#include <mutex>

namespace corvane::platform {
namespace {

void InitialiseLibrary()
{
    // Needed by older libmpg123 releases, harmless in newer ones; not thread-safe itself.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

Mp3Decoder::Mp3Decoder() = default;

Mp3Decoder::~Mp3Decoder()
{
    Close();
}

void Mp3Decoder::Close()
{
    if (handle_ != nullptr) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    (void)file_.Close();
    open_ = false;
    length_ = 0;
    format_ = {};
}

Error Mp3Decoder::Fail(ErrorCode code, std::string reason)
{
    Close();
    return MakeError(code, std::move(reason));
}

Result<> Mp3Decoder::Open(const std::string& path)
{
    Close();
    InitialiseLibrary();

    // Opened without waiting: a FIFO would otherwise wait for a writer, and a device could wait
    // for its hardware; whatever was opened is then judged by the descriptor itself, not by the
    // name, which could be swapped in between.
    const Result<int> opened = OpenReadDescriptor(path);
    if (!opened) {
        if (opened.code() == ErrorCode::NotFound)
            return Fail(ErrorCode::NotFound, "the file does not exist");
        return Fail(opened.code() == ErrorCode::AccessDenied ? ErrorCode::AccessDenied
                                                             : ErrorCode::ReadFailed,
                    "the file cannot be read (" + opened.message() + ")");
    }
    file_ = Descriptor(opened.value());
    const Result<FileFacts> info = InspectDescriptor(file_.get());
    if (!info)
        return Fail(ErrorCode::ReadFailed, "the file cannot be read (" + info.message() + ")");
    if (info.value().kind != FileFacts::Kind::Regular)
        return Fail(ErrorCode::NotRegularFile, "it is not a file");

    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (handle_ == nullptr)
        return Fail(ErrorCode::Unsupported, std::string("the MP3 decoder could not start (") +
                                                mpg123_plain_strerror(err) + ")");
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Only 16-bit output, at whatever rate and channel count the file has.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open_fd(handle_, file_.get()) != MPG123_OK)
        return Fail(ErrorCode::InvalidData,
                    std::string("it cannot be opened as MP3 (") + mpg123_strerror(handle_) + ")");
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0)
        return Fail(ErrorCode::InvalidData, "it holds no MP3 sound that can be decoded");
    // Freeze the format, so that a later frame cannot switch it under the player.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16);
    format_ = {rate, channels};

    if (mpg123_scan(handle_) != MPG123_OK)
        return Fail(ErrorCode::InvalidData,
                    std::string("it cannot be read through (") + mpg123_strerror(handle_) + ")");
    const off_t length = mpg123_length(handle_);
    length_ = length > 0 ? static_cast<std::int64_t>(length) : 0;
    if (mpg123_seek(handle_, 0, SEEK_SET) < 0)
        return Fail(ErrorCode::ReadFailed, std::string("it cannot be read from the start (") +
                                               mpg123_strerror(handle_) + ")");
    open_ = true;
    return {};
}

std::int64_t Mp3Decoder::PositionFrames() const
{
    if (!open_)
        return 0;
    const off_t position = mpg123_tell(handle_);
    return position > 0 ? static_cast<std::int64_t>(position) : 0;
}

Result<> Mp3Decoder::Seek(std::int64_t frame)
{
    if (!open_)
        return MakeError(ErrorCode::NotFound, "no file is open");
    if (frame < 0)
        frame = 0;
    if (frame > length_)
        frame = length_;
    if (mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0)
        return MakeError(ErrorCode::ReadFailed, std::string("it cannot be played from there (") +
                                                    mpg123_strerror(handle_) + ")");
    return {};
}

DecodedBlock Mp3Decoder::Read(std::span<std::int16_t> buffer)
{
    DecodedBlock block;
    if (!open_) {
        block.end = true;
        block.result = MakeError(ErrorCode::NotFound, "no file is open");
        return block;
    }
    const size_t frameSamples = static_cast<size_t>(format_.channels);
    const size_t wanted = buffer.size() / frameSamples * frameSamples;
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    size_t filled = 0; // bytes
    const size_t capacity = wanted * sizeof(std::int16_t);
    // Bounded: each round either fills, ends, or fails; a few rounds cover format notices.
    for (int round = 0; round < 64 && filled < capacity; ++round) {
        size_t done = 0;
        const int err = mpg123_read(handle_, bytes + filled, capacity - filled, &done);
        filled += done;
        if (err == MPG123_DONE) {
            block.end = true;
            break;
        }
        if (err == MPG123_NEW_FORMAT || err == MPG123_OK)
            continue;
        block.end = true;
        block.result = MakeError(ErrorCode::InvalidData,
                                 std::string("it is damaged and cannot be decoded further (") +
                                     mpg123_strerror(handle_) + ")");
        break;
    }
    block.samples = filled / sizeof(std::int16_t) / frameSamples * frameSamples;
    return block;
}

} // namespace corvane::platform
