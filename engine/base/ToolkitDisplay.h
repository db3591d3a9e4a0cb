#pragma once
// The toolkit's connection to the X display. The toolkit makes its window system as soon as
// anything asks for its desktop (the look and feel, a font's typeface, the list of screens), and
// that window system connects at once: to the display DISPLAY names, or to ":0.0" when DISPLAY is
// unset. The library connects only once a window or a toolkit call that needs a display is asked
// for; until then the window system is made without one, so a render, a compile, a save or a
// script never reaches an X server. An unset DISPLAY names no display: no guess at ":0".
//
// Xlib's own handlers end the process when a connection breaks (a desktop session that ends, an
// ssh forwarding that drops). Under the library's handlers the process goes on: the connection
// counts as lost, the log says so once, and windows asked for later are refused as without a
// display. Renders never needed the display and go on.

namespace toolkitDisplay
{
// Lets the toolkit connect and, on the message thread once the toolkit's GUI layer is up, makes
// the connection now if the window system was made without one. True when a connection is open
// and unbroken.
bool connect();
// True while the toolkit holds a connection that has not broken; never connects. Message thread.
bool connected();
// Handles the X events that Xlib has already read from the connection into its queue. The
// toolkit's loop handles events only when the connection has something to read, but its own
// requests (a repaint waiting for its picture, a window's attributes) read whatever came
// meanwhile into that queue: a key or a click read so waits there until the next event comes,
// which for a user who pressed Escape and waits may be never. Message thread.
void handleQueuedEvents();
} // namespace toolkitDisplay
