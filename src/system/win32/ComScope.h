#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

namespace corvane::platform::win32 {

// COM for the calls of one scope on this thread: in the thread's model when it has one already
// (then nothing is undone at the end).
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result_)) {
            ::CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

} // namespace corvane::platform::win32
