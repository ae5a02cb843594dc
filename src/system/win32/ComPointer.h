#pragma once

namespace corvane::platform::win32 {

// Holds one reference to a COM interface and releases it when it goes. Not copied. Any thread
// the interface allows.
template <typename Interface> class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer()
    {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;

    Interface* operator->() const { return pointer_; }
    Interface& Get() const { return *pointer_; }
    Interface* Raw() const { return pointer_; }
    // Where a call that hands out the interface puts it; empty before.
    Interface** Out() { return &pointer_; }
    void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

} // namespace corvane::platform::win32
