#include "Mp3Fixture.h"

#include "WavFixture.h"
#include "conversion/WavToMp3.h"
#include "system/Files.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace corvane::test {

bool WriteRecordingMp3(const std::string& mp3Path, const std::vector<std::int16_t>& samples,
                       int kbps)
{
    const std::string wavPath = mp3Path + ".source.wav";
    WriteWavFile(wavPath, {}, samples);
    const conversion::ConversionResult result =
        conversion::ConvertWavToMp3(mp3Path, wavPath, kbps, {.diagnostics = nullptr});
    (void)platform::RemoveFile(wavPath);
    return result.code == conversion::kConversionDone;
}

bool WriteForeignMp3(const std::string& mp3Path, const std::vector<std::int16_t>& samples)
{
    const std::string wavPath = mp3Path + ".source.wav";
    WriteWavFile(wavPath, {}, samples);
    const std::string command = std::string(CORVANE_FFMPEG_PATH) + " -v error -y -i '" + wavPath +
                                "' -c:a libmp3lame -b:a 128k '" + mp3Path + "'";
    const int status = std::system(command.c_str());
    (void)platform::RemoveFile(wavPath);
    return status == 0;
}

std::vector<std::int16_t> ToneThenSilence(double toneSeconds, double totalSeconds, double amplitude)
{
    constexpr double kRate = 44100.0;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(totalSeconds * kRate), 0);
    const auto tone = static_cast<std::size_t>(toneSeconds * kRate);
    for (std::size_t i = 0; i < tone && i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(std::lround(
            amplitude * 32767.0 *
            std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate)));
    }
    return samples;
}

} // namespace corvane::test
