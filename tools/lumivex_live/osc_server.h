// OSC over UDP through liblo: a server polled once a frame from the main
// thread (no thread of its own, so a message acts between two frames like
// a key does). Messages come out as plain data for osc_commands; answers to
// queries go back to the sender from the same port.
#pragma once

#include <string>
#include <vector>

#include "common/no_copies.h"
#include "lumivex_live/osc_commands.h"

namespace live {

struct OscMessage {
    std::string address;
    std::vector<OscArg> args;
    std::string host, port;  // the sender's
};

class OscServer : NoCopies {
public:
    OscServer() = default;
    ~OscServer();

    bool open(int port, std::string& error);
    bool isOpen() const { return server != nullptr; }
    // Every message that came since the last call.
    std::vector<OscMessage> take();
    void reply(const OscMessage& to, const std::vector<OscArg>& values);

private:
    void* server = nullptr;  // lo_server
    std::vector<OscMessage> received;
};

}  // namespace live
