/*
 * Takes OSC messages from a UDP socket on a thread of its own and sends answers from the same
 * port. open binds the socket, makes a wake-up pipe and starts receive, which decodes each
 * datagram and queues its messages under the mutex. The owner collects them with take, reads the
 * losses with takeDropped and answers with reply, which uses the sender's address stored in the
 * message. The destructor writes to the pipe to stop the thread.
 */
#include "lumivex_live/osc_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace live {
namespace {

OscArg argument(char type, const lo_arg* a) {
    OscArg arg;
    switch (type) {
        case LO_INT32: arg.number = a->i; break;
        // A double holds integers exactly up to 2^53; larger 64-bit values are rounded.
        case LO_INT64: arg.number = double(a->h); break;
        case LO_FLOAT: arg.number = a->f; arg.single = true; break;
        case LO_DOUBLE: arg.number = a->d; break;
        // True and false are carried by the type letter alone, so `a` is not read for them.
        case LO_TRUE: arg.number = 1.0; break;
        case LO_FALSE: arg.number = 0.0; break;
        case LO_STRING:
        case LO_SYMBOL:
            arg.isText = true;
            arg.text = &a->s;
            break;
        default:
            // An unsupported type becomes a text naming it, so the message still arrives and an
            // address that wants a number can refuse it.
            arg.isText = true;
            arg.text = std::string("(OSC type ") + type + ")";
            break;
    }
    return arg;
}

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Appends the messages in a packet to `out`, in packet order, going into nested bundles. What was
// decoded before a broken element is kept.
void decodeInto(const unsigned char* data, size_t size, std::vector<OscMessage>& out, int depth) {
    static const char kBundle[] = "#bundle";
    // The comparison covers eight bytes, as sizeof counts the closing zero that OSC also sends.
    // The other eight of the 16 are the time tag, which is skipped: messages are passed on as soon
    // as they arrive.
    if (size >= 16 && std::memcmp(data, kBundle, sizeof(kBundle)) == 0) {
        if (depth > 8) return;  // nesting that deep is no sender's honest work
        for (size_t at = 16; at + 4 <= size;) {
            const uint32_t length = bigEndian32(data + at);
            at += 4;
            // The loop condition keeps `at` within `size`, so the subtraction cannot wrap. A
            // 24-byte element in a 44-byte bundle moves `at` from 16 to 20, then to 44, and the
            // loop ends.
            if (length > size - at) return;
            decodeInto(data + at, length, out, depth + 1);
            at += length;
        }
        return;
    }
    // liblo's parser wants a buffer it may touch.
    std::vector<unsigned char> copy(data, data + size);
    int result = 0;
    lo_message m = lo_message_deserialise(copy.data(), copy.size(), &result);
    if (!m) return;
    const char* path = lo_get_path(copy.data(), ssize_t(copy.size()));
    OscMessage message;
    message.address = path ? path : "";
    const char* types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    const int argc = lo_message_get_argc(m);
    for (int i = 0; i < argc && types; ++i) message.args.push_back(argument(types[i], argv[i]));
    // The arguments have been copied into strings and numbers by now; pointers from `argv` must
    // not be used after this.
    lo_message_free(m);
    out.push_back(std::move(message));
}

// The sender as numbers; an IPv4 sender on an IPv6 socket as plain IPv4.
void senderOf(const sockaddr_storage& from, std::string& host, std::string& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (from.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&from);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
        port = std::to_string(ntohs(a->sin_port));
    } else if (from.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&from);
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr))
            inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], text, sizeof(text));
        else
            inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
        port = std::to_string(ntohs(a->sin6_port));
    }
    // Stays empty for any other address family.
    host = text;
}

}  // namespace

std::vector<OscMessage> decodeOscPacket(const void* data, size_t size) {
    std::vector<OscMessage> out;
    decodeInto(static_cast<const unsigned char*>(data), size, out, 0);
    return out;
}

OscServer::~OscServer() {
    // The thread must have ended before the descriptors are closed, because it polls them. It
    // waits without a time limit, so the byte in the pipe is what wakes it. Without a started
    // thread there is nothing to join.
    if (receiver.joinable()) {
        const char stop = 1;
        if (write(wake[1], &stop, 1) < 0) {
        }
        receiver.join();
    }
    for (int fd : wake)
        if (fd >= 0) close(fd);
    if (socketFd >= 0) close(socketFd);
}

// Call it once per object: assigning a new thread over one still running would end the program. On
// failure no descriptor stays open and no thread runs.
bool OscServer::open(int port, bool ipv6, std::string& error, std::string& note) {
    const std::string portText = std::to_string(port);
    int fd = -1;
    if (ipv6) {
        // Close-on-exec, here and on the pipe, keeps programs started from this one from
        // inheriting the port.
        fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0 && (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT))
            note = "OSC: this system has no IPv6: taking IPv4 senders only";
    }
    if (fd >= 0) {
        // IPv4 senders on the same socket, as v4-mapped addresses, whatever
        // the system's default (net.ipv6.bindv6only).
        const int off = 0;
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(uint16_t(port));
        // The option has to be set before bind, while the socket can still be switched to take
        // both families.
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0 ||
            bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            // The text is built before close, which may change errno.
            error = "OSC: cannot take UDP port " + portText + " on IPv6 and IPv4 (" + std::strerror(errno) +
                    "; another program may hold it)";
            close(fd);
            return false;
        }
        where = "UDP [::]:" + portText + " (IPv6 and IPv4)";
    } else {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(uint16_t(port));
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            error = "OSC: cannot take UDP port " + portText + " (" + std::strerror(errno) +
                    "; another program may hold it)";
            if (fd >= 0) close(fd);
            return false;
        }
        where = "UDP 0.0.0.0:" + portText + " (IPv4)";
    }
    // The pipe exists only to wake the receiver, which could otherwise sit in poll for good while
    // no datagram comes.
    if (pipe2(wake, O_CLOEXEC) != 0) {
        error = "OSC: cannot start its receiver (" + std::string(std::strerror(errno)) + ")";
        close(fd);
        return false;
    }
    // Set before the thread starts, since receive and reply both use it.
    socketFd = fd;
    // A large buffer for bursts: beyond what the system allows only where
    // we may (SO_RCVBUFFORCE), else as much as it allows.
    const int bytes = 8 << 20;
    if (setsockopt(socketFd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0)
        setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    const int on = 1;
    // Asks the kernel to attach its count of datagrams dropped from a full buffer to those it
    // delivers; receive reads it there.
    setsockopt(socketFd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof(on));
    receiver = std::thread([this] { receive(); });
    return true;
}

void OscServer::receive() {
    // Larger than the biggest UDP payload, so a datagram is not cut short.
    std::vector<unsigned char> data(65536);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t)) + 64];
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request goes before datagrams that are still waiting.
        if (fds[1].revents) return;
        // Everything waiting, before the next poll.
        for (;;) {
            sockaddr_storage from{};
            iovec io{data.data(), data.size()};
            // Built afresh for each datagram, because recvmsg overwrites the name and control
            // lengths with what it filled in.
            msghdr header{};
            header.msg_name = &from;
            header.msg_namelen = sizeof(from);
            header.msg_iov = &io;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof(control);
            const ssize_t size = recvmsg(socketFd, &header, MSG_DONTWAIT);
            // Normally this means the queue is empty and it is time to poll again. An empty
            // datagram returns 0 and passes through, giving no message.
            if (size < 0) break;
            std::vector<OscMessage> messages = decodeOscPacket(data.data(), size_t(size));
            std::string host, port;
            senderOf(from, host, port);
            // Taken after decoding, so a caller of take waits only for the queueing. It is
            // released at the end of each datagram.
            std::lock_guard<std::mutex> lock(mutex);
            // The count is a running total since the socket was opened, so it replaces the old
            // value instead of being added. It comes with a datagram, so losses show once a later
            // one arrives.
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                    std::memcpy(&kernelDrops, CMSG_DATA(c), sizeof(kernelDrops));
            for (OscMessage& m : messages) {
                // A sender flooding a window that stopped drawing must not
                // take all its memory: beyond this, messages are counted lost.
                if (received.size() >= kMaxWaiting) {
                    ++ownDrops;
                    continue;
                }
                m.host = host;
                m.port = port;
                // The raw address is kept beside the readable host: on the IPv6 socket an IPv4
                // sender stays in mapped form here, which is what sendto needs there.
                m.from = from;
                m.fromSize = header.msg_namelen;
                received.push_back(std::move(m));
            }
        }
    }
}

std::vector<OscMessage> OscServer::take() {
    std::vector<OscMessage> out;
    std::lock_guard<std::mutex> lock(mutex);
    // Swapping keeps the lock short and leaves an empty queue; messages come out in the order they
    // arrived.
    out.swap(received);
    return out;
}

uint32_t OscServer::takeDropped() {
    std::lock_guard<std::mutex> lock(mutex);
    // Losses since the last call, from both places. With 4294967290 taken and the kernel now at 4,
    // the difference is 10. The kernel's losses are datagrams, while `ownDrops` counts single
    // messages.
    const uint32_t dropped = kernelDrops - dropsTaken + ownDrops;  // the kernel's count wraps; so does this
    dropsTaken = kernelDrops;
    ownDrops = 0;
    return dropped;
}

void OscServer::reply(const OscMessage& to, const std::vector<OscArg>& values) {
    // Without a socket or a sender's address there is nowhere to answer.
    if (socketFd < 0 || to.fromSize == 0) return;
    lo_message m = lo_message_new();
    // Numbers go out as 32-bit floats unless marked whole, as an option's position is.
    for (const OscArg& v : values) {
        if (v.isText)
            lo_message_add_string(m, v.text.c_str());
        else if (v.whole)
            lo_message_add_int32(m, int32_t(v.number));
        else
            lo_message_add_float(m, float(v.number));
    }
    size_t size = 0;
    // From the port OSC is taken on, to the sender's own address and port.
    if (void* data = lo_message_serialise(m, to.address.c_str(), nullptr, &size)) {
        // Does not wait and does not look at the result: an answer that cannot be sent at once is
        // lost, and the caller is not held up.
        sendto(socketFd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to.from), to.fromSize);
        // Given no buffer, liblo allocates one with malloc, which the caller has to free.
        free(data);
    }
    lo_message_free(m);
}

}  // namespace live
