/*
 * Writes queued pictures to PNG files on one worker thread. add() appends a job and wakes run(),
 * which takes jobs from the front, writes each through writePictureJob() and leaves the result in
 * `done` for take(). `lock` guards the queue, the results and both flags, and is released while a
 * picture is written. The destructor lets the queue run empty before it joins.
 */
#include "lumivex_live/picture_writer.h"

#include "lumivex_live/output_names.h"
#include "media/image_io.h"
#include "media/pending_file.h"

namespace live {

PictureResult writePictureJob(const PictureJob& job) {
    auto write = [&](const std::string& file, std::string& error) { return media::writePng(file, job.picture, error); };
    PictureResult result;
    result.named = !job.path.empty();
    if (job.path.empty()) {
        // A key's: a new file, never one that exists.
        result.ok = saveUnderFreeName(job.folder, "png", job.asked, write, result.saved, result.error);
    } else {
        media::PendingFile pending;
        result.saved = job.path;
        // Each step runs only if the one before it succeeded, so a failed write is never
        // committed.
        result.ok = pending.create(job.path, result.error) && write(pending.path(), result.error) &&
                    pending.commit(result.error);
    }
    return result;
}

PictureWriter::PictureWriter() : thread([this] { run(); }) {}

PictureWriter::~PictureWriter() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    woken.notify_all();
    thread.join();
}

void PictureWriter::add(PictureJob job) {
    {
        std::lock_guard<std::mutex> hold(lock);
        jobs.push_back(std::move(job));
    }
    woken.notify_all();
}

std::vector<PictureResult> PictureWriter::take() {
    std::vector<PictureResult> out;
    std::lock_guard<std::mutex> hold(lock);
    out.swap(done);
    return out;
}

void PictureWriter::finish() {
    std::unique_lock<std::mutex> hold(lock);
    idle.wait(hold, [this] { return jobs.empty() && !busy; });
}

void PictureWriter::run() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        woken.wait(hold, [this] { return stopping || !jobs.empty(); });
        // Every picture asked for is written, even at the end.
        if (jobs.empty()) return;
        PictureJob job = std::move(jobs.front());
        jobs.pop_front();
        // Set before unlocking: with the last job taken, `jobs` is empty while its file is still
        // being written, and finish() needs `busy` to keep waiting.
        busy = true;
        hold.unlock();
        PictureResult result = writePictureJob(job);
        hold.lock();
        busy = false;
        // Stored in the same hold of the lock that clears `busy`, so take() finds this result once
        // finish() returns.
        done.push_back(std::move(result));
        idle.notify_all();
    }
}

}  // namespace live
