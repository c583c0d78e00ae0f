// The floor for the whole-program timing: a trivial C++ program, built and linked
// like series-solver, that reads its standard input and exits.
#include <iostream>
#include <limits>

int main() { std::cin.ignore(std::numeric_limits<std::streamsize>::max()); }
