#include "app/CorvaneProgram.h"
#include "app/qt/ExitRequests.h"

// The program's run where requests from outside may end it (signals, the desktop session).

namespace corvane::app {

int CorvaneProgram::Run()
{
    ExitRequests exitRequests([this] { FinishUnattended(); });
    window_.DoModal();
    return 0;
}

} // namespace corvane::app
