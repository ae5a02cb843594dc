#include "Mp3Decode.h"

#include <memory>
#include <mpg123.h>

namespace corvane::test {

namespace {

struct HandleCloser {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

} // namespace

DecodedMp3 DecodeMp3File(const std::string& path)
{
    DecodedMp3 result;
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> handle(mpg123_new(nullptr, &error));
    if (!handle) {
        result.error = mpg123_plain_strerror(error);
        return result;
    }
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_RESYNC, 0.0);
    mpg123_format_none(handle.get());
    for (const long rate : {32000L, 44100L, 48000L}) {
        mpg123_format(handle.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK) {
        result.error = mpg123_strerror(handle.get());
        return result;
    }
    unsigned char buffer[16384];
    for (int guard = 0; guard < 10'000'000; ++guard) {
        std::size_t done = 0;
        const int status = mpg123_read(handle.get(), buffer, sizeof buffer, &done);
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        result.samples.insert(result.samples.end(), samples, samples + done / 2);
        if (status == MPG123_NEW_FORMAT) {
            int encoding = 0;
            mpg123_getformat(handle.get(), &result.sampleRate, &result.channels, &encoding);
        } else if (status == MPG123_DONE) {
            result.ok = true;
            break;
        } else if (status != MPG123_OK) {
            result.error = mpg123_strerror(handle.get());
            break;
        }
    }
    return result;
}

} // namespace corvane::test
