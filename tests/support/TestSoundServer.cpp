#include "TestSoundServer.h"

#include <alsa/asoundlib.h>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <system_error>
#include <thread>

namespace corvane::test {

namespace {

// What a sound server or tool of the test's must not see: the desktop session, and the paths
// through which a server would share the user's own server's folders.
const std::vector<std::string>& PrivateToolHides()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = DesktopSessionVariables();
        all.insert(all.end(), {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_CONFIG_PATH"});
        return all;
    }();
    return names;
}

} // namespace

TestSoundServer::TestSoundServer(bool start)
{
    char pattern[] = "/tmp/corvane-sound-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error_ = "cannot create a temporary folder";
        return;
    }
    root_ = pattern;
    home_ = root_ + "/home";
    runtime_ = root_ + "/runtime";
    socket_ = runtime_ + "/pulse/native";
    script_ = root_ + "/server.pa";
    log_ = root_ + "/sound.log";
    std::error_code ignored;
    std::filesystem::create_directories(home_ + "/.config/pulse", ignored);
    std::filesystem::create_directories(runtime_ + "/pulse", ignored);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);

    std::ofstream(home_ + "/.asoundrc") << "pcm.!default { type pulse }\n"
                                           "ctl.!default { type pulse }\n";
    // A client that finds no server must fail, not start the user's own daemon.
    std::ofstream(home_ + "/.config/pulse/client.conf") << "autospawn = no\n";
    std::ofstream(script_) << "load-module module-null-sink sink_name=" << kSinkName
                           << " norewinds=1\n"
                           << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                           << socket_ << "\n"
                           << "set-default-sink " << kSinkName << "\n"
                           << "set-default-source " << kSinkName << ".monitor\n";

    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home_},
        {"XDG_RUNTIME_DIR", runtime_},
        {"PULSE_SERVER", "unix:" + socket_},
        {"PULSE_CLIENTCONFIG", home_ + "/.config/pulse/client.conf"},
    };
    for (const auto& [name, value] : variables) {
        const char* old = std::getenv(name);
        savedEnvironment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    // ALSA keeps the configuration it read first; make it read the private .asoundrc.
    snd_config_update_free_global();

    if (start) {
        Start();
    }
}

TestSoundServer::~TestSoundServer()
{
    Stop();
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    snd_config_update_free_global();
    if (!root_.empty() && std::getenv("CORVANE_KEEP_SOUND_FOLDER") == nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

bool TestSoundServer::Start()
{
    if (root_.empty()) {
        return false;
    }
    if (server_.IsStarted()) {
        return true;
    }
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
    // -n: no default script; as root the server runs only when told not to daemonise.
    if (!server_.Start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                        "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes",
                        "--log-target=stderr", "-F", script_},
                       log_, PrivateToolHides())) {
        error_ = "cannot run pulseaudio";
        return false;
    }
    if (!WaitUntilAnswering()) {
        error_ = "the sound server did not answer; see " + log_;
        server_.Signal(SIGKILL, std::chrono::seconds(5));
        return false;
    }
    error_.clear();
    return true;
}

bool TestSoundServer::WaitUntilAnswering()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int attempt = 0; attempt < 400 && std::chrono::steady_clock::now() < deadline; ++attempt) {
        if (server_.WaitFor(std::chrono::milliseconds(0))) {
            return false; // it ended on its own
        }
        if (std::filesystem::exists(socket_) &&
            RunTool({"pactl", "info"}, log_, std::chrono::seconds(3)) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void TestSoundServer::Kill()
{
    server_.Signal(SIGKILL, std::chrono::seconds(5));
}

void TestSoundServer::Stop()
{
    server_.Signal(SIGTERM, std::chrono::seconds(5));
}

std::optional<std::string> TestSoundServer::PactlOutput(const std::vector<std::string>& arguments)
{
    // Its output goes to a file of its own, and on failure to the log as well.
    const std::string output = root_ + "/pactl-" + std::to_string(++pactlRuns_) + ".txt";
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const bool ok = RunTool(argv, output, std::chrono::seconds(10)) == 0;
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ok) {
        std::ofstream(log_, std::ios::app) << text;
        return std::nullopt;
    }
    return text;
}

bool TestSoundServer::Pactl(const std::vector<std::string>& arguments)
{
    return PactlOutput(arguments).has_value();
}

std::optional<int> TestSoundServer::LoadModule(const std::string& module,
                                               const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"load-module", module};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::optional<std::string> output = PactlOutput(argv);
    if (!output) {
        return std::nullopt;
    }
    // pactl prints the module's index.
    int index = -1;
    std::istringstream(*output) >> index;
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

std::optional<int> TestSoundServer::LoadNullSink(const std::string& name,
                                                 const std::string& description, unsigned rate)
{
    std::vector<std::string> arguments{
        "sink_name=" + name, "sink_properties=\"device.description='" + description + "'\"",
        "norewinds=1"};
    if (rate != 0) {
        arguments.push_back("rate=" + std::to_string(rate));
    }
    return LoadModule("module-null-sink", arguments);
}

bool TestSoundServer::UnloadModule(int index)
{
    return Pactl({"unload-module", std::to_string(index)});
}

ChildProcess TestSoundServer::StartPlaying(const std::string& wavPath, const std::string& sink)
{
    ChildProcess player;
    player.Start({"paplay", "--device=" + sink, wavPath}, log_, PrivateToolHides());
    return player;
}

bool TestSoundServer::Play(const std::string& wavPath, std::chrono::milliseconds timeout)
{
    ChildProcess player = StartPlaying(wavPath);
    return player.WaitFor(timeout) == 0;
}

ChildProcess TestSoundServer::StartRecordingMonitor(const std::string& wavPath)
{
    ChildProcess recorder;
    recorder.Start({"parec", "--device=" + std::string(kSinkName) + ".monitor", "--rate=44100",
                    "--channels=1", "--format=s16le", "--file-format=wav", wavPath},
                   log_, PrivateToolHides());
    if (!WaitForStream(recorder, true, std::chrono::seconds(5))) {
        std::ofstream(log_, std::ios::app) << "parec's stream did not connect in 5 s\n";
    }
    return recorder;
}

bool TestSoundServer::WaitForStream(const ChildProcess& client, bool recording,
                                    std::chrono::milliseconds timeout)
{
    const std::string owner = "application.process.id = \"" + std::to_string(client.Pid()) + "\"";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int attempt = 0; attempt < 500 && std::chrono::steady_clock::now() < deadline;
         ++attempt) {
        const std::optional<std::string> streams =
            PactlOutput({"list", recording ? "source-outputs" : "sink-inputs"});
        if (streams && streams->find(owner) != std::string::npos) {
            return true;
        }
        if (client.HasEnded()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::optional<int> TestSoundServer::RunTool(const std::vector<std::string>& argv,
                                            const std::string& logPath,
                                            std::chrono::milliseconds timeout)
{
    return RunProgram(argv, logPath, timeout, PrivateToolHides());
}

void TestSoundServer::StopRecording(ChildProcess& recorder)
{
    // parec completes its file when interrupted.
    recorder.Signal(SIGINT, std::chrono::seconds(5));
}

} // namespace corvane::test
