#include "app/CCorvaneApp.h"

#include <cstdlib>
#include <windows.h>

namespace {

corvane::app::CCorvaneApp theApp;

} // namespace

// A program of the window subsystem: no console. The program takes no arguments; what the files
// seam needs of the command line it reads in its wide form itself.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return theApp.InitInstance(__argc, __argv);
}
