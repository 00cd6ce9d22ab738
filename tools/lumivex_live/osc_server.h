// OSC over UDP: a socket of our own (liblo reads and writes the messages),
// IPv4, or IPv6 that takes IPv4 too (dual stack) when the senders let in
// may come over IPv6. A thread of our own empties it as datagrams come,
// into a queue the main
// thread takes once a frame, in the order they came. So a burst, or a
// frame that takes long, loses nothing: the kernel's receive buffer only
// has to hold what arrives while the thread is not running, and it is
// made large. Should the kernel still drop datagrams, they are counted
// (SO_RXQ_OVFL) and the window says how many.
#pragma once

#include <sys/socket.h>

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
    std::string host, port;  // the sender's, as numbers (a v4-mapped sender as plain IPv4)
    sockaddr_storage from{};  // where an answer goes
    socklen_t fromSize = 0;
};

// The messages in one datagram (several for a bundle, in their order).
// Bytes that are not OSC give none.
std::vector<OscMessage> decodeOscPacket(const void* data, size_t size);

class OscServer : NoCopies {
public:
    OscServer() = default;
    ~OscServer();

    // Takes UDP `port` on every address of this machine: IPv4 only, or
    // with `ipv6` one socket for both families (IPv4 only, with a note in
    // `note`, where the system has no IPv6).
    bool open(int port, bool ipv6, std::string& error, std::string& note);
    bool isOpen() const { return socketFd >= 0; }
    // Where it listens, for the start line: "UDP 0.0.0.0:9000 (IPv4)" or
    // "UDP [::]:9000 (IPv6 and IPv4)".
    const std::string& listening() const { return where; }
    // Every message that came since the last call, oldest first.
    std::vector<OscMessage> take();
    // Datagrams the kernel dropped since the last call (its buffer was full).
    uint32_t takeDropped();
    void reply(const OscMessage& to, const std::vector<OscArg>& values);

private:
    void receive();

    int socketFd = -1;
    std::string where;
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
