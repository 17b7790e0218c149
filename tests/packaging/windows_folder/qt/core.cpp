/*
 * Exports a function returning "core", called core unless NAME is predefined.
 */
#include <string>
#ifndef NAME
#define NAME core
#endif
__declspec(dllexport) std::string NAME() { return "core"; }
