// SPDX-License-Identifier: MIT
// The writer thread: takes buffers in the order they were filled, writes each through
// the sink, and frees it for the renderer.
#include "tools/capture/writer.h"

// The lock is held only to read and update the counters and is dropped around the sink, so the
// renderer can fill another buffer while this one is written. After a failure `filled` equals
// `written` and later submits are ignored, so the loop then waits until `closing` is set and
// returns.
static void writeFrames(FrameQueue* queue) {
    std::unique_lock<std::mutex> guard(queue->lock);
    for (;;) {
        queue->changed.wait(guard,
                            [&] { return queue->written < queue->filled || queue->closing; });
        if (queue->written == queue->filled) return; // closing, nothing left
        // With 3 buffers, `written` 4 selects buffers[1]. The renderer cannot refill it before
        // `written` passes it, because queueNextBuffer waits while `filled` - `written` is the
        // ring size.
        std::vector<unsigned char>& frame = queue->buffers[queue->written % queue->buffers.size()];
        guard.unlock();
        bool ok = queue->sink(frame.data(), frame.size());
        guard.lock();
        if (ok) {
            queue->written++;
        } else {
            queue->failed = true;
            queue->filled = queue->written; // the frames behind it are dropped
        }
        queue->changed.notify_all();
    }
}

void queueStart(FrameQueue* queue, size_t count, size_t bytes, FrameSink sink) {
    queue->buffers.assign(count, std::vector<unsigned char>(bytes));
    queue->filled = queue->written = 0;
    queue->closing = queue->failed = false;
    queue->sink = sink;
    queue->writer = std::thread(writeFrames, queue);
}

unsigned char* queueNextBuffer(FrameQueue* queue) {
    std::unique_lock<std::mutex> guard(queue->lock);
    queue->changed.wait(guard, [&] {
        // The unsigned difference cannot wrap, since `written` never passes `filled`. With 4
        // buffers, `filled` 7 and `written` 3 mean the ring is full and the renderer waits.
        return queue->failed || queue->filled - queue->written < queue->buffers.size();
    });
    if (queue->failed) return nullptr;
    return queue->buffers[queue->filled % queue->buffers.size()].data();
}

void queueSubmit(FrameQueue* queue) {
    std::lock_guard<std::mutex> guard(queue->lock);
    if (queue->failed) return;
    queue->filled++;
    queue->changed.notify_all();
}

int64_t queueWritten(FrameQueue* queue) {
    std::lock_guard<std::mutex> guard(queue->lock);
    return int64_t(queue->written);
}

// Setting `closing` does not cut the writer short: it drains every submitted buffer and returns
// only when `written` equals `filled`. `failed` is read after the join, when the writer can no
// longer change it.
bool queueFinish(FrameQueue* queue) {
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->closing = true;
        queue->changed.notify_all();
    }
    if (queue->writer.joinable()) queue->writer.join();
    return !queue->failed;
}
