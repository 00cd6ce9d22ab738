// OSC over UDP: liblo makes the socket and sends the answers; a thread of
// our own empties the socket as datagrams come, into a queue the main
// thread takes once a frame, in the order they came. So a burst, or a
// frame that takes long, loses nothing: the kernel's receive buffer only
// has to hold what arrives while the thread is not running, and it is
// made large. Should the kernel still drop datagrams, they are counted
// (SO_RXQ_OVFL) and the window says how many.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/no_copies.h"
#include "lumivex_live/osc_commands.h"

namespace live {

struct OscMessage {
    std::string address;
    std::vector<OscArg> args;
    std::string host, port;  // the sender's, as numbers
};

// The messages in one datagram (several for a bundle, in their order).
// Bytes that are not OSC give none.
std::vector<OscMessage> decodeOscPacket(const void* data, size_t size);

class OscServer : NoCopies {
public:
    OscServer() = default;
    ~OscServer();

    bool open(int port, std::string& error);
    bool isOpen() const { return server != nullptr; }
    // Every message that came since the last call, oldest first.
    std::vector<OscMessage> take();
    // Datagrams the kernel dropped since the last call (its buffer was full).
    uint32_t takeDropped();
    void reply(const OscMessage& to, const std::vector<OscArg>& values);

private:
    void receive();

    void* server = nullptr;  // lo_server
    int socketFd = -1;
    int wake[2] = {-1, -1};  // a byte here stops the thread
    std::thread receiver;
    std::mutex mutex;
    std::vector<OscMessage> received;  // guarded by mutex
    uint32_t kernelDrops = 0;          // guarded by mutex: the kernel's running count
    uint32_t dropsTaken = 0;
    uint32_t ownDrops = 0;  // guarded by mutex: the queue was full
    static constexpr size_t kMaxWaiting = 100000;
};

}  // namespace live
