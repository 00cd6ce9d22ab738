// Who may drive the show over OSC (--osc-allow): "any", IPv4 and IPv6
// addresses, ranges written as address/prefix ("10.0.0.0/8", "fd00::/8"),
// and machine names, resolved once at the start. Anything else is a
// mistake on the command line: an allow-list that lets nobody in while the
// window says it takes OSC would fail silently on stage.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace live {

struct OscSenders {
    bool any = false;
    struct Range {
        bool v6 = false;
        std::array<uint8_t, 16> address{};  // IPv4 in the first 4 bytes
        int prefix = 0;                     // leading bits that must match
    };
    std::vector<Range> ranges;
};

// A name to its addresses as numbers; false when it has none.
using NameResolver = std::function<bool(const std::string& name, std::vector<std::string>& addresses)>;
// The system's resolver (/etc/hosts, DNS).
bool resolveMachineName(const std::string& name, std::vector<std::string>& addresses);

// The entries as given (one each). False with a message naming the first
// entry that is none of the above or whose name does not resolve.
bool parseOscSenders(const std::vector<std::string>& entries, const NameResolver& resolve, OscSenders& senders,
                     std::string& error);

// Whether the sender at `host` (numbers, as the socket gives them) is let
// in. An IPv4-mapped IPv6 sender counts as its IPv4 address, and this
// machine's IPv6 loopback as 127.0.0.1.
bool oscSenderAllowed(const std::string& host, const OscSenders& senders);

// Whether a sender let in may come over IPv6 (any, an IPv6 address or
// range, or this machine, whose ::1 counts as 127.0.0.1): then OSC must be
// taken on IPv6 too.
bool oscSendersOverIpv6(const OscSenders& senders);

}  // namespace live
