#pragma once

// What the common part of ChildProcess (child_process.cpp) takes from the file of each
// system, which holds the rest of it.

#include <cstddef>
#include <cstdint>

namespace varirid::child_process_system {

// Reads what the child wrote into the pipe whose end `from` is ours: the bytes read, 0 at
// its end or on an error.
std::size_t readPipe(std::intptr_t from, char* buffer, std::size_t size);

// Ends the child `process` (as noted by noteRunning) at once, with its process group
// where it has one; for a program that ends at once.
void endNow(std::intptr_t process);

// The children that run now, for endChildrenAtExit().
void noteRunning(std::intptr_t process);
void noteEnded(std::intptr_t process);

}  // namespace varirid::child_process_system
