#include "TestSessionBus.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace corvane::test {

TestSessionBus::TestSessionBus() : socket_(folder_.File("bus"))
{
    const std::string config = folder_.File("bus.conf");
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path="
                          << socket_
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    if (!daemon_.Start({"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"},
                       folder_.File("bus.log"), DesktopSessionVariables())) {
        error_ = "dbus-daemon could not be started";
        return;
    }
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i) {
        if (daemon_.HasEnded()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    running_ = std::filesystem::exists(socket_);
    if (!running_) {
        std::ifstream log(folder_.File("bus.log"));
        error_ = "dbus-daemon did not start: " +
                 std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
}

TestSessionBus::~TestSessionBus()
{
    if (daemon_.IsStarted()) {
        (void)daemon_.Signal(SIGTERM, std::chrono::seconds(5));
    }
}

} // namespace corvane::test
