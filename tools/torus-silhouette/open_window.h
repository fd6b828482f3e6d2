#pragma once

// Opens the window and runs it until it is closed; quitAfterFirstPaint ends it once its first
// frame is painted. Where there is none to open (no display, or a build without the window) it
// says so in one line. Returns the exit status.
int OpenWindow(int argc, char** argv, bool quitAfterFirstPaint);
