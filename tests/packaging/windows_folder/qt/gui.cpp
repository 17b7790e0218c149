/*
 * Exports gui(), the length of the string USES() returns.
 */
#include <string>
#ifndef USES
#define USES core
#endif
std::string USES();
__declspec(dllexport) std::size_t gui() { return USES().size(); }
