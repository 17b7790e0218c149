/*
 * Exports plugin() under its unmangled C name, forwarding to gui().
 */
#include <cstddef>
std::size_t gui();
extern "C" __declspec(dllexport) std::size_t plugin() { return gui(); }
