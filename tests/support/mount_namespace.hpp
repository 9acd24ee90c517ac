// For a child process: a user and mount namespace of its own, where it may mount file systems
// that no other process sees and that end with it.
#pragma once

namespace km7::test {

// The calling process enters a new user namespace (its own user and group mapped to
// themselves) and a new mount namespace whose mounts propagate nowhere. False when the kernel
// or the container allows neither.
bool EnterOwnMountNamespace();

}  // namespace km7::test
