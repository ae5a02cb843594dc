// The whole program over real sound while the machine is loaded: a busy loop on every core and
// a writer of large files on the same disk. A 30-second recording of a tone must hold the tone
// in every part of every second, so no capture block was lost or late enough to leave a gap.
#include "Mp3Decode.h"
#include "ProgramFixture.h"
#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/alsa/AlsaPlaybackDevice.h"

#include <QTest>
#include <algorithm>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

namespace corvane::app {

namespace {

constexpr int kSeconds = 30;
constexpr std::size_t kRate = 44100;
constexpr double kToneHz = 1000.0;

// The cores this process may run on (fewer than the machine's under taskset or a CPU quota).
unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Busy loops, one per usable core, and a writer of 128 MiB files synced to disk. Each shell is the
// direct child of the test, so it ends with the test however the test ends (its group is
// killed when the returned processes go, and a parent-death signal covers a crash); a dd left
// running by a killed writer ends after its one file.
std::vector<test::ChildProcess> StartLoad(const std::string& folder, const std::string& log)
{
    std::vector<test::ChildProcess> load;
    const unsigned cores = UsableCores();
    for (unsigned i = 0; i < cores; ++i) {
        test::ChildProcess hog;
        if (hog.Start({"sh", "-c", "while :; do :; done"}, log)) {
            load.push_back(std::move(hog));
        }
    }
    test::ChildProcess writer;
    if (writer.Start({"sh", "-c",
                      "while :; do dd if=/dev/zero of='" + folder +
                          "/load.bin' bs=1M count=128 conv=fsync 2>/dev/null; done"},
                     log)) {
        load.push_back(std::move(writer));
    }
    return load;
}

} // namespace

class ProgramLoadTest : public QObject {
    Q_OBJECT

private slots:
    void recordingUnderLoadHasNoGap();
};

void ProgramLoadTest::recordingUnderLoadHasNoGap()
{
    test::TestSoundServer server;
    QVERIFY2(server.IsRunning(), server.Error().c_str());
    test::ProgramFixture<platform::AlsaCaptureDevice> f(
        "", {{}, [] { return std::make_unique<platform::AlsaPlaybackDevice>(); }});
    const std::string tone = f.folder.File("tone.wav.src");
    QVERIFY(test::WriteToneWav(tone, kToneHz, kSeconds + 15, 0.5));
    test::ChildProcess player = server.StartPlaying(tone);
    QVERIFY(player.IsStarted());
    test::TempFolder scratch;
    std::vector<test::ChildProcess> load = StartLoad(scratch.Path(), server.LogPath());
    const std::size_t loadCount = load.size();
    QVERIFY(loadCount > UsableCores());

    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.Recording());
    QVERIFY(f.WaitForStatus(std::u16string(u"30"), (kSeconds + 20) * 1000));
    f.Click();
    load.clear(); // the check of the file needs no load
    QVERIFY2(f.boxes.shown().empty(), platform::Utf16ToUtf8(f.Warnings()).c_str());

    const test::DecodedMp3 decoded = test::DecodeMp3File(f.Storage() + "2016-02-03 09.05.07.mp3");
    QVERIFY2(decoded.ok, decoded.error.c_str());
    QVERIFY(decoded.samples.size() >= kSeconds * kRate);
    // Every tenth of a second is loud and every second is the tone; the first two frames hold
    // the encoder's start.
    constexpr std::size_t kTenth = kRate / 10;
    double quietest = 1e9;
    for (std::size_t at = 2 * 1152; at + kTenth <= kSeconds * kRate; at += kTenth) {
        const std::span<const std::int16_t> part(decoded.samples.data() + at, kTenth);
        const test::ToneMeasure measure = test::MeasureTone(part, kRate, kToneHz);
        QVERIFY2(measure.rms > 5000, ("quiet at sample " + std::to_string(at)).c_str());
        quietest = std::min(quietest, measure.rms);
    }
    qInfo("%zu load processes; %.2f s decoded; quietest tenth of a second: rms %.0f", loadCount,
          static_cast<double>(decoded.samples.size()) / kRate, quietest);
    for (int second = 0; second < kSeconds; ++second) {
        const std::span<const std::int16_t> part(decoded.samples.data() + second * kRate, kRate);
        QCOMPARE(test::MeasureTone(part, kRate, kToneHz).dominantHz, kToneHz);
    }
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::ProgramLoadTest)
#include "ProgramLoadTest.moc"
