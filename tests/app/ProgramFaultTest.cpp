// The whole program against disks and folders that fail under it: a file size limit standing
// in for a full disk, a folder that refuses new files, a file system that is really full, and a
// storage folder removed while the program runs. Each case checks what is left on disk and what
// the user is told.
#include "FileSizeLimit.h"
#include "ProgramFixture.h"
#include "WavFixture.h"
#include "system/Text.h"

#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace corvane::app {
namespace {

constexpr std::uintmax_t kSecond = 88200;
constexpr std::uintmax_t kHeader = 44;
const std::string kName = "2016-02-03 09.05.07";

using test::Blocks;
using test::CheckMp3;
using test::FilesIn;

// Makes a folder immutable (no file can be created, renamed or removed in it; root included),
// and mutable again when it goes.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const std::string& folder)
    {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) {
            error_ = std::strerror(errno);
            return;
        }
        flags |= FS_IMMUTABLE_FL;
        if (::ioctl(fd_, FS_IOC_SETFLAGS, &flags) != 0) {
            error_ = std::strerror(errno);
            return;
        }
        set_ = true;
    }
    ~ImmutableFolder()
    {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool Ok() const { return set_; }
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    bool set_ = false;
    std::string error_;
};

// A small tmpfs mounted over a folder, unmounted when it goes.
class TinyFileSystem {
public:
    TinyFileSystem(const std::string& folder, std::size_t bytes) : folder_(folder)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) {
            error_ = std::strerror(errno);
        }
    }
    ~TinyFileSystem()
    {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;
    bool Ok() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// A program whose recordings go into the folder "rec/" inside its settings folder, so that the
// storage folder can fail alone.
struct Fixture : test::ScriptedProgram {
    explicit Fixture(test::ScriptedCaptureDevice::Script script = Blocks(3))
        : ProgramFixture("rec/", test::MemoryPlayer(), std::move(script))
    {
    }
};

// The storage folder as the messages name it (without its trailing separator), and the words
// that say a file in it keeps the sound.
std::string StorageFolder(const Fixture& f)
{
    return f.Storage().substr(0, f.Storage().size() - 1);
}
std::string KeptIn(const Fixture& f, const std::string& name)
{
    return "kept in the WAV file \"" + name + "\" in the folder \"" + StorageFolder(f) + "\"";
}

// A WAV file of whole seconds whose header says exactly what follows it.
void CheckWav(const std::string& path, std::uintmax_t seconds)
{
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    QVERIFY2(bytes.size() >= kHeader, path.c_str());
    QCOMPARE(bytes.size(), kHeader + seconds * kSecond);
    QCOMPARE(test::U32At(bytes, 40), std::uint32_t(seconds * kSecond)); // data size
    QCOMPARE(test::U32At(bytes, 4), std::uint32_t(seconds * kSecond + 36));
}

} // namespace

class ProgramFaultTest : public QObject {
    Q_OBJECT

private slots:
    void diskFullWhileRecording();
    void diskFullDuringConversion();
    void folderFailingDuringConversion_data();
    void folderFailingDuringConversion();
    void storageFolderRemovedWhileRecording();
    void storageFolderRemovedWhileIdle();
    void storageFolderRenamedWhileRecording_data();
    void storageFolderRenamedWhileRecording();
};

void ProgramFaultTest::diskFullWhileRecording()
{
    Fixture f(Blocks(5));
    QVERIFY(f.Start());
    {
        // Room for two seconds and part of a third; the MP3 of two seconds (about 32 KB) and
        // the settings file fit well below it.
        test::FileSizeLimit limit(kHeader + 2 * kSecond + 40000);
        QVERIFY(limit.Ok());
        f.Click();
        QVERIFY(f.Recording());
        QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
        // The failed third second was cut away again, and nothing came after it (the writer
        // works on a thread of its own, so it may take a moment).
        QTRY_COMPARE(fs::file_size(f.Storage() + "wav.wav"), kHeader + 2 * kSecond);
        // Sound that cannot be written is lost while the user speaks on, so the window stops
        // the recording by itself within a second or so, and says why.
        QVERIFY(QTest::qWaitFor([&] { return !f.Recording(); }, 5000));
    }
    QVERIFY(!f.Recording());
    QCOMPARE(f.program->Recorder().SecondsRecorded(), 2);
    const auto header = f.program->Recorder().WavHeaderImage();
    QCOMPARE(test::U32At(std::vector<std::uint8_t>(header.begin(), header.end()), 40),
             std::uint32_t(2 * kSecond));
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    // One sentence, with the system's reason in it (not a second sentence about the file).
    QVERIFY2(f.Warned("Writing the recording failed (" + std::string(std::strerror(EFBIG)) +
                      "); the sound written until then is kept."),
             qPrintable(QString::fromStdU16String(f.Warnings())));
    QCOMPARE(FilesIn(f.Storage()), std::vector<std::string>{kName + ".mp3"});
    CheckMp3(f.Storage() + kName + ".mp3", 2);
}

void ProgramFaultTest::diskFullDuringConversion()
{
    Fixture f;
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    QTRY_COMPARE(fs::file_size(f.Storage() + "wav.wav"), kHeader + 3 * kSecond);
    {
        // The WAV file is complete; the MP3 file cannot grow past its first frames.
        test::FileSizeLimit limit(4096);
        QVERIFY(limit.Ok());
        f.Click();
    }
    QVERIFY(!f.Recording());
    QCOMPARE(FilesIn(f.Storage()), std::vector<std::string>{kName + ".wav"});
    CheckWav(f.Storage() + kName + ".wav", 3);
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.Warned("writing the MP3 file failed"));
    QVERIFY(f.Warned(KeptIn(f, kName + ".wav")));
}

void ProgramFaultTest::folderFailingDuringConversion_data()
{
    QTest::addColumn<bool>("immutable");
    QTest::newRow("folder refuses new files") << true;
    QTest::newRow("file system full") << false;
}

void ProgramFaultTest::folderFailingDuringConversion()
{
    QFETCH(bool, immutable);
    Fixture f;
    // Three seconds fill 65 pages of a tmpfs; one page more leaves no room for the MP3 file.
    std::unique_ptr<TinyFileSystem> tiny;
    if (!immutable) {
        tiny = std::make_unique<TinyFileSystem>(f.Storage(), 66 * 4096);
        if (!tiny->Ok()) {
            QSKIP(qPrintable("a tmpfs cannot be mounted here: " +
                             QString::fromStdString(tiny->Error())));
        }
    }
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    std::unique_ptr<ImmutableFolder> locked;
    if (immutable) {
        locked = std::make_unique<ImmutableFolder>(f.Storage());
        if (!locked->Ok()) {
            f.Click();
            QSKIP(qPrintable("the file system cannot make a folder immutable: " +
                             QString::fromStdString(locked->Error())));
        }
    }
    f.Click();
    QVERIFY(!f.Recording());
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.Warned("could not be converted"));
    // No MP3 file; the sound stays in the WAV file, under the recording's name where the folder
    // allows a rename, and the user is told which file holds it.
    const std::string kept = immutable ? "wav.wav" : kName + ".wav";
    // The folder that refuses changes keeps the live encoder's temporary MP3 file too (it can be
    // neither named nor removed; the list never shows it).
    const std::vector<std::string> left =
        immutable ? std::vector<std::string>{"wav.mp3.part", kept} : std::vector<std::string>{kept};
    QCOMPARE(FilesIn(f.Storage()), left);
    CheckWav(f.Storage() + kept, 3);
    QVERIFY(f.Warned(KeptIn(f, kept)));

    if (immutable) {
        // A new recording must not empty the file that holds the last one. (The scripted
        // sound is the same each time, so the kept file gets a mark of its own.)
        std::vector<std::uint8_t> marked = test::ReadBytes(f.Storage() + kept);
        std::fill_n(marked.begin() + kHeader, 4, std::uint8_t{0x7f});
        test::WriteBytes(f.Storage() + kept, marked);
        f.Click();
        if (f.Recording()) {
            QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
            f.Click();
        }
        QVERIFY(test::ReadBytes(f.Storage() + kept) == marked);
        QVERIFY(f.Warned("holds the sound of an earlier recording"));
        locked.reset();
        // Once the folder takes files again, the next Start converts the kept sound first.
        f.Click();
        QVERIFY(f.Recording());
        QVERIFY(f.Warned("has been converted"));
        QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
        f.Click();
        QVERIFY(!fs::exists(f.Storage() + "wav.wav"));
        const std::vector<std::string> files = FilesIn(f.Storage());
        QCOMPARE(files.size(), std::size_t{2});
        for (const std::string& name : files) {
            CheckMp3(f.Storage() + name, 3);
        }
    }
}

void ProgramFaultTest::storageFolderRemovedWhileRecording()
{
    Fixture f;
    test::WriteBytes(f.Storage() + "2016-01-01 00.00.00.mp3", {1});
    QVERIFY(f.Start());
    QVERIFY(f.WaitForList({"2016-01-01 00.00.00.mp3"}));
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    fs::remove_all(f.Storage());
    f.Click();
    QVERIFY(!f.Recording());
    QCOMPARE(f.Window().GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QVERIFY(f.WaitForList({})); // the list follows the folder that is gone
    // Nothing half-made appears: the folder is not made again with a part of a file in it.
    QVERIFY(!fs::exists(f.Storage()));
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY2(f.Warned("\"wav.wav\" is no longer in the folder \"" + StorageFolder(f) + "\""),
             qPrintable(QString::fromStdU16String(f.Warnings())));
    // The message does not send the user to a file that is not there.
    QVERIFY(!f.Warned("kept in the WAV file"));

    // The program goes on: with the folder back, recording works again.
    fs::create_directory(f.Storage());
    f.Click();
    QVERIFY(f.Recording());
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.Click();
    CheckMp3(f.Storage() + kName + ".mp3", 3);
}

void ProgramFaultTest::storageFolderRemovedWhileIdle()
{
    Fixture f;
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.Click();
    CheckMp3(f.Storage() + kName + ".mp3", 3);
    QVERIFY(f.WaitForList({kName + ".mp3"}));

    fs::remove_all(f.Storage());
    f.Click();
    QVERIFY(!f.Recording());
    QVERIFY(f.Warned("does not exist"));
    QVERIFY(!f.device.IsOpen());
    QVERIFY(!fs::exists(f.Storage()));
    QVERIFY(f.WaitForList({})); // the list follows the folder that is gone
}

void ProgramFaultTest::storageFolderRenamedWhileRecording_data()
{
    QTest::addColumn<int>("bitrate");
    QTest::newRow("live MP3") << 32;
    QTest::newRow("converted at Stop") << 64;
}

// The folder renamed under a running recording still receives all of it: the user is told where
// it went, never that the sound is lost.
void ProgramFaultTest::storageFolderRenamedWhileRecording()
{
    QFETCH(int, bitrate);
    Fixture f;
    QVERIFY(f.Start());
    f.program->Settings().bitrateKbps = 32;
    f.Click();
    QVERIFY(f.Recording());
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    // A bitrate changed meanwhile makes Stop convert the WAV file instead of taking the live MP3.
    f.program->Settings().bitrateKbps = bitrate;
    const std::string moved = f.folder.Prefix() + "moved/";
    fs::rename(f.Storage(), moved);
    f.Click();
    QVERIFY(!f.Recording());
    QVERIFY2(!f.Warned("lost"), qPrintable(QString::fromStdU16String(f.Warnings())));
    QCOMPARE(FilesIn(moved), std::vector<std::string>{kName + ".mp3"});
    CheckMp3(moved + kName + ".mp3", 3);
    QVERIFY2(f.Warned("moved") && f.Warned(moved + kName + ".mp3"),
             qPrintable(QString::fromStdU16String(f.Warnings())));
    QVERIFY(!fs::exists(f.Storage()));
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::ProgramFaultTest)
#include "ProgramFaultTest.moc"
