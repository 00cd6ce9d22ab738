// Screenshots written on a thread of their own: encoding a PNG takes
// longer than a frame, and a frame loop that waited for it would make a
// recording repeat a frame for every screenshot taken meanwhile. The
// pictures are written in the order asked; what became of each comes back
// to the frame loop, which says it.
#pragma once

#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/no_copies.h"
#include "media/image.h"

namespace live {

struct PictureJob {
    media::Image picture;
    std::string path;    // the file named on the command line (replaced); "" for a new name
    std::string folder;  // where a new name goes
    std::time_t asked = 0;
};

struct PictureResult {
    bool ok = false;
    bool named = false;  // the job named its file
    std::string saved;   // the file written
    std::string error;
};

// Writes one job now (on whatever thread calls it).
PictureResult writePictureJob(const PictureJob& job);

class PictureWriter : NoCopies {
public:
    PictureWriter();
    ~PictureWriter();

    void add(PictureJob job);
    // What was written (or failed) since the last call, in order.
    std::vector<PictureResult> take();
    // Waits until every picture asked for is written.
    void finish();

private:
    void run();

    std::mutex lock;
    std::condition_variable woken, idle;
    std::deque<PictureJob> jobs;  // guarded by lock
    std::vector<PictureResult> done;  // guarded by lock
    bool busy = false, stopping = false;  // guarded by lock
    std::thread thread;
};

}  // namespace live
