#pragma once

namespace qm::signals {

// SIGINT and SIGTERM ask the game to end in order (save, flush) instead of dying.
void install();
bool stopRequested();
int lastSignal();

}  // namespace qm::signals
