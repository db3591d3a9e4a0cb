#pragma once
// The exported interface's edit lock: the change manager's lock. Every call that changes items
// holds it over the whole change (the node system announces its edits under the same lock), and
// so do the calls that any thread may make while they read items (picking, setting the render
// target, material previews, the settings' getters) and the engine's stop: none of them meets an
// item that an edit is writing or destroying. The editing thread reads items without it.
//
// It comes first in the lock order (docs/architecture.md): take it before any lock of the engine
// or the notification handler, after the message manager's lock, and never hold it while waiting
// for the message thread.

#include <mutex>

#include "nodes/ChangeManager.h"

namespace apiEditLock
{
// An empty lock while no change manager exists (before the start, after the stop).
[[nodiscard]] inline ChangeManager::LockHold hold()
{
    return ChangeManager::holdLock();
}
} // namespace apiEditLock
