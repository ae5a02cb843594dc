#include "ToneMp3.h"

#include "sound/Mp3Decoder.h"

extern "C" {
#include <shine/layer3.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace corvane::test {

bool WriteMp3(const std::string& path, const std::vector<std::int16_t>& samples, long rate,
              const std::vector<std::int16_t>& right)
{
    const bool stereo = !right.empty();
    shine_config_t config{};
    shine_set_config_mpeg_defaults(&config.mpeg);
    config.wave.channels = stereo ? PCM_STEREO : PCM_MONO;
    config.wave.samplerate = static_cast<int>(rate);
    config.mpeg.mode = stereo ? STEREO : MONO;
    config.mpeg.bitr = 128;
    shine_t shine = shine_initialise(&config);
    if (shine == nullptr)
        return false;
    std::ofstream out(path, std::ios::binary);
    const auto perPass = static_cast<std::size_t>(shine_samples_per_pass(shine));
    std::vector<std::int16_t> left(perPass);
    std::vector<std::int16_t> second(perPass);
    for (std::size_t at = 0; at < samples.size(); at += perPass) {
        const std::size_t n = std::min(perPass, samples.size() - at);
        std::fill(left.begin(), left.end(), std::int16_t{0});
        std::fill(second.begin(), second.end(), std::int16_t{0});
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, left.begin());
        if (stereo)
            std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(at),
                        std::min(n, right.size() - std::min(at, right.size())), second.begin());
        std::int16_t* channels[2] = {left.data(), second.data()};
        int written = 0;
        const unsigned char* data = shine_encode_buffer(shine, channels, &written);
        out.write(reinterpret_cast<const char*>(data), written);
    }
    int written = 0;
    const unsigned char* data = shine_flush(shine, &written);
    out.write(reinterpret_cast<const char*>(data), written);
    shine_close(shine);
    return static_cast<bool>(out);
}

bool SameSound(std::span<const std::int16_t> a, std::span<const std::int16_t> b, int tolerance)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

std::vector<std::int16_t> DecodeAll(const std::string& path)
{
    platform::Mp3Decoder decoder;
    std::vector<std::int16_t> all;
    if (!decoder.Open(path).ok())
        return all;
    std::vector<std::int16_t> buffer(4096);
    for (int guard = 0; guard < 1000000; ++guard) {
        const platform::DecodedBlock block = decoder.Read(buffer);
        all.insert(all.end(), buffer.begin(),
                   buffer.begin() + static_cast<std::ptrdiff_t>(block.samples));
        if (block.end)
            break;
    }
    return all;
}

} // namespace corvane::test
