#include "lumivex_live/osc_server.h"

#include <lo/lo.h>

namespace live {
namespace {

std::string lastError;

void onError(int number, const char* message, const char* where) {
    lastError = std::string(message ? message : "unknown error") + (where ? std::string(" (") + where + ")" : "") +
                " [liblo " + std::to_string(number) + "]";
}

int onMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message message, void* received) {
    OscMessage m;
    m.address = path ? path : "";
    for (int i = 0; i < argc; ++i) {
        const lo_arg* a = argv[i];
        OscArg arg;
        switch (types[i]) {
            case LO_INT32: arg.number = a->i; break;
            case LO_INT64: arg.number = double(a->h); break;
            case LO_FLOAT: arg.number = a->f; break;
            case LO_DOUBLE: arg.number = a->d; break;
            case LO_TRUE: arg.number = 1.0; break;
            case LO_FALSE: arg.number = 0.0; break;
            case LO_STRING:
            case LO_SYMBOL:
                arg.isText = true;
                arg.text = &a->s;
                break;
            default:
                arg.isText = true;
                arg.text = std::string("(OSC type ") + types[i] + ")";
                break;
        }
        m.args.push_back(arg);
    }
    const lo_address from = lo_message_get_source(message);
    if (from) {
        const char* host = lo_address_get_hostname(from);
        const char* port = lo_address_get_port(from);
        m.host = host ? host : "";
        m.port = port ? port : "";
    }
    static_cast<std::vector<OscMessage>*>(received)->push_back(std::move(m));
    return 0;
}


}  // namespace

OscServer::~OscServer() {
    if (server) lo_server_free(static_cast<lo_server>(server));
}

bool OscServer::open(int port, std::string& error) {
    lastError.clear();
    const std::string portText = std::to_string(port);
    lo_server s = lo_server_new_with_proto(portText.c_str(), LO_UDP, onError);
    if (!s) {
        error = "OSC: cannot take UDP port " + portText + " (another program may hold it; liblo says: " +
                (lastError.empty() ? "no reason given" : lastError) + ")";
        return false;
    }
    lo_server_add_method(s, nullptr, nullptr, onMessage, &received);
    server = s;
    return true;
}


std::vector<OscMessage> OscServer::take() {
    if (server)
        while (lo_server_recv_noblock(static_cast<lo_server>(server), 0) > 0) {
        }
    std::vector<OscMessage> out;
    out.swap(received);
    return out;
}

void OscServer::reply(const OscMessage& to, const std::vector<OscArg>& values) {
    if (!server || to.host.empty() || to.port.empty()) return;
    lo_address target = lo_address_new(to.host.c_str(), to.port.c_str());
    if (!target) return;
    lo_message m = lo_message_new();
    for (const OscArg& v : values) {
        if (v.isText)
            lo_message_add_string(m, v.text.c_str());
        else
            lo_message_add_float(m, float(v.number));
    }
    lo_send_message_from(target, static_cast<lo_server>(server), to.address.c_str(), m);
    lo_message_free(m);
    lo_address_free(target);
}

}  // namespace live
