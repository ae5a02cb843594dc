#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// A private PulseAudio server for one test, never the user's own: a null sink
// ("corvane_test_sink", created with norewinds=1) and an anonymous native socket in a runtime
// folder of its own, all under a fresh temporary folder that the destructor removes.
//
// While it exists, the test process runs with HOME set to the private home (whose .asoundrc
// sends ALSA's "default" PCM and control to PulseAudio), XDG_RUNTIME_DIR set to the private
// runtime folder and PULSE_SERVER set to the socket; the destructor stops the server by its PID,
// waits for it and restores the variables. Create it on the test's main thread before any
// other thread runs (it changes the environment). Programs run here get </dev/null and log to
// LogPath().
//
// Nothing of it reaches the user's desktop session: the server and the tools run without the
// display and the session-bus address in their environment (a server that finds a session bus
// claims a name there, and a second server on the same bus would stop at once), and the test
// process's libpulse reads the private client.conf (PULSE_CLIENTCONFIG).
class TestSoundServer {
public:
    static constexpr const char* kSinkName = "corvane_test_sink";

    // Prepares the folders and the environment; starts the server unless `start` is false (a
    // server that is down: ALSA's "default" then fails to open, as without a sound server).
    explicit TestSoundServer(bool start = true);
    ~TestSoundServer();
    TestSoundServer(const TestSoundServer&) = delete;
    TestSoundServer& operator=(const TestSoundServer&) = delete;

    // Starts the server and waits (bounded, a few seconds) until it answers `pactl info`.
    // False, with Error() saying why, when it does not come up. Does nothing if it runs.
    bool Start();
    // Ends the server with SIGKILL, as a crash would, and waits for it.
    void Kill();
    // Ends the server with SIGTERM and waits for it.
    void Stop();
    bool IsRunning() const { return server_.IsStarted(); }

    const std::string& Error() const { return error_; }
    const std::string& Root() const { return root_; } // the temporary folder
    const std::string& Home() const { return home_; } // the private HOME
    const std::string& SocketPath() const { return socket_; }
    const std::string& LogPath() const { return log_; } // output of the server and the tools

    // Loads a module into the running server (pactl load-module); its index, or nothing when
    // the server refused it (the reason is in the log).
    std::optional<int> LoadModule(const std::string& module,
                                  const std::vector<std::string>& arguments);
    // Loads one more null sink, `name`, shown as `description` (which may hold blanks); its
    // monitor is the source "<name>.monitor". `rate` 0: the server's own rate.
    std::optional<int> LoadNullSink(const std::string& name, const std::string& description,
                                    unsigned rate = 0);
    bool UnloadModule(int index);
    // Runs pactl with `arguments` (bounded); true on success.
    bool Pactl(const std::vector<std::string>& arguments);
    // The same, with what pactl printed; nothing on failure (the reason is in the log).
    std::optional<std::string> PactlOutput(const std::vector<std::string>& arguments);

    // Plays a WAV file into `sink` with paplay, in the background; the returned process ends
    // when the file has been played (wait for it with WaitFor).
    ChildProcess StartPlaying(const std::string& wavPath, const std::string& sink = kSinkName);
    // Plays a WAV file into the sink and waits for paplay to end, at most `timeout`.
    bool Play(const std::string& wavPath, std::chrono::milliseconds timeout);
    // Records the sink's monitor (what is played into the sink) as a 16-bit mono 44,100 Hz WAV
    // file with parec, until StopRecording is called with the returned process. Returns once
    // parec's stream is connected (bounded, a few seconds), so sound played after it is heard.
    ChildProcess StartRecordingMonitor(const std::string& wavPath);
    // Stops a recording of StartRecordingMonitor so that its file is complete.
    static void StopRecording(ChildProcess& recorder);

    // Waits at most `timeout` until `client` has a stream on the server: a recording one
    // (`recording`) or a playing one. False when none came, or the client ended first.
    bool WaitForStream(const ChildProcess& client, bool recording, std::chrono::milliseconds timeout);

private:
    bool WaitUntilAnswering();
    // Runs a sound tool to its end, private to this server.
    std::optional<int> RunTool(const std::vector<std::string>& argv, const std::string& logPath,
                               std::chrono::milliseconds timeout);

    std::string root_;
    std::string home_;
    std::string runtime_;
    std::string socket_;
    std::string script_;
    std::string log_;
    std::string error_;
    int pactlRuns_ = 0;
    ChildProcess server_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

} // namespace corvane::test
