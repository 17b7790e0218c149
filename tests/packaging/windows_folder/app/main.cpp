/*
 * The exit code is 0 only if core() returns "core".
 */
#include <string>
std::string core();
int main() { return core() == "core" ? 0 : 1; }
