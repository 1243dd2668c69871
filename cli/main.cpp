#include "CommandLine.h"

#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    // The zoom text is read with the user's decimal separator.
    std::setlocale(LC_ALL, "");
    return RunCommandLine({argv + 1, argv + argc}, std::cout, std::cerr);
}
