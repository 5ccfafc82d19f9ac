// The mail password in the desktop's Secret Service (GNOME Keyring, KWallet)
// through libsecret: one item per server, port and user with the attributes
// service = "kelmar32-smtp", server, port and user, so that
//   secret-tool store --label=kelmar service kelmar32-smtp server S port P user U
// stores one by hand. Where no Secret Service answers, the password is kept
// in this process only. No password is ever written to a file or a log.
#pragma once

#include <optional>
#include <string>
#include <tuple>

struct SecretKey {
    std::string server;
    unsigned port = 0;
    std::string user;

    bool operator==(const SecretKey&) const = default;
    // An order for keeping keys in a map.
    bool operator<(const SecretKey& other) const {
        return std::tie(server, port, user) < std::tie(other.server, other.port, other.user);
    }
};

// True when a Secret Service answers on the session bus.
bool SecretServiceAvailable();

// Stores the password for the key: in the Secret Service when one answers,
// else in this process only. False when neither could keep it.
bool StoreSmtpPassword(const SecretKey& key, const std::string& password);

// The stored password, from the Secret Service or this process; none when
// nothing is stored for the key.
std::optional<std::string> LookupSmtpPassword(const SecretKey& key);
