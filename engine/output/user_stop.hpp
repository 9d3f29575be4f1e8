// The user's Stop while a command is printing. The command loop asks the
// front end for a stop only between commands; a command that prints a line
// for each of many observations would otherwise send every line before the
// stop is seen. OUTBUF therefore asks now and then between the lines it
// sends: once the front end answers with a stop, the command's further lines
// are not sent (the front end drops them after a Stop anyway), commands that
// print for each observation end their loop early, and the stop waits here
// until the command loop's next poll acts on it, after the command has ended.
#pragma once

namespace vk {

// Called by OUTBUF after each line it sent to the front end; asks for a stop
// every so many lines. True while a stop has come and waits for the command
// loop.
bool poll_stop_while_printing();
// A stop has come during the current command (windowed modes only).
bool stop_pending();
// The command loop takes the pending stop: true once for each stop that came.
bool take_pending_stop();

}  // namespace vk
