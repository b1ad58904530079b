#pragma once
// Who makes a change to a control (a button's click, a slider's move, a link's tap). One from outside the
// game (the player's pointer or keys, a scenario, the bot) is told to the control's observer (a recording
// keeps it); one that game code makes (a listener, a behaviour, a progress bar) is not, as it happens again
// by itself when the recording is played back.

namespace qs {

enum class ChangeBy { Game, Outside };

} // namespace qs
