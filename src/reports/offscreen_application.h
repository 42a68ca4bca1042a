#pragma once
// Painting text needs a QGuiApplication (fonts). The wizard and the tests have one; a command
// line that writes a PDF has none, and gets one here on the offscreen platform, as it never
// shows a window.

namespace kelmora::reports {

// Makes sure a QGuiApplication exists: the one the program made, or one made here on first
// use and kept until releaseGuiApplication(). False when another kind of application object
// exists.
bool ensureGuiApplication();
// Ends the application made here, if any (Qt wants it gone before main() returns).
void releaseGuiApplication();

}  // namespace kelmora::reports
