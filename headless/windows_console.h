#pragma once

// What a console program needs on Windows beyond the C library, with stand-ins that do
// nothing elsewhere: the arguments in UTF-8 and standard output without text mode.

namespace varirid {

// The program's arguments in UTF-8. On Windows the narrow argv is in the local code page,
// so they are read wide from the system instead; elsewhere argv is returned as it is.
char** utf8Arguments(int argc, char** argv);

// Standard output in binary mode: on Windows text mode would add a carriage return before
// every byte 10 of the numbers written there.
void useBinaryStandardOutput();

}  // namespace varirid
