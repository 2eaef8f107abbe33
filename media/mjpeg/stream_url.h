// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Stream URLs: how a camera's address setting becomes one, and the checks
// made before any connection is tried, so that an address built from an empty
// or broken setting gives "invalid URL" instead of endless retries.
//
// Thread: any.
#include <string>

namespace media {

// True for an http:// or https:// URL with a non-empty host that libcurl can
// parse. "http:///axis-cgi/mjpg/video.cgi" (empty host) is not valid.
bool isValidStreamUrl(const std::string& url);

// True when the URL's host is the any-address (0.0.0.0 in any of its
// spellings, or [::]): an address to listen on, never one of a camera.
bool hasAnyAddressHost(const std::string& url);

// The stream URL for a camera's address setting: the setting itself when it
// is a whole URL (it starts with "http://", "https://", "rtsp://" or
// "rtsps://", in any case), else
// "http://" + address + "/axis-cgi/mjpg/video.cgi" with the address as stored.
std::string streamUrlForAddress(const std::string& address);

// The URL as it may be shown to a person: everything between the scheme and
// the last '@' ("http://user:pa#ss@host/..." shows as "http://host/..."), so
// that no user name or password shows, whether the URL parses or not.
std::string urlForDisplay(const std::string& url);

// True when urlForDisplay hides more than the user name and password: an '@'
// past the host ("http://root:12/ss@host/v" connects to "root", port 12).
// libcurl's own error texts name that host and port, so they are not shown.
bool displayHidesHost(const std::string& url);

} // namespace media
