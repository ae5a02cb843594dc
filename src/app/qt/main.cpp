#include "app/CCorvaneApp.h"
#include "system/FreeMemory.h"

namespace {

corvane::app::CCorvaneApp theApp;

} // namespace

int main(int argc, char** argv)
{
    corvane::platform::SetUpMemoryReturn();
    return theApp.InitInstance(argc, argv);
}
