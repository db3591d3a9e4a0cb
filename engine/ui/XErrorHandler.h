#pragma once
// Xlib's own handler for protocol errors prints the error and exits the process. The toolkit
// replaces it only in its own applications, not in a library like ours, so a harmless race (the
// window manager drops a window frame between two of the toolkit's questions about it, as
// happens when a window is hidden and shown again at once) would end the host program. While
// the application runs, such errors are ignored, as the toolkit's applications ignore them.

// Installs the ignoring handler, loading Xlib if the toolkit has not yet; false where Xlib is
// not there (the toolkit then has no windows either).
bool installXErrorHandler();
// Puts back the handler that was there before; nothing when none was installed.
void removeXErrorHandler();
