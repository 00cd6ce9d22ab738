/*
 * Turns the allow-list entries into address ranges and tests senders against them. parseOscSenders
 * makes each address, range or resolved name a Range, and numericAddress gives entries and senders
 * the same form, so an IPv4-mapped address matches plain IPv4 entries. oscSenderAllowed then
 * compares leading bits, while oscSendersOverIpv6 reads the same ranges to tell which socket is
 * needed. Names are resolved during parsing, so checking a sender needs no lookup.
 */
#include "lumivex_live/osc_senders.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

namespace live {
namespace {

// A single address becomes a range with every bit fixed, 32 or 128. On failure `r` is left
// untouched.
bool numericAddress(const std::string& text, OscSenders::Range& r) {
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        r.v6 = false;
        std::memcpy(r.address.data(), &v4, 4);
        r.prefix = 32;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            r.v6 = false;
            std::memcpy(r.address.data(), &v6.s6_addr[12], 4);
            r.prefix = 32;
            return true;
        }
        r.v6 = true;
        std::memcpy(r.address.data(), &v6, 16);
        r.prefix = 128;
        return true;
    }
    return false;
}

// Letters, digits, '-' and '.', with at least one letter: a name, not a
// mistyped address ("256.1.1.1" is no name).
bool looksLikeName(const std::string& text) {
    bool letter = false;
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            letter = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    }
    // An empty text has no letter, so `front` is not reached for it.
    return letter && text.front() != '-' && text.front() != '.';
}

bool inRange(const OscSenders::Range& r, bool v6, const uint8_t* address) {
    if (r.v6 != v6) return false;
    const int whole = r.prefix / 8, bits = r.prefix % 8;
    if (std::memcmp(r.address.data(), address, size_t(whole)) != 0) return false;
    // Must return here: with prefix 32 the next index is 4, past the end of a four-byte address.
    if (bits == 0) return true;
    const uint8_t mask = uint8_t(0xff << (8 - bits));
    return (r.address[size_t(whole)] & mask) == (address[whole] & mask);
}

}  // namespace

bool resolveMachineName(const std::string& name, std::vector<std::string>& addresses) {
    addrinfo hints{};
    // One socket type, so the resolver does not list an address once for each type. The family
    // stays unset, which asks for IPv4 and IPv6 alike.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return false;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = "";
        if (a->ai_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof(text));
        else if (a->ai_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof(text));
        if (text[0]) addresses.push_back(text);
    }
    freeaddrinfo(found);
    return !addresses.empty();
}

bool parseOscSenders(const std::vector<std::string>& entries, const NameResolver& resolve, OscSenders& senders,
                     std::string& error) {
    senders = OscSenders();
    for (const std::string& entry : entries) {
        const std::string wrong = "--osc-allow " + entry + ": ";
        if (entry == "any") {
            // Later entries are still checked, so a mistake after "any" is reported too.
            senders.any = true;
            continue;
        }
        OscSenders::Range r;
        const size_t slash = entry.find('/');
        if (slash != std::string::npos) {
            const std::string bits = entry.substr(slash + 1);
            if (!numericAddress(entry.substr(0, slash), r) || bits.empty() || bits.size() > 3 ||
                bits.find_first_not_of("0123456789") != std::string::npos || std::stoi(bits) > (r.v6 ? 128 : 32)) {
                error = wrong + "not a range (an address, /, then 0 .. 32 bits for IPv4 or 0 .. 128 for IPv6)";
                return false;
            }
            r.prefix = std::stoi(bits);
            senders.ranges.push_back(r);
            continue;
        }
        if (numericAddress(entry, r)) {
            senders.ranges.push_back(r);
            continue;
        }
        if (!looksLikeName(entry)) {
            const bool port = entry.find(':') != std::string::npos && entry.find('.') != std::string::npos;
            error = wrong + (port ? "a sender is let in by its address alone, without a port"
                                  : "not an IPv4 or IPv6 address, a range (10.0.0.0/8), a machine's name or any");
            return false;
        }
        std::vector<std::string> addresses;
        if (!resolve(entry, addresses)) {
            error = wrong + "no machine of that name is known here";
            return false;
        }
        // A name lets in every address it resolved to, of either family.
        for (const std::string& a : addresses)
            if (numericAddress(a, r)) senders.ranges.push_back(r);
    }
    return true;
}

bool oscSenderAllowed(const std::string& host, const OscSenders& senders) {
    if (senders.any) return true;
    OscSenders::Range sender;
    // A host that is not a numeric address is refused. With no ranges at all, so is everyone.
    if (!numericAddress(host, sender)) return false;
    static const uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const uint8_t kLoopback4[4] = {127, 0, 0, 1};
    const bool loopback6 = sender.v6 && std::memcmp(sender.address.data(), kLoopback6, 16) == 0;
    for (const OscSenders::Range& r : senders.ranges) {
        if (inRange(r, sender.v6, sender.address.data())) return true;
        if (loopback6 && inRange(r, false, kLoopback4)) return true;
    }
    return false;
}

bool oscSendersOverIpv6(const OscSenders& senders) {
    static const uint8_t kLoopback4[4] = {127, 0, 0, 1};
    if (senders.any) return true;
    for (const OscSenders::Range& r : senders.ranges)
        if (r.v6 || inRange(r, false, kLoopback4)) return true;
    return false;
}

}  // namespace live
