#pragma once
// What a plain fuzz driver (fuzz_plain_main.cpp) needs of its target's
// folder: the input to start from when the seed folder is empty, the
// generator's seed, and the tokens that mutations insert.

#include <string>
#include <vector>

struct FuzzPlainSetup {
    std::string emptySeed;
    unsigned randomSeed;
    std::vector<std::string> tokens;
};

// Defined once per driver, beside its fuzz target.
const FuzzPlainSetup& fuzzPlainSetup();
