// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a connection takes from a stream URL: the host and port to look up,
// and the user name and password written into the address
// ("http://user:secret@host/..."), which are taken out of the URL so that
// libcurl never sends them before the camera asks.
//
// Thread: any.
#include <optional>
#include <string>

namespace media {

struct StreamEndpoint {
    std::string url; // without the user name and password
    std::optional<std::string> user; // from the address, decoded; none when it has none
    std::string password; // from the address, decoded
    std::string host; // as libcurl connects to it; an IPv6 address in brackets
    long port = 0;
};

// Nullopt when libcurl cannot parse the URL; the transfer then fails as it would.
std::optional<StreamEndpoint> streamEndpoint(const std::string& url);

} // namespace media
