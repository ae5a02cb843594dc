#include "sound/pulse/PulseInputList.h"

#include <algorithm>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <utility>

namespace corvane::platform {
namespace {

constexpr auto kServerTimeout = std::chrono::seconds(2);

} // namespace

struct PulseInputListEvents {
    static void OnEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self)
    {
        // Any change of a source or of the server (a new default, a new description) asks
        // again for the whole list, which is short.
        static_cast<PulseInputList*>(self)->Query();
    }

    static void OnServer(pa_context*, const pa_server_info* info, void* self)
    {
        auto* list = static_cast<PulseInputList*>(self);
        list->collectingDefault_ = info != nullptr && info->default_source_name != nullptr
                                       ? info->default_source_name
                                       : "";
    }

    static void OnSource(pa_context*, const pa_source_info* info, int eol, void* self)
    {
        auto* list = static_cast<PulseInputList*>(self);
        if (eol != 0 || info == nullptr) {
            list->OnSource(nullptr, eol > 0);
            return;
        }
        SoundInput input;
        input.name = info->name != nullptr ? info->name : "";
        input.description = info->description != nullptr && info->description[0] != '\0'
                                ? info->description
                                : input.name;
        input.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        list->OnSource(&input, false);
    }
};

PulseInputList::PulseInputList() = default;

PulseInputList::~PulseInputList()
{
    if (connection_ != nullptr) {
        connection_->Disconnect();
    }
}

void PulseInputList::Follow()
{
    {
        std::lock_guard lock(mutex_);
        if (connection_ != nullptr && !broken_) {
            return;
        }
    }
    if (connection_ != nullptr) {
        connection_->Disconnect();
        connection_.reset();
    }
    auto connection = std::make_unique<PulseConnection>();
    const Result<> connected =
        connection->Connect("Corvane input list", kServerTimeout, [this](const std::string&) {
            Publish({}, {});
            std::lock_guard lock(mutex_);
            broken_ = true;
        });
    if (!connected) {
        Publish({}, {});
        return;
    }
    {
        std::lock_guard lock(mutex_);
        broken_ = false;
    }
    connection_ = std::move(connection);
    PulseConnection::Lock loop(*connection_);
    pa_context* context = connection_->Context();
    pa_context_set_subscribe_callback(context, &PulseInputListEvents::OnEvent, this);
    if (pa_operation* operation =
            pa_context_subscribe(context,
                                 static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE |
                                                                     PA_SUBSCRIPTION_MASK_SERVER),
                                 nullptr, nullptr)) {
        pa_operation_unref(operation);
    }
    Query();
    // The first list is there when Follow returns (it takes moments), so that a window opened
    // now shows it at once.
    connection_->WaitLocked(kServerTimeout, [this] { return !querying_; });
}

bool PulseInputList::IsFollowing() const
{
    std::lock_guard lock(mutex_);
    return connection_ != nullptr && !broken_;
}

std::vector<SoundInput> PulseInputList::Inputs() const
{
    std::lock_guard lock(mutex_);
    return inputs_;
}

std::uint64_t PulseInputList::Revision() const
{
    std::lock_guard lock(mutex_);
    return revision_;
}

void PulseInputList::Query()
{
    if (querying_) {
        queryAgain_ = true;
        return;
    }
    // The server answers in order: its default input is known when the list of sources ends.
    collectingDefault_.clear();
    if (pa_operation* server = pa_context_get_server_info(connection_->Context(),
                                                          &PulseInputListEvents::OnServer, this)) {
        pa_operation_unref(server);
    }
    pa_operation* operation = pa_context_get_source_info_list(
        connection_->Context(), &PulseInputListEvents::OnSource, this);
    if (operation != nullptr) {
        querying_ = true;
        collecting_.clear();
        pa_operation_unref(operation);
    }
}

void PulseInputList::OnSource(const SoundInput* input, bool complete)
{
    if (input != nullptr) {
        collecting_.push_back(*input);
        return;
    }
    querying_ = false;
    connection_->Signal();
    if (complete) {
        std::stable_partition(collecting_.begin(), collecting_.end(),
                              [](const SoundInput& each) { return !each.monitor; });
        Publish(std::move(collecting_), std::move(collectingDefault_));
    }
    collecting_.clear();
    if (std::exchange(queryAgain_, false)) {
        Query();
    }
}

void PulseInputList::Publish(std::vector<SoundInput> inputs, std::string defaultName)
{
    std::lock_guard lock(mutex_);
    if (inputs != inputs_ || defaultName != defaultName_) {
        inputs_ = std::move(inputs);
        defaultName_ = std::move(defaultName);
        ++revision_;
    }
}

std::string PulseInputList::DefaultName() const
{
    std::lock_guard lock(mutex_);
    return defaultName_;
}

} // namespace corvane::platform
