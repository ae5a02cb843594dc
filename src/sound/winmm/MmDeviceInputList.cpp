#include "sound/winmm/MmDeviceInputList.h"

#include "system/win32/ComPointer.h"
#include "system/win32/ComScope.h"
#include "system/win32/WideText.h"

#include <algorithm>
#include <windows.h>
// After windows.h, which it needs.
#include <mmdeviceapi.h>
// After mmdeviceapi.h, which declares their type; the keys are defined here, as no import
// library holds them.
#include <initguid.h>
// After initguid.h.
#include <functiondiscoverykeys_devpkey.h>

namespace corvane::platform {
namespace {

using win32::ComPointer;

// The endpoint's id, or "" when the system does not give it.
std::string IdOf(IMMDevice& device)
{
    LPWSTR id = nullptr;
    std::string text;
    if (SUCCEEDED(device.GetId(&id)) && id != nullptr) {
        text = win32::Utf8(id);
    }
    ::CoTaskMemFree(id);
    return text;
}

std::string FriendlyNameOf(IMMDevice& device)
{
    ComPointer<IPropertyStore> properties;
    std::string name;
    if (SUCCEEDED(device.OpenPropertyStore(STGM_READ, properties.Out()))) {
        PROPVARIANT value;
        ::PropVariantInit(&value);
        if (SUCCEEDED(properties->GetValue(PKEY_Device_FriendlyName, &value)) &&
            value.vt == VT_LPWSTR && value.pwszVal != nullptr) {
            name = win32::Utf8(value.pwszVal);
        }
        ::PropVariantClear(&value);
    }
    return name;
}

} // namespace

void MmDeviceInputList::Follow()
{
    const win32::ComScope com;
    std::vector<SoundInput> inputs;
    std::string defaultId;
    ComPointer<IMMDeviceEnumerator> enumerator;
    if (SUCCEEDED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                     __uuidof(IMMDeviceEnumerator), enumerator.OutVoid()))) {
        ComPointer<IMMDeviceCollection> collection;
        UINT count = 0;
        if (SUCCEEDED(
                enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.Out())) &&
            SUCCEEDED(collection->GetCount(&count))) {
            for (UINT i = 0; i < count; ++i) {
                ComPointer<IMMDevice> device;
                if (FAILED(collection->Item(i, device.Out()))) {
                    continue;
                }
                SoundInput input{IdOf(device.Get()), FriendlyNameOf(device.Get()), false};
                if (!input.name.empty()) {
                    if (input.description.empty()) {
                        input.description = input.name;
                    }
                    inputs.push_back(std::move(input));
                }
            }
        }
        ComPointer<IMMDevice> preferred;
        if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, preferred.Out()))) {
            defaultId = IdOf(preferred.Get());
        }
    }
    // The system's order may change from one start to the next; the names' does not.
    std::stable_sort(inputs.begin(), inputs.end(), [](const SoundInput& a, const SoundInput& b) {
        return a.description < b.description;
    });
    std::lock_guard lock(mutex_);
    if (inputs != inputs_ || defaultId != default_) {
        inputs_ = std::move(inputs);
        default_ = std::move(defaultId);
        ++revision_;
    }
}

std::vector<SoundInput> MmDeviceInputList::Inputs() const
{
    std::lock_guard lock(mutex_);
    return inputs_;
}

std::string MmDeviceInputList::DefaultName() const
{
    std::lock_guard lock(mutex_);
    return default_;
}

std::uint64_t MmDeviceInputList::Revision() const
{
    std::lock_guard lock(mutex_);
    return revision_;
}

} // namespace corvane::platform
