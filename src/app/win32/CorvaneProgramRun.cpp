#include "app/CorvaneProgram.h"
#include "app/win32/SessionEnd.h"

// The program's run on Windows, where the end of the user's session may end it.

namespace corvane::app {

int CorvaneProgram::Run()
{
    SessionEnd sessionEnd([this] { FinishUnattended(); });
    window_.DoModal();
    return 0;
}

} // namespace corvane::app
