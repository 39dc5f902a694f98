// Writes the template database at version 1 to the path given.
#include "db/Schema.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tolvaneMakeTemplate <brix.db>\n";
        return 2;
    }
    try {
        TSchema::CreateVersion1(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
