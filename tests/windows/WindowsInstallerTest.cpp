// corvane-<version>-setup.exe, the Windows setup program, under Wine: silent installs into a
// chosen folder and over an older version, the installed program's window, the Start menu entry
// and the uninstaller's entry in the registry, and silent uninstalls that take the program and
// leave what is the user's. The tests share the prefix's c:\Corvane\, Start menu and registry
// with the window tests, and run one at a time with them.
#include "ChildProcess.h"
#include "TestDisplay.h"
#include "TestFiles.h"
#include "WindowReader.h"
#include "WineRunner.h"
#include "settings/SettingsStore.h"
#include "system/Text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

constexpr char kUninstallKey[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";
constexpr char kMainCaption[] = "Corvane(c)";
constexpr char kRecording[] = "2026-01-02 10.11.12.mp3";
constexpr auto kRunTimeout = std::chrono::seconds(60);
constexpr auto kStepTimeout = std::chrono::seconds(30);

// A program under Wine to its end: a Windows program of the prefix ("reg"), a Windows path or a
// Linux one. Wine itself now and then dies before the program has run (it ends abnormally and
// says nothing, and these programs say nothing either): such a run is tried once more, as
// RunWindows does.
WineRun Wine(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), WineLoader());
    WineRun run;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TempFolder logs;
        const std::string log = logs.File("output.txt");
        run.status = RunProgram(argv, log, kRunTimeout);
        run.output = ReadText(log);
        if ((run.status && *run.status <= 2) || !run.output.empty()) {
            break;
        }
        std::fprintf(stderr, "%s ended with status %d and said nothing\n", argv[1].c_str(),
                     run.status.value_or(-1));
    }
    return run;
}

// `program` /S `last`, where `last` ("/D=<folder>" of setup, "_?=<folder>" of the uninstaller) is
// the rest of the command line, unquoted. Wine would quote an argument with a space, which the
// programs do not read, so each word goes as one of its own.
std::vector<std::string> Silent(const std::string& program, const std::string& last)
{
    std::vector<std::string> argv{program, "/S"};
    std::istringstream words(last);
    for (std::string word; std::getline(words, word, ' ');) {
        argv.push_back(word);
    }
    return argv;
}

// The prefix's user folder (drive_c/users/<user>; "Public" is everyone's).
std::string UserFolder()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(DriveC() + "/users")) {
        if (entry.is_directory() && entry.path().filename() != "Public") {
            return entry.path().string();
        }
    }
    return DriveC() + "/users/<none>";
}

std::string StartMenuEntry()
{
    return UserFolder() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Corvane.lnk";
}

// Where the program keeps the input choice (%APPDATA%\corvane\input).
std::string InputChoiceFile()
{
    return UserFolder() + "/AppData/Roaming/corvane/input";
}

// The values of a key in a file that `reg export` wrote (UTF-16LE after its byte order mark):
// value name -> data, strings unescaped, numbers as "dword:0000abcd".
std::map<std::string, std::string> ExportedValues(const std::vector<std::uint8_t>& bytes)
{
    std::u16string units;
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
        units.push_back(static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
    }
    std::map<std::string, std::string> values;
    std::istringstream lines(platform::Utf16ToUtf8(units));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t equals = line.find("\"=");
        if (line.empty() || line[0] != '"' || equals == std::string::npos) {
            continue;
        }
        std::string data = line.substr(equals + 2);
        if (data.size() >= 2 && data.front() == '"' && data.back() == '"') {
            std::string text;
            for (std::size_t at = 1; at + 1 < data.size(); ++at) {
                if (data[at] == '\\' && at + 2 < data.size()) {
                    ++at;
                }
                text.push_back(data[at]);
            }
            data = text;
        }
        values[line.substr(1, equals - 1)] = data;
    }
    return values;
}

// The uninstaller's entry (see ExportedValues); empty when there is none. Read by `reg export`,
// which writes UTF-16: `reg query` prints the console's code page, which has no "ü". The file
// decides, not the exit status (Wine may crash at exit).
std::map<std::string, std::string> UninstallEntry()
{
    const TempFolder folder;
    const std::string file = folder.File("entry.reg");
    const WineRun run = Wine({"reg", "export", kUninstallKey, WindowsPath(file), "/y"});
    std::map<std::string, std::string> values = ExportedValues(ReadBytes(file));
    if (values.empty() &&
        run.output.find("Unable to find the specified registry key") == std::string::npos) {
        std::fprintf(stderr, "reg export ended with %d and wrote no values, output:\n%s\n",
                     run.status.value_or(-1), run.output.c_str());
    }
    return values;
}

// Every file under `folder` by its path there ("licences/SOURCES.txt"), with its bytes.
std::map<std::string, std::vector<std::uint8_t>> FilesUnder(const std::string& folder)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    if (!fs::is_directory(folder)) {
        return files;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] =
                ReadBytes(entry.path().string());
        }
    }
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::vector<std::uint8_t>>& files)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    return names;
}

// What the setup program carries: the zip's folder (the stripped programs, DLLs, licences).
std::map<std::string, std::vector<std::uint8_t>> ShippedFiles()
{
    return FilesUnder(WindowsBuild().value() + "/zip/Corvane");
}

// `folder` holds this build's program, file for file, and the uninstaller.
void ExpectProgramIn(const std::string& folder)
{
    std::map<std::string, std::vector<std::uint8_t>> installed = FilesUnder(folder);
    EXPECT_EQ(installed.erase("Uninstall.exe"), 1u) << folder;
    const std::map<std::string, std::vector<std::uint8_t>> shipped = ShippedFiles();
    ASSERT_EQ(Names(installed), Names(shipped)) << folder;
    // Corvane's own licence is shipped beside those of the libraries.
    ASSERT_EQ(shipped.count("licences/corvane.LICENSE"), 1u);
    EXPECT_TRUE(shipped.at("licences/corvane.LICENSE") == ReadBytes(CORVANE_LICENSE));
    for (const auto& [name, bytes] : shipped) {
        EXPECT_TRUE(installed[name] == bytes) << name << " is not this build's";
    }
}

// The entry's EstimatedSize ("dword:<kilobytes>") is the program's in `folder`, uninstaller
// included, and nothing else there.
void ExpectProgramSize(const std::string& estimated, const std::string& folder)
{
    std::uintmax_t bytes = fs::file_size(folder + "/Uninstall.exe");
    for (const auto& [name, content] : ShippedFiles()) {
        bytes += content.size();
    }
    ASSERT_EQ(estimated.rfind("dword:", 0), 0u) << estimated;
    EXPECT_NEAR(std::stoul(estimated.substr(6), nullptr, 16), bytes / 1024.0, 16.0);
}

// `bytes` hold `text` as UTF-16LE (as a shortcut holds its target).
bool HoldsUtf16(const std::vector<std::uint8_t>& bytes, const std::string& text)
{
    std::vector<std::uint8_t> wanted;
    for (const char16_t unit : platform::Utf8ToUtf16(text)) {
        wanted.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        wanted.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end();
}

// Whether `done` holds within kStepTimeout.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kStepTimeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class WindowsInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowsBuild()) {
            GTEST_SKIP() << "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
        }
        setup_ = WindowsBuild().value() + "/corvane-" CORVANE_VERSION "-setup.exe";
        ASSERT_TRUE(fs::exists(setup_))
            << setup_ << " is missing: scripts/windows-build.sh makes it";
        settingsFolder_ = DriveC() + "/Corvane";
        RemoveTraces();
        fs::create_directories(settingsFolder_);
    }

    void TearDown() override
    {
        program_.Signal(SIGKILL, std::chrono::seconds(5));
        if (WindowsBuild()) {
            RemoveTraces();
        }
    }

    // What an install or a test leaves in the prefix, for a clean start whatever came before.
    void RemoveTraces()
    {
        Wine({"reg", "delete", kUninstallKey, "/f"});
        fs::remove(StartMenuEntry());
        fs::remove_all(UserFolder() + "/AppData/Local/Programs/Corvane");
        fs::remove_all(settingsFolder_);
        if (plantedChoice_) {
            fs::remove(InputChoiceFile());
        }
    }

    // Settings.dat for the storage folder `windowsStorage`, an input choice, and a recording in
    // `storage` (the same folder by its Linux name): the user's, all of them.
    void WriteUsersFiles(const std::string& windowsStorage, const std::string& storage)
    {
        settings::SettingsRecord record;
        record.bitrateKbps = 64;
        record.SetStorageFolder(platform::Utf8ToUtf16(windowsStorage));
        settings::SettingsStore store(settingsFolder_, record);
        ASSERT_TRUE(store.SaveSettings());
        fs::create_directories(fs::path(InputChoiceFile()).parent_path());
        if (!fs::exists(InputChoiceFile())) {
            WriteBytes(InputChoiceFile(), std::vector<std::uint8_t>{'m', 'i', 'c', '\n'});
            plantedChoice_ = true;
        }
        fs::create_directories(storage);
        // Larger than the program, so that a size of the whole folder shows.
        WriteBytes(storage + "/" + kRecording, std::vector<std::uint8_t>(4 << 20, 0xFF));
        usersFiles_.clear();
        for (const std::string& path :
             {settingsFolder_ + "/Settings.dat", InputChoiceFile(), storage + "/" + kRecording}) {
            usersFiles_[path] = ReadBytes(path);
        }
    }

    void ExpectUsersFilesKept()
    {
        for (const auto& [path, bytes] : usersFiles_) {
            EXPECT_TRUE(fs::exists(path)) << path << " is gone";
            EXPECT_TRUE(ReadBytes(path) == bytes) << path << " changed";
        }
    }

    TempFolder temp_;
    std::string setup_;
    std::string settingsFolder_;
    bool plantedChoice_ = false;
    std::map<std::string, std::vector<std::uint8_t>> usersFiles_;
    std::unique_ptr<TestDisplay> display_; // for the tests that show the program's window
    ChildProcess program_;
};

TEST_F(WindowsInstallerTest, InstallsSilentlyIntoAChosenFolderAndTheProgramStartsFromThere)
{
    const std::string folder = temp_.Path() + "/Programme Müller/Corvane";
    const std::string windowsFolder = WindowsPath(folder);
    const WineRun install = Wine(Silent(setup_, "/D=" + windowsFolder));
    ASSERT_EQ(install.status, 0) << install.output;
    ExpectProgramIn(folder);

    // The entry that "Apps & features" lists, as Wine's own list of programs does.
    const WineRun programs = Wine({"uninstaller", "--list"});
    EXPECT_NE(programs.output.find("Corvane|||Corvane"), std::string::npos) << programs.output;
    std::map<std::string, std::string> entry = UninstallEntry();
    const std::map<std::string, std::string> expected{
        {"DisplayName", "Corvane"},
        {"DisplayVersion", CORVANE_VERSION},
        {"DisplayIcon", windowsFolder + "\\corvane.exe,0"},
        {"Publisher", "The Corvane developers"},
        {"InstallLocation", windowsFolder},
        {"UninstallString", "\"" + windowsFolder + "\\Uninstall.exe\""},
        {"QuietUninstallString", "\"" + windowsFolder + "\\Uninstall.exe\" /S"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(entry[name], value) << name;
    }
    ExpectProgramSize(entry["EstimatedSize"], folder);

    const std::vector<std::uint8_t> shortcut = ReadBytes(StartMenuEntry());
    ASSERT_FALSE(shortcut.empty()) << StartMenuEntry() << " is missing";
    EXPECT_TRUE(HoldsUtf16(shortcut, windowsFolder + "\\corvane.exe"));

    // The installed program shows its window and the recordings of its settings.
    const std::string storage = temp_.Path() + "/Aufnahmen";
    WriteUsersFiles(WindowsPath(storage) + "\\", storage);
    display_ = std::make_unique<TestDisplay>();
    ASSERT_TRUE(display_->IsRunning()) << display_->Error();
    const std::string log = temp_.File("corvane.txt");
    ASSERT_TRUE(program_.Start({WineLoader(), windowsFolder + "\\corvane.exe"}, log));
    const WindowView view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return !v.lines.empty(); }, kStepTimeout);
    ASSERT_TRUE(view.found) << "no main window: " << ReadText(log);
    ASSERT_EQ(view.lines.size(), 1u) << view.output;
    EXPECT_EQ(view.lines.front().rfind(std::string(kRecording).substr(0, 19), 0), 0u)
        << view.lines.front();

    // While it runs, neither setup nor the uninstaller (here run in place, _?=, so that its own
    // exit code comes back) can replace or remove it: a silent run gives up with exit code 2.
    const WineRun over = Wine(Silent(setup_, "/D=" + windowsFolder));
    EXPECT_EQ(over.status, 2) << over.output;
    const WineRun uninstall =
        Wine(Silent(windowsFolder + "\\Uninstall.exe", "_?=" + windowsFolder));
    EXPECT_EQ(uninstall.status, 2) << uninstall.output;
    ExpectProgramIn(folder);
    EXPECT_TRUE(ReadWindow(kMainCaption).found);
}

// An older version's setup program, made from the same script over a fixture folder: its
// programs are short texts, and its licences/ holds a file that this version does not ship.
std::string MakeOlderSetup(const TempFolder& temp)
{
    const std::string program = temp.Path() + "/old program";
    fs::create_directories(program + "/licences");
    for (const char* name : {"corvane.exe", "corvane-convert.exe", "libshine-3.dll",
                             "libmpg123.dll", "libtag.dll", "licences/retired.COPYING"}) {
        const std::string text = std::string("0.9.0 ") + name;
        WriteBytes(program + "/" + name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    const std::string setup = temp.File("corvane-0.9.0-setup.exe");
    const std::string log = temp.File("makensis.txt");
    const std::optional<int> status = RunProgram(
        {"makensis", "-V2", "-INPUTCHARSET", "UTF8", "-DVERSION=0.9.0", "-DPROGRAM=" + program,
         "-DICON=" + WindowsBuild().value() + "/resources/corvane.ico", "-DOUTFILE=" + setup,
         CORVANE_INSTALLER_SCRIPT},
        log, kRunTimeout);
    EXPECT_EQ(status, 0) << ReadText(log);
    return setup;
}

TEST_F(WindowsInstallerTest, InstallingOverAnOlderVersionReplacesItAndKeepsTheSettings)
{
    const std::string folder = temp_.Path() + "/Programme Müller/Corvane";
    const std::string older = MakeOlderSetup(temp_);
    const WineRun first = Wine(Silent(older, "/D=" + WindowsPath(folder)));
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(UninstallEntry()["DisplayVersion"], "0.9.0");
    ASSERT_TRUE(fs::exists(folder + "/licences/retired.COPYING"));
    const std::string storage = temp_.Path() + "/Aufnahmen";
    WriteUsersFiles(WindowsPath(storage) + "\\", storage);

    // Without /D, setup goes where the older version is.
    const WineRun over = Wine({setup_, "/S"});
    ASSERT_EQ(over.status, 0) << over.output;
    ExpectProgramIn(folder);
    std::map<std::string, std::string> entry = UninstallEntry();
    EXPECT_EQ(entry["DisplayVersion"], CORVANE_VERSION);
    EXPECT_EQ(entry["InstallLocation"], WindowsPath(folder));
    ExpectUsersFilesKept();
}

// Installed into a folder of its own and into c:\Corvane\ itself, where Settings.dat and the
// recordings already are; then the uninstaller's silent run, as "Apps & features" starts it
// (QuietUninstallString).
TEST_F(WindowsInstallerTest, SilentUninstallTakesTheProgramAndLeavesTheUsersFiles)
{
    struct Case {
        const char* what;
        std::string folder;         // Linux path
        std::string windowsFolder;  // the same, for setup
        std::string storage;        // Linux path of the recordings
        std::string windowsStorage; // the same, for Settings.dat
    };
    const std::string own = temp_.Path() + "/Programme Müller/Corvane";
    const std::string recordings = temp_.Path() + "/Aufnahmen Müller";
    const Case cases[] = {
        {"a folder of its own", own, WindowsPath(own), recordings, WindowsPath(recordings) + "\\"},
        {"the settings folder", settingsFolder_, "C:\\Corvane", settingsFolder_, "c:\\Corvane\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsersFiles(c.windowsStorage, c.storage);
        const WineRun install = Wine(Silent(setup_, "/D=" + c.windowsFolder));
        ASSERT_EQ(install.status, 0) << install.output;
        ASSERT_TRUE(fs::exists(StartMenuEntry()));
        std::map<std::string, std::string> entry = UninstallEntry();
        ExpectProgramSize(entry["EstimatedSize"], c.folder);
        ExpectUsersFilesKept();

        const std::string quiet = entry["QuietUninstallString"];
        const std::size_t quote = quiet.find('"', 1);
        ASSERT_TRUE(quiet.starts_with('"') && quote != std::string::npos) << quiet;
        ASSERT_EQ(quiet.substr(quote + 1), " /S");
        const WineRun uninstall = Wine({quiet.substr(1, quote - 1), "/S"});
        EXPECT_EQ(uninstall.status, 0) << uninstall.output;

        // The uninstaller works on from a copy of itself in the temporary folder; the entry goes
        // last.
        EXPECT_TRUE(WaitUntil([] { return UninstallEntry().empty(); }))
            << "the uninstaller's entry is left";
        EXPECT_FALSE(fs::exists(StartMenuEntry())) << "the Start menu entry is left";
        std::vector<std::string> left = Names(FilesUnder(c.folder));
        std::erase_if(left, [&](const std::string& name) {
            return usersFiles_.contains(c.folder + "/" + name);
        });
        EXPECT_TRUE(left.empty()) << "left in the program's folder: "
                                  << ::testing::PrintToString(left);
        EXPECT_EQ(fs::exists(c.folder), c.folder == settingsFolder_);
        ExpectUsersFilesKept();
    }
}

} // namespace
} // namespace corvane::test
