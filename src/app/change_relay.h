#pragma once
// Hands the changes a comparison finds to their receiver on a thread of its own, in the order
// they were found: decoding the next records and putting the last ones into words take about
// as long as each other, and a machine has two cores for them. The receiver is called from
// that thread only, one change at a time; it sees every change before finish() returns.
// At most a few batches wait between the two, so that a large client's changes are never
// all held at once.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "app/preview.h"

namespace kelmora::app {

class ChangeRelay {
  public:
    explicit ChangeRelay(const ChangeSink& receiver);
    // Waits for the receiver to take every change handed on.
    ~ChangeRelay();
    ChangeRelay(const ChangeRelay&) = delete;
    ChangeRelay& operator=(const ChangeRelay&) = delete;

    void add(RecordChange&& change);
    // Every change handed on has been received when this returns.
    void finish();

  private:
    void sendBatch();
    void receive();

    static constexpr std::size_t kBatch = 1024;
    static constexpr std::size_t kWaiting = 8;  // batches at most between the threads

    const ChangeSink& receiver_;
    std::vector<RecordChange> batch_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<RecordChange>> queue_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace kelmora::app
