// Runs a fuzz target without libFuzzer: every seed file once, then a fixed
// number of inputs mutated from the seeds with a fixed-seed generator, so a
// run is the same on every machine.
//
//   <driver> <seed folder> <count>

#include "support/fuzz_plain.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target that is linked with this driver.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <seed folder> <count>\n", argv[0]);
        return 2;
    }
    const FuzzPlainSetup& setup = fuzzPlainSetup();
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream file(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Guarantees at least one seed, without which the modulo by seeds.size() below would divide by
    // zero.
    if (seeds.empty())
        seeds.push_back(setup.emptySeed);
    for (const std::string& seed : seeds)
        run(seed);

    const std::vector<std::string>& tokens = setup.tokens;
    std::mt19937 random(setup.randomSeed);
    // std::stol throws if the text does not start with a number, and by then the seeds have
    // already run.
    const long count = std::stol(argv[2]);
    for (long n = 0; n < count; ++n) {
        // A copy, so edits do not build up in the seeds from one round to the next.
        std::string input = seeds[random() % seeds.size()];
        const int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, so that insertions can also append: three bytes
            // give 0 to 3. Flipping and erasing need an existing byte and therefore test for at <
            // size.
            const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
            switch (random() % 5) {
            case 0:
                if (at < input.size())
                    input[at] = char(input[at] ^ (1 << (random() % 8)));
                break;
            case 1:
                if (at < input.size())
                    input.erase(at, 1 + random() % 16);
                break;
            case 2:
                if (!tokens.empty())
                    input.insert(at, tokens[random() % tokens.size()]);
                break;
            case 3: {
                const std::string& other = seeds[random() % seeds.size()];
                // An empty seed has no position to start from, and the modulo would divide by
                // zero. substr() shortens a piece that runs past the end.
                if (!other.empty()) {
                    const std::size_t from = random() % other.size();
                    input.insert(at, other.substr(from, 1 + random() % 64));
                }
                break;
            }
            default:
                input.insert(at, 1, char(random() % 256));
                break;
            }
        }
        run(input);
    }
    std::printf("%zu seeds and %ld mutated inputs ran\n", seeds.size(), count);
    return 0;
}
