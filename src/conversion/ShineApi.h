#pragma once

// libshine's header declares C functions without C++ linkage guards.
extern "C" {
#include <shine/layer3.h>
}
