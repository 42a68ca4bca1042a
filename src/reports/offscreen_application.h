#pragma once
// Painting text needs a QGuiApplication (fonts). The wizard and the tests have one; a command
// line that writes a PDF has none, and gets one here on the offscreen platform, as it never
// shows a window.

namespace kelmora::reports {

// Makes sure a QGuiApplication exists: the one the program made, or one made here on first
// use and kept until the process ends. False when another kind of application object exists.
bool ensureGuiApplication();

}  // namespace kelmora::reports
