#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace qm {

class Session;

// What the command line and the page's headless runner share, so both play and print alike.

// Frames of 1/60 s for that many seconds of real time, each followed by afterFrame (when
// given); stops early once stop() says so.
void playSeconds(Session& session, double seconds, const std::function<bool()>& stop = {},
                 const std::function<void()>& afterFrame = {});

// The dump, as outside tools read it: one JSON object on one line.
void printDump(Session& session, std::ostream& out);

// Plays the script at path ("-" reads stdin, ending the wait for a line when a stop is
// asked for), writing its dumps to out. Returns "" or why it stopped.
std::string playScript(const std::string& path, Session& session, std::ostream& out);

}  // namespace qm
