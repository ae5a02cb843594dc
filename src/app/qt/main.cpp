#include "app/CCorvaneApp.h"

namespace {

corvane::app::CCorvaneApp theApp;

} // namespace

int main(int argc, char** argv)
{
    return theApp.InitInstance(argc, argv);
}
