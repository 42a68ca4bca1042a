/*
 * Decouples finding changes from receiving them. add collects changes on the caller's thread into
 * batches of kBatch. sendBatch queues a full batch and blocks while kWaiting batches are already
 * queued. The thread started in the constructor pops batches, wakes a blocked sender, and passes
 * each change to the receiver outside the lock. finish flushes the partial batch, sets finished_
 * and joins the thread once the queue has drained.
 */
#include "app/change_relay.h"

namespace kelmora::app {

ChangeRelay::ChangeRelay(const ChangeSink& receiver) : receiver_(receiver) {
    batch_.reserve(kBatch);
    thread_ = std::thread([this] { receive(); });
}

ChangeRelay::~ChangeRelay() {
    finish();
}

void ChangeRelay::add(RecordChange&& change) {
    batch_.push_back(std::move(change));
    if (batch_.size() == kBatch) sendBatch();
}

void ChangeRelay::sendBatch() {
    if (batch_.empty()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kWaiting; });
    queue_.push_back(std::move(batch_));
    batch_ = {};
    batch_.reserve(kBatch);
    changed_.notify_all();
}

void ChangeRelay::finish() {
    // Once the thread has been joined, a second call does nothing. This applies when the
    // destructor runs after an explicit finish.
    if (!thread_.joinable()) return;
    sendBatch();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ChangeRelay::receive() {
    for (;;) {
        std::vector<RecordChange> batch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || finished_; });
            if (queue_.empty()) return;  // finished and nothing left
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        for (auto& change : batch) receiver_(std::move(change));
    }
}

}  // namespace kelmora::app
