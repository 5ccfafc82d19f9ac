// The calls into libsecret, the only place that knows it. Each is
// synchronous (libsecret runs a main context of its own for it) and may wait
// as long as the service makes it: the store runs them on worker threads.
// They take copies and return values, so an abandoned call owns what it uses.
#pragma once

#include "platform/base/SecretString.h"
#include "platform/secret/SecretStore.h"

namespace libsecret {

// Done when the service answers and a session opens, else NoService.
SecretResult Probe();

// The first item for the key, its secret loaded when unlocked: Done (with
// password), Locked, NotStored, NoService or Failed. With unlock, a locked
// item is unlocked first, which may raise the keyring's dialog.
SecretLookup Search(const SecretKey& key, bool unlock);
SecretLookup Search(const HookSecretKey& key, bool unlock);

// Whether storing into the default collection can go ahead without a
// dialog: Done when it is unlocked, Locked when it is locked or missing (a
// store would prompt to unlock or create it), or NoService.
SecretResult DefaultCollectionState();

// Stores (or replaces) the key's item in the default collection; may raise
// the keyring's dialog when that is locked. Done, Locked, NoService or Failed.
SecretResult Store(const SecretKey& key, const SecretString& password);
SecretResult Store(const HookSecretKey& key, const SecretString& secret);

// Deletes the key's unlocked items: Done, NotStored, NoService or Failed.
SecretResult Clear(const SecretKey& key);
SecretResult Clear(const HookSecretKey& key);

}  // namespace libsecret
