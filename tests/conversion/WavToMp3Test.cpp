/*
 * Converts small WAV files made on the spot and checks the code returned, the failure named, the
 * diagnostics text and the MP3 file itself. Convert catches the diagnostics in a temporary stream;
 * ExpectWellFormed then walks the frames of the result, and some tests also decode it and measure
 * the tone. A result of 999 means a file was made, 123 that the conversion was refused or failed.
 * The tests of failure also check that no MP3 file appears, or that one already there keeps its
 * bytes, and several that no file stays open.
 */
#include "conversion/WavToMp3.h"

#include "Mp3Decode.h"
#include "Mp3FrameWalker.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "conversion/ShineApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <span>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::conversion {
namespace {

using test::Mp3Walk;
using test::TempFolder;
using test::WavHeaderFields;

// A bitrate's position is its index in an MPEG-1 Layer III frame header: 128 stands at 9. The 0 at
// the front is the header's "free" format, which the tests do not use as a bitrate to encode at.
constexpr int kBitrateTable[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

struct Outcome {
    std::int32_t result = 0;
    ConversionFailure failure = ConversionFailure::None;
    std::string diagnostics; // exactly what went to the diagnostics stream
};

// The output path comes first, the input second. The temporary stream has no name to clean up and
// is closed before returning, so that a caller comparing OpenFileCount before and after sees just
// what the conversion left open.
Outcome Convert(const std::string& mp3, const std::string& wav, std::int32_t kbps)
{
    std::FILE* capture = std::tmpfile();
    Outcome outcome;
    const ConversionResult result = ConvertWavToMp3(mp3, wav, kbps, {.diagnostics = capture});
    outcome.result = result.code;
    outcome.failure = result.failure;
    // The position stands behind the text just written, and C requires a repositioning between
    // writing a stream and reading it.
    std::rewind(capture);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) {
        outcome.diagnostics.append(buffer, n);
    }
    std::fclose(capture);
    return outcome;
}

// Counts the process's descriptors through /proc, so it needs Linux. The iterator's own descriptor
// may be among them, but it is there in both counts a test compares and cancels out.
int OpenFileCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Gives -1 for a bitrate that is not in the table. The bound 15 is the table's length and has to
// change with it.
int BitrateIndex(int kbps)
{
    for (int i = 0; i < 15; ++i) {
        if (kBitrateTable[i] == kbps) {
            return i;
        }
    }
    return -1;
}

// The codes are those of MPEG-1 headers. Whatever is neither 44,100 nor 48,000 counts as 32,000,
// so callers must pass one of these three rates.
int SampleRateCode(int rate)
{
    return rate == 44100 ? 0 : rate == 48000 ? 1 : 2;
}

// Walks the MP3 file and checks what every file the front end makes must satisfy: frames from
// the first byte to the last, every header as configured, padding keeping the running average
// at 144,000 x bitrate / sample rate.
Mp3Walk ExpectWellFormed(const std::string& mp3, int kbps, int rate)
{
    const Mp3Walk walk = test::WalkMp3File(mp3);
    EXPECT_TRUE(walk.addsUp) << mp3 << ": " << walk.problem;
    // The average frame length in bytes, seldom a whole number: 32 kbit/s at 44,100 Hz gives
    // 104.49, so frames have to alternate between 104 and 105 bytes.
    const double exact = 144000.0 * kbps / rate;
    std::size_t total = 0;
    for (std::size_t i = 0; i < walk.frames.size(); ++i) {
        const test::Mp3Frame& f = walk.frames[i];
        total += f.length;
        // The first mismatch in this chain names the problem. The last test compares the sum of
        // lengths so far with the exact sum: after two frames of 104.49 bytes that is 208.98, so
        // 208 and 209 pass and 210 does not.
        const char* problem =
            f.bitrateIndex != BitrateIndex(kbps)        ? "bitrate index"
            : f.sampleRateIndex != SampleRateCode(rate) ? "sampling_frequency"
            : !f.protectionBit                          ? "CRC"
            : f.privateBit                              ? "private bit"
            : f.mode != 3                               ? "mode"
            : f.modeExtension != 0                      ? "mode extension"
            : f.copyright                               ? "copyright"
            : !f.original                               ? "original"
            : f.emphasis != 0                           ? "emphasis"
            : std::fabs(static_cast<double>(total) - exact * static_cast<double>(i + 1)) >= 1.0
                ? "padding drifts from the average length"
                : nullptr;
        if (problem != nullptr) {
            ADD_FAILURE() << mp3 << " (" << kbps << " kbit/s, " << rate << " Hz), frame " << i
                          << ": " << problem;
            // The sum carries a wrong length on into the frames behind it, so going on would
            // report the same fault again and again.
            break;
        }
    }
    return walk;
}

// libshine fed directly, without the front end, for combinations the front end refuses.
std::vector<std::uint8_t> EncodeWithBareLibrary(int kbps, int rate, int frames)
{
    shine_config_t config{};
    config.wave.channels = PCM_MONO;
    config.wave.samplerate = rate;
    // Fills in the library's defaults, so it has to come before the mode and bitrate set below,
    // which it could otherwise overwrite.
    shine_set_config_mpeg_defaults(&config.mpeg);
    config.mpeg.mode = MONO;
    config.mpeg.bitr = kbps;
    shine_t encoder = shine_initialise(&config);
    std::vector<std::uint8_t> out;
    // One frame's worth of sound, 1,152 samples, which the loop hands over again for every frame.
    const std::vector<std::int16_t> tone = test::MakeTone(1000, rate, 1152);
    std::vector<std::int16_t> frame(tone);
    // The library takes one pointer per channel; both point to the same samples, though a mono
    // encoder needs just the first.
    std::int16_t* channels[2] = {frame.data(), frame.data()};
    for (int i = 0; i < frames; ++i) {
        int written = 0;
        const unsigned char* data = shine_encode_buffer(encoder, channels, &written);
        // The bytes belong to the encoder, which reuses its buffer, so they are copied before the
        // next call.
        out.insert(out.end(), data, data + written);
    }
    int written = 0;
    // Fetches what the encoder still holds back. It has to be copied before shine_close frees the
    // encoder and its buffer.
    const unsigned char* data = shine_flush(encoder, &written);
    out.insert(out.end(), data, data + written);
    shine_close(encoder);
    return out;
}

// FNV-1a over a file's bytes: a short fingerprint of an MP3 file to compare with one made
// earlier.
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes)
{
    // The standard 64-bit start value, which is also the fingerprint of an empty file. Changing
    // it, the multiplier or the order of XOR and multiplication would invalidate every fingerprint
    // recorded in SameBytesAsBefore.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t b : bytes) {
        hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
}

// GoogleTest builds a new fixture for every test, so tests do not see each other's files.
class WavToMp3Test : public ::testing::Test {
protected:
    // Writes to the same in.wav every time: a second call within a test replaces the first file,
    // and the path returned earlier then names the new sound.
    std::string Wav(const std::vector<std::int16_t>& samples, WavHeaderFields fields = {})
    {
        const std::string path = dir.File("in.wav");
        test::WriteWavFile(path, fields, samples);
        return path;
    }

    // Must stay above mp3, whose initialiser calls it; members are initialised in the order of
    // declaration.
    TempFolder dir;
    std::string mp3 = dir.File("out.mp3");
};

TEST_F(WavToMp3Test, OneFramePerFrameOfSamples)
{
    struct Case {
        std::size_t samples;
        std::size_t frames;
    };
    // A frame holds 1,152 samples and a begun frame is filled up: 44,100 / 1,152 is 38.3, hence 39
    // frames, and 1,153 samples need two. No samples give no frame.
    for (const Case c : {Case{44100, 39}, Case{1152, 1}, Case{3 * 1152, 3}, Case{1, 1},
                         Case{1151, 1}, Case{1153, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.samples);
        const Outcome out = Convert(mp3, Wav(test::MakeTone(440, 44100, c.samples)), 32);
        EXPECT_EQ(out.result, 999);
        EXPECT_EQ(out.diagnostics, "");
        const Mp3Walk walk = ExpectWellFormed(mp3, 32, 44100);
        EXPECT_EQ(walk.frames.size(), c.frames);
        for (const test::Mp3Frame& f : walk.frames) {
            const std::uint32_t h =
                (f.header[0] << 24u) | (f.header[1] << 16u) | (f.header[2] << 8u) | f.header[3];
            // The two values differ in the padding bit alone, 0x200. The rest says MPEG-1 Layer
            // III without CRC, bitrate index 1, 44,100 Hz, mono, original.
            EXPECT_TRUE(h == 0xFFFB10C4u || h == 0xFFFB12C4u) << std::hex << h;
            EXPECT_EQ(f.length, f.padding ? 105u : 104u);
        }
        // A WAV file without sound is a success and leaves an empty MP3 file, not a missing one.
        if (c.samples == 0) {
            EXPECT_TRUE(std::filesystem::exists(mp3));
            EXPECT_EQ(std::filesystem::file_size(mp3), 0u);
        }
    }
}

// The bytes of these files were taken from the conversion as it stood before the encoder was
// made a streaming object, and taken again when the library's gain of 9/8 was taken out; any
// change to them is a change of the program's output.
TEST_F(WavToMp3Test, SameBytesAsBefore)
{
    struct Case {
        int rate;
        int channels;
        int kbps;
        std::size_t samples; // 16-bit values, both channels counted
        bool oddByte;
        std::size_t size;
        std::uint64_t fingerprint;
    };
    // The sizes follow from the frame lengths: 7,000 samples at 48,000 Hz fill 7 frames, at 320
    // kbit/s of 960 bytes each, which makes 6,720. The third case ends in a left value with no
    // right one, the last in half a sample.
    const Case cases[] = {
        {44100, 1, 32, 44100, false, 4075, 0x942c8a0b1b52e14eu},
        {44100, 1, 128, 3 * 1152, false, 1254, 0x2ad36c9698706db8u},
        {44100, 2, 64, 2 * 5000 + 1, false, 1045, 0xd9893538a557d43eu},
        {32000, 1, 224, 10000, false, 9072, 0x8b4ea5226f21e7f2u},
        {48000, 1, 320, 7000, false, 6720, 0xacbb7c4685f51296u},
        {48000, 2, 192, 2 * 1152 * 4, false, 2304, 0xde74665c7db9d8efu},
        {44100, 1, 32, 1, false, 104, 0x90aeaaf0a0f59b3du},
        {44100, 1, 256, 2 * 1152, true, 1672, 0x74b77b753f470c5cu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.channels << " channels, "
                                          << c.kbps << " kbit/s, " << c.samples << " samples");
        const std::vector<std::int16_t> sound = test::MakeSpeechLike(c.rate, c.samples, 5);
        // The header is made apart from the samples so that a stray byte can follow them; the data
        // size it states does not count that byte.
        std::vector<std::uint8_t> bytes =
            test::WavHeaderBytes(WavHeaderFields{.channels = static_cast<std::uint16_t>(c.channels),
                                                 .sampleRate = static_cast<std::uint32_t>(c.rate)},
                                 sound.size() * 2);
        // WAV samples are stored low byte first. The masks keep the two's complement bytes of
        // negative values: -2 becomes FE FF.
        for (const std::int16_t s : sound) {
            bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        }
        if (c.oddByte) {
            bytes.push_back(0x55);
        }
        test::WriteBytes(dir.File("in.wav"), bytes);
        ASSERT_EQ(Convert(mp3, dir.File("in.wav"), c.kbps).result, 999);
        const std::vector<std::uint8_t> out = test::ReadBytes(mp3);
        EXPECT_EQ(out.size(), c.size);
        EXPECT_EQ(Fingerprint(out), c.fingerprint) << std::hex << Fingerprint(out);
    }
}

TEST_F(WavToMp3Test, EveryBitrateAtEverySampleRate)
{
    for (const int rate : {44100, 48000, 32000}) {
        // Ten full frames and 300 samples more, so that 11 frames are expected at every rate.
        const std::string wav =
            Wav(test::MakeTone(1000, rate, 10 * 1152 + 300),
                WavHeaderFields{.sampleRate = static_cast<std::uint32_t>(rate)});
        for (const int kbps : kBitrateTable) {
            if (kbps == 0) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << kbps << " kbit/s at " << rate << " Hz");
            // Without this, a file from the previous bitrate would make a refusal look as if it
            // had created one.
            std::filesystem::remove(mp3);
            // These are the three combinations with the longest frames: 1,044.9 bytes for 320
            // kbit/s at 44,100 Hz, 1,152 and 1,440 at 32,000 Hz. The longest accepted frame has
            // 1,008 bytes, for 224 kbit/s at 32,000 Hz.
            const bool refused =
                (rate == 44100 && kbps == 320) || (rate == 32000 && (kbps == 256 || kbps == 320));
            const Outcome out = Convert(mp3, wav, kbps);
            if (refused) {
                EXPECT_EQ(out.result, 123);
                EXPECT_EQ(out.failure, ConversionFailure::BadBitrate);
                EXPECT_EQ(out.diagnostics, "[ERROR] invalid bitrate\n");
                EXPECT_FALSE(std::filesystem::exists(mp3));
                EXPECT_FALSE(test::WalkMp3Frames(EncodeWithBareLibrary(kbps, rate, 6)).addsUp)
                    << "the library now encodes this combination: let the front end accept it";
                continue;
            }
            EXPECT_EQ(out.result, 999);
            EXPECT_EQ(out.diagnostics, "");
            const Mp3Walk walk = ExpectWellFormed(mp3, kbps, rate);
            EXPECT_EQ(walk.frames.size(), 11u);
            const test::DecodedMp3 decoded = test::DecodeMp3File(mp3);
            EXPECT_TRUE(decoded.ok) << decoded.error;
            EXPECT_EQ(decoded.sampleRate, rate);
            EXPECT_EQ(decoded.channels, 1);
            // Decoding gives whole frames, 12,672 samples here, more than the 11,820 that went in;
            // the length of the sound is not kept exactly.
            EXPECT_EQ(decoded.samples.size(), walk.frames.size() * 1152);
        }
    }
}

TEST_F(WavToMp3Test, ToneComesBackAtItsFrequency)
{
    for (const int kbps : {32, 128}) {
        SCOPED_TRACE(kbps);
        const std::vector<std::int16_t> tone = test::MakeTone(1000, 44100, 2 * 44100);
        ASSERT_EQ(Convert(mp3, Wav(tone), kbps).result, 999);
        const Mp3Walk walk = ExpectWellFormed(mp3, kbps, 44100);
        const test::DecodedMp3 decoded = test::DecodeMp3File(mp3);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.samples.size(), walk.frames.size() * 1152);
        // Rounds up in whole numbers: 88,200 samples are 76.6 frames, and (88,200 + 1,151) / 1,152
        // gives 77.
        EXPECT_EQ(walk.frames.size(), (tone.size() + 1151) / 1152);
        const test::ToneMeasure measure = test::MeasureTone(decoded.samples, 44100, 1000);
        EXPECT_EQ(measure.dominantHz, 1000.0);
        // Half the RMS of a sine of amplitude 16,000, about 5,657. This catches a faint or missing
        // tone; ToneComesBackAtItsLevel holds the level to closer limits.
        EXPECT_GT(measure.rms, 0.5 * 16000 / std::sqrt(2.0));
    }
}

// The sound comes back at its own level, and a loud tone whole: the library alone makes frames
// that decode 9/8 as loud, so that a tone at -3 dBFS came back with spikes past full scale.
TEST_F(WavToMp3Test, ToneComesBackAtItsLevel)
{
    for (const int kbps : {32, 128}) {
        for (const double amplitude : {8000.0, 16000.0, 23000.0}) {
            SCOPED_TRACE(::testing::Message() << amplitude << " at " << kbps << " kbit/s");
            const std::vector<std::int16_t> tone = test::MakeTone(440, 44100, 3 * 44100, amplitude);
            ASSERT_EQ(Convert(mp3, Wav(tone), kbps).result, 999);
            const test::DecodedMp3 decoded = test::DecodeMp3File(mp3);
            ASSERT_TRUE(decoded.ok) << decoded.error;
            // The steady middle second, past the encoder's delay and the tone's end.
            const std::span<const std::int16_t> middle(decoded.samples.data() + 44100, 44100);
            const test::ToneMeasure measure = test::MeasureTone(middle, 44100, 440);
            // The RMS of a sine is its amplitude divided by the square root of 2. A gain of 9/8
            // would give 1.125 here, far outside the 3 percent allowed.
            EXPECT_NEAR(measure.rms / (amplitude / std::sqrt(2.0)), 1.0, 0.03);
            const auto [low, high] = std::minmax_element(middle.begin(), middle.end());
            // Looks at single samples, since spikes can hide in an RMS that is right. For 23,000
            // the limit is 25,300, which a gain of 9/8 would pass with 25,875.
            EXPECT_LT(std::max(-static_cast<int>(*low), static_cast<int>(*high)), amplitude * 1.1);
        }
    }
}

TEST_F(WavToMp3Test, TwoChannelsAreMixedDown)
{
    // A tone on the left, silence on the right: read as one channel of twice the length it
    // would give twice the frames and half the frequency.
    const std::vector<std::int16_t> left = test::MakeTone(1000, 44100, 44100, 20000);
    std::vector<std::int16_t> interleaved;
    for (const std::int16_t s : left) {
        interleaved.push_back(s);
        interleaved.push_back(0);
    }
    ASSERT_EQ(Convert(mp3, Wav(interleaved, WavHeaderFields{.channels = 2}), 32).result, 999);
    const Mp3Walk walk = ExpectWellFormed(mp3, 32, 44100);
    // 44,100 pairs make 39 frames; 88,200 values taken as one channel would make 77.
    EXPECT_EQ(walk.frames.size(), 39u);
    const test::DecodedMp3 decoded = test::DecodeMp3File(mp3);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const test::ToneMeasure measure = test::MeasureTone(decoded.samples, 44100, 1000);
    EXPECT_EQ(measure.dominantHz, 1000.0);
    // The mean of 20,000 and silence is 10,000, an RMS of about 7,071. Taking the left channel
    // alone would give about 14,142 and adding the channels the same, both beyond the tolerance.
    EXPECT_NEAR(measure.rms, 10000 / std::sqrt(2.0), 2000);
}

TEST_F(WavToMp3Test, DamagedHeaders)
{
    // 5,000 samples are 4.3 frames, so every case that makes a file expects 5.
    const std::vector<std::int16_t> sound = test::MakeTone(440, 44100, 5000);
    struct Case {
        const char* name;
        std::function<void(WavHeaderFields&)> damage;
        std::string diagnostics;
        std::int32_t result;
        std::size_t frames; // when a file is made
        ConversionFailure failure;
    };
    // Wrong tags, a wrong format and a wrong sample size are reported, yet the conversion goes on
    // and reads the data as 16-bit samples. A bad channel count or sample rate refuses the file.
    // The data size in the header has no influence: both 100 and 0x7FFFFFFF still give all 5
    // frames.
    const Case cases[] = {
        {"wrong magic", [](WavHeaderFields& f) { f.riff = "RIFX"; }, "[ERROR] Not a MS-RIFF file\n",
         999, 5, ConversionFailure::None},
        {"not WAVE", [](WavHeaderFields& f) { f.wave = "AVI "; }, "[ERROR] Not a WAVE audio\n", 999,
         5, ConversionFailure::None},
        {"wrong format tag", [](WavHeaderFields& f) { f.formatTag = 3; },
         "[ERROR] Unknown WAVE format\n", 999, 5, ConversionFailure::None},
        {"8 bit", [](WavHeaderFields& f) { f.bitsPerSample = 8; }, "[ERROR] Not 16 bit\n", 999, 5,
         ConversionFailure::None},
        {"every tag wrong",
         [](WavHeaderFields& f) {
             // The tags are compared with upper and lower case kept apart, and every mismatch adds
             // its own line. The sound is still taken from its usual place, even behind a "LIST"
             // tag.
             f.riff = "riff";
             f.wave = "wave";
             f.fmt = "FMT ";
             f.data = "LIST";
         },
         "[ERROR] Not a MS-RIFF file\n[ERROR] Not a WAVE audio\n[ERROR] Can't find format chunk\n"
         "[ERROR] Can't find data chunk\n",
         999, 5, ConversionFailure::None},
        {"3 channels", [](WavHeaderFields& f) { f.channels = 3; }, "[ERROR] More than 2 channels\n",
         123, 0, ConversionFailure::BadChannels},
        {"0 channels", [](WavHeaderFields& f) { f.channels = 0; }, "[ERROR] No audio channels\n",
         123, 0, ConversionFailure::BadChannels},
        {"22,050 Hz", [](WavHeaderFields& f) { f.sampleRate = 22050; },
         "[ERROR] invalid samplerate\n", 123, 0, ConversionFailure::BadSampleRate},
        {"3 channels, 8 bit, 0 Hz",
         [](WavHeaderFields& f) {
             // All three faults are reported in this order, but the failure returned is the first
             // one that refuses the file. The sample size does not refuse it, so the channels
             // decide.
             f.channels = 3;
             f.bitsPerSample = 8;
             f.sampleRate = 0;
         },
         "[ERROR] More than 2 channels\n[ERROR] Not 16 bit\n[ERROR] invalid samplerate\n", 123, 0,
         ConversionFailure::BadChannels},
        {"data size larger than the file", [](WavHeaderFields& f) { f.dataSize = 0x7FFFFFFF; }, "",
         999, 5, ConversionFailure::None},
        {"data size smaller", [](WavHeaderFields& f) { f.dataSize = 100; }, "", 999, 5,
         ConversionFailure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left an MP3 file, which would upset the check that a refusal
        // creates none.
        std::filesystem::remove(mp3);
        WavHeaderFields fields;
        c.damage(fields);
        const int filesBefore = OpenFileCount();
        const Outcome out = Convert(mp3, Wav(sound, fields), 32);
        EXPECT_EQ(OpenFileCount(), filesBefore);
        EXPECT_EQ(out.diagnostics, c.diagnostics);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.failure, c.failure);
        if (c.result == 999) {
            EXPECT_EQ(ExpectWellFormed(mp3, 32, 44100).frames.size(), c.frames);
        } else {
            EXPECT_FALSE(std::filesystem::exists(mp3));
        }
    }
}

TEST_F(WavToMp3Test, FilesThatCannotBeRead)
{
    const std::string wav = dir.File("in.wav");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes; // empty: no file at all
        std::string diagnostics;
        ConversionFailure failure;
    };
    // A plain WAV header has 44 bytes, so 43 is the longest file that cannot hold one.
    const Case cases[] = {
        {"missing", {}, "[ERROR] Unable to open file\n", ConversionFailure::OpenFailed},
        {"too short", std::vector<std::uint8_t>(43, 'R'), "[ERROR] Invalid Header\n",
         ConversionFailure::BadHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the case before; for the case with no bytes nothing is written
        // afterwards, so the input is really missing.
        std::filesystem::remove(wav);
        if (!c.bytes.empty()) {
            test::WriteBytes(wav, c.bytes);
        }
        const int filesBefore = OpenFileCount();
        const Outcome out = Convert(mp3, wav, 32);
        EXPECT_EQ(OpenFileCount(), filesBefore);
        EXPECT_EQ(out.result, 123);
        EXPECT_EQ(out.failure, c.failure);
        EXPECT_EQ(out.diagnostics, c.diagnostics);
        EXPECT_FALSE(std::filesystem::exists(mp3));
    }
}

TEST_F(WavToMp3Test, OddLastByteIsIgnored)
{
    const std::vector<std::int16_t> sound = test::MakeTone(440, 44100, 1152);
    std::vector<std::uint8_t> bytes = test::WavHeaderBytes({}, sound.size() * 2);
    for (const std::int16_t s : sound) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    // Half a sample behind exactly one full frame. Were it taken for a sample, there would be
    // 1,153 of them and a second frame.
    bytes.push_back(0x7F);
    test::WriteBytes(dir.File("odd.wav"), bytes);
    ASSERT_EQ(Convert(mp3, dir.File("odd.wav"), 32).result, 999);
    EXPECT_EQ(ExpectWellFormed(mp3, 32, 44100).frames.size(), 1u);
}

TEST_F(WavToMp3Test, BitratesOutsideTheTableCreateNothing)
{
    const std::string wav = Wav(test::MakeTone(440, 44100, 3000));
    // A file already at the target shows that the bitrate is checked before the output is opened,
    // as opening it for writing would empty it.
    test::WriteBytes(mp3, {'o', 'l', 'd'});
    // 33 and 100 lie within the range of the table but are not in it: a bitrate has to match an
    // entry and is not rounded to a near one.
    for (const int kbps : {0, -32, 100, 33, 321, 1000, 2147483647}) {
        SCOPED_TRACE(kbps);
        const Outcome out = Convert(mp3, wav, kbps);
        EXPECT_EQ(out.result, 123);
        EXPECT_EQ(out.failure, ConversionFailure::BadBitrate);
        EXPECT_EQ(out.diagnostics, "[ERROR] invalid bitrate\n");
        EXPECT_EQ(test::ReadBytes(mp3), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
    // Both faults are reported in one run, and the failure is the first of them, the sample rate.
    // This call also replaces the in.wav used by the loop above.
    const Outcome both = Convert(mp3, Wav({1, 2, 3}, WavHeaderFields{.sampleRate = 8000}), 100);
    EXPECT_EQ(both.diagnostics, "[ERROR] invalid samplerate\n[ERROR] invalid bitrate\n");
    EXPECT_EQ(both.result, 123);
    EXPECT_EQ(both.failure, ConversionFailure::BadSampleRate);
}

TEST_F(WavToMp3Test, ReplacesAnExistingFile)
{
    // Far longer than the roughly 209 bytes of two frames, so old bytes left behind the new ones
    // would break the walk, which must end at the last byte of the file.
    test::WriteBytes(mp3, std::vector<std::uint8_t>(100000, 0xFF));
    ASSERT_EQ(Convert(mp3, Wav(test::MakeTone(440, 44100, 2304)), 32).result, 999);
    EXPECT_EQ(ExpectWellFormed(mp3, 32, 44100).frames.size(), 2u);
}

TEST_F(WavToMp3Test, MissingFolderCannotBeCreated)
{
    const std::string target = dir.File("no such folder/out.mp3");
    const int filesBefore = OpenFileCount();
    const Outcome out = Convert(target, Wav(test::MakeTone(440, 44100, 100)), 32);
    EXPECT_EQ(OpenFileCount(), filesBefore);
    EXPECT_EQ(out.result, 123);
    EXPECT_EQ(out.failure, ConversionFailure::CreateFailed);
    EXPECT_EQ(out.diagnostics, "Could not create \"" + target + "\".\n");
}

TEST_F(WavToMp3Test, RefusesToWriteOverItsOwnInput)
{
    const std::string wav = Wav(test::MakeTone(440, 44100, 2000));
    const std::vector<std::uint8_t> before = test::ReadBytes(wav);
    // The same file under another spelling: comparing the two paths as strings would not notice
    // it, and opening the output would empty the input before it was read.
    const Outcome out = Convert(dir.Path() + "/./in.wav", wav, 32);
    EXPECT_EQ(out.result, 123);
    EXPECT_EQ(out.failure, ConversionFailure::SameFile);
    EXPECT_EQ(out.diagnostics, "[ERROR] The MP3 file would replace the WAV file\n");
    EXPECT_EQ(test::ReadBytes(wav), before);
}

TEST_F(WavToMp3Test, LongUnicodePaths)
{
    std::string folder = dir.Path();
    // In UTF-8 each folder name takes 78 bytes, 60 and 18 for the Cyrillic and Japanese letters,
    // below the usual limit of 255 for one name. Four of them with their slashes add 316 bytes to
    // the path.
    for (int i = 0; i < 4; ++i) {
        folder += "/" + std::string(60, 'x') + "Запись録音";
    }
    std::filesystem::create_directories(folder);
    const std::string wav = folder + "/wav.wav";
    test::WriteWavFile(wav, {}, test::MakeTone(440, 44100, 3000));
    // The double slash is what MakeRecordingName gives for a folder that ends in a slash. The
    // system treats it as one, so the file is found below under the single slash.
    const std::string target = folder + "//2016-02-03 09.05.07.mp3";
    ASSERT_GT(target.size(), 300u);
    ASSERT_EQ(Convert(target, wav, 32).result, 999);
    EXPECT_EQ(ExpectWellFormed(folder + "/2016-02-03 09.05.07.mp3", 32, 44100).frames.size(), 3u);
}

TEST_F(WavToMp3Test, ConversionsDoNotShareState)
{
    const std::string a = dir.File("a.wav");
    const std::string b = dir.File("b.wav");
    test::WriteWavFile(a, {}, test::MakeTone(1000, 44100, 5000));
    // Another pitch, length and loudness than the first sound, so that anything left over from it
    // would change the second conversion of a.wav.
    test::WriteWavFile(b, {}, test::MakeTone(300, 44100, 7000, 30000));
    ASSERT_EQ(Convert(dir.File("a1.mp3"), a, 64).result, 999);
    ASSERT_EQ(Convert(dir.File("b.mp3"), b, 64).result, 999);
    ASSERT_EQ(Convert(dir.File("a2.mp3"), a, 64).result, 999);
    EXPECT_EQ(test::ReadBytes(dir.File("a1.mp3")), test::ReadBytes(dir.File("a2.mp3")));
}

TEST_F(WavToMp3Test, FullDiskLeavesNoMp3File)
{
    // Ten seconds at 32 kbit/s make about 40,000 bytes, twice what the child below may write, so
    // the limit is met in the middle of the file.
    const std::string wav = Wav(test::MakeTone(440, 44100, 10 * 44100));
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    // Empties the output buffers before the fork; text still in them would be copied to the child
    // and could come out twice.
    std::fflush(nullptr);
    // The size limit holds for a whole process, and lowering the hard limit cannot be undone
    // without privileges, so the conversion runs in a child. The capture stream's file is shared
    // with it, which lets the parent read the child's message.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Writes past 20,000 bytes fail with EFBIG instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::int32_t result = EncodeWavToMp3(mp3, wav, 32, capture);
        // Needed because _exit does not flush streams, and the message would be lost.
        std::fflush(capture);
        // Leaves without running destructors or exit handlers, so that the child does not tear
        // down the fixture and the test run that belong to the parent.
        _exit(result == 123 ? 0 : result == 999 ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: another result";
    // Parent and child share one file position, which the child's writing has moved to the end.
    std::rewind(capture);
    char line[256] = {};
    const std::size_t n = std::fread(line, 1, sizeof line - 1, capture);
    std::fclose(capture);
    EXPECT_EQ(std::string(line, n), "[ERROR] Unable to write the MP3 file\n");
    // The frames written before the limit was reached must be gone too: a failed conversion leaves
    // no partial recording behind.
    EXPECT_FALSE(std::filesystem::exists(mp3));
}

} // namespace
} // namespace corvane::conversion
