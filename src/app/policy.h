#pragma once
// The content security policy sent with every page the host serves.
#include <string>
#include <string_view>

namespace kovra::app {

// Pictures and media from any http(s) address, connections to any http/https/ws/wss server,
// scripts only from the host itself.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' http: https: blob: data:; media-src 'self' http: https: blob:; "
    "connect-src 'self' http: https: ws: wss:; object-src 'none'; base-uri 'self'; form-action 'self'";

// The word in the page shell's inline style block that each answer replaces by a fresh nonce.
inline constexpr std::string_view kNoncePlaceholder = "__KOVRA_NONCE__";

// The policy with `'nonce-<nonce>'` added to its style directive.
std::string policy_with_nonce(std::string_view nonce);

// 144 random bits, base64.
std::string make_nonce();

}  // namespace kovra::app
