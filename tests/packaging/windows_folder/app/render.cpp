/*
 * Prints "render" and a newline, then ends with 0.
 */
#include <iostream>
int main() { std::cout << "render\n"; }
