// SPDX-License-Identifier: MIT
// The capture's second thread: frames read back by the renderer are handed over in a
// small ring of buffers and written (piped to the encoder or hashed) while the next
// frames are drawn.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Writes one frame of `bytes` bytes; false when it could not be written.
typedef bool (*FrameSink)(const unsigned char* frame, size_t bytes);

struct FrameQueue {
    std::vector<std::vector<unsigned char>> buffers; // the ring
    size_t filled = 0;                               // buffers handed over so far
    size_t written = 0;                              // buffers the writer has finished with
    bool closing = false;                            // no more frames will come
    bool failed = false;                             // a write failed; later frames are dropped
    FrameSink sink = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    std::thread writer;
};

// Starts the writer with `count` buffers of `bytes` bytes each.
void queueStart(FrameQueue* queue, size_t count, size_t bytes, FrameSink sink);
// The next buffer to fill, once the writer has finished with it; null after a failed
// write (stop drawing then).
unsigned char* queueNextBuffer(FrameQueue* queue);
// Hands the buffer from queueNextBuffer to the writer.
void queueSubmit(FrameQueue* queue);
// Frames written so far without error.
int64_t queueWritten(FrameQueue* queue);
// Waits until every handed-over frame is written and stops the writer; true when no
// write failed.
bool queueFinish(FrameQueue* queue);
