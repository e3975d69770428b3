// Any forwarding header from a trusted front server gives a client, unmapped, or the unreadable
// client; only the rightmost entry counts; an address written in any of the forms front
// servers use reads as itself; and no header is believed from any other peer.
#include "server/http/client_address.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace asio = boost::asio;

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

const asio::ip::address proxy = asio::ip::make_address("127.0.0.1");
const asio::ip::address mapped_proxy = asio::ip::make_address("::ffff:127.0.0.1");
const asio::ip::address stranger = asio::ip::make_address("198.51.100.9");
const std::vector<asio::ip::address> trusted = {proxy, asio::ip::make_address("::1")};

bool v4_mapped(const asio::ip::address& a) { return a.is_v6() && a.to_v6().is_v4_mapped(); }

// An address from the first bytes, written in one of the forms front servers use.
struct Written {
    asio::ip::address address;
    std::string text;
};
Written written_address(const uint8_t* data) {
    const uint8_t form = data[0];
    Written w;
    if (form % 2 == 0) {
        asio::ip::address_v4::bytes_type bytes;
        std::copy(data + 1, data + 1 + bytes.size(), bytes.begin());
        w.address = asio::ip::address_v4(bytes);
        w.text = w.address.to_string();
        if (form & 2) {
            w.text += ":" + std::to_string(data[17] | data[18] << 8);
        }
    } else {
        asio::ip::address_v6::bytes_type bytes;
        std::copy(data + 1, data + 1 + bytes.size(), bytes.begin());
        const asio::ip::address_v6 v6(bytes);
        // A mapped address is its IPv4 client.
        w.address = v6.is_v4_mapped()
                        ? asio::ip::address(asio::ip::make_address_v4(asio::ip::v4_mapped, v6))
                        : asio::ip::address(v6);
        w.text = v6.to_string();
        if (form & 2) {
            w.text = "[" + w.text + "]";
            if (form & 4) {
                w.text += ":" + std::to_string(data[17] | data[18] << 8);
            }
        }
    }
    if (form & 8) {
        w.text = "\"" + w.text + "\"";
    }
    if (form & 16) {
        w.text = " \t" + w.text + " ";
    }
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The header's text, once as X-Forwarded-For and once as X-Real-IP.
    const std::string header(reinterpret_cast<const char*>(data), size);
    for (const bool as_forwarded : {true, false}) {
        const std::optional<std::string_view> forwarded =
            as_forwarded ? std::optional<std::string_view>(header) : std::nullopt;
        const std::optional<std::string_view> real_ip =
            as_forwarded ? std::nullopt : std::optional<std::string_view>(header);
        const asio::ip::address client = request_client(mapped_proxy, trusted, forwarded, real_ip);
        if (v4_mapped(client)) {
            fail("a client was answered as a mapped address");
        }
        if (request_client(stranger, trusted, forwarded, real_ip) != stranger) {
            fail("a header was believed from a peer that is no front server");
        }
        if (request_client(proxy, trusted, forwarded, real_ip) != client) {
            fail("a trusted proxy's client depended on how its socket showed it");
        }
    }
    // Only the rightmost entry: one added after the text is the client, and one added before
    // changes nothing while the text holds an entry of its own.
    const asio::ip::address client = request_client(proxy, trusted, header, std::nullopt);
    if (request_client(proxy, trusted, header + ", 192.0.2.7", std::nullopt) !=
        asio::ip::make_address("192.0.2.7")) {
        fail("an entry added on the right was not taken");
    }
    if (header.find_first_not_of(" \t,") != std::string::npos &&
        request_client(proxy, trusted, "192.0.2.8, " + header, std::nullopt) != client) {
        fail("an entry left of the rightmost changed the client");
    }
    if (request_client(proxy, trusted, header + " ,, ", std::nullopt) != client) {
        fail("empty entries on the right changed the client");
    }

    if (size >= 19) {
        const Written w = written_address(data);
        if (request_client(proxy, trusted, "203.0.113.1," + w.text, std::nullopt) != w.address ||
            request_client(proxy, trusted, std::nullopt, w.text) != w.address) {
            std::fprintf(stderr, "written as '%s'\n", w.text.c_str());
            fail("an address written as front servers write it read as another");
        }
    }
    return 0;
}
