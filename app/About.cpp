/*
 * Builds the text that closes the program's --help output, kept as one raw string so that its
 * columns print as typed.
 */
#include "app/About.h"

namespace qm {

std::string helpFooter() {
    // Line breaks and leading spaces here are output, and the text starts right after the
    // parenthesis so that no blank line comes first. The codes follow runCli: fail gives 1 or 2,
    // and stoppedCode adds 128 to the signal, so SIGINT (2) ends as 130.
    return R"(Environment:
  QUELLMARK_FONT           a font file to set the texts in, before the installed fonts
  QUELLMARK_AD_MEDIA_ID, QUELLMARK_AD_MEDIA_NAME, QUELLMARK_AD_MEDIA_KEY,
  QUELLMARK_AD_CHANNEL, QUELLMARK_AD_CLIENT_ID
                           the ad settings, over those of ads.conf
  XDG_DATA_HOME            the save's folder (default ~/.local/share)
  XDG_CONFIG_HOME          the settings' folder (default ~/.config)
  XDG_STATE_HOME           the crash log's folder (default ~/.local/state)
                           an XDG_* folder that is not an absolute path is ignored

Files:
  $XDG_DATA_HOME/quellmark/prefs.sqlite3    the save (.backup, .lock beside it)
  $XDG_CONFIG_HOME/quellmark/settings.ini   the sound switch
  $XDG_CONFIG_HOME/quellmark/ads.conf       the ad settings
  $XDG_STATE_HOME/quellmark/crash.log       the last lines of the log after a crash

Exit codes:
  0        the game ended in order
  1        it could not go on: a save in use or unwritable, a save that failed at the end,
           no font for its texts, no display, an output file it cannot write
  2        a bad flag or script line
  128+N    ended by signal N after saving (130 SIGINT, 143 SIGTERM), or a crash
)";
}

}  // namespace qm
