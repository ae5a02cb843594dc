#include "Watchdog.h"

namespace corvane::test {

Watchdog::Watchdog(std::chrono::milliseconds bound, std::function<void()> rescue)
    : thread_([this, bound, rescue = std::move(rescue)] {
          std::unique_lock lock(mutex_);
          if (disarmed_.wait_for(lock, bound, [this] { return !armed_; })) {
              return;
          }
          fired_ = true;
          lock.unlock();
          if (rescue) {
              rescue();
          }
      })
{
}

Watchdog::~Watchdog()
{
    Disarm();
    thread_.join();
}

void Watchdog::Disarm()
{
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
    }
    disarmed_.notify_all();
}

bool Watchdog::Fired() const
{
    std::lock_guard lock(mutex_);
    return fired_;
}

} // namespace corvane::test
