// Runs the markdown fuzz target without libFuzzer: every seed once, then a
// fixed number of inputs mutated from the seeds with a fixed-seed generator,
// so that a run is the same on every machine.
//
//   <driver> <seed folder> <count>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The driver ignores the target's return value: the target reports a fault by aborting the
// process, so reaching the summary line at the end of main means that no input failed a check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <seed folder> <count>\n", argv[0]);
        return 2;
    }
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream file(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The mutation loop picks with random() % seeds.size(), so the list must hold at least one
    // entry even when the folder is empty.
    if (seeds.empty())
        seeds.emplace_back("text");
    auto run = [](const std::string& s) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    for (const std::string& seed : seeds)
        run(seed);

    // Inserted as C strings, so a token must not contain a zero byte. The last group holds a lone
    // 0xff, a cut two-byte sequence and an encoded surrogate, which the target has to decode from
    // invalid UTF-8.
    static const char* const tokens[] = {"$", "$$", "```", "```ui:norms\n", "[a.pdf, p. 3]", "[b, pp. 1-2]", "|", "|---|",
                                         "*", "**", "_", "`", "``", "\n", "\n\n", "> ", "- ", "1. ", "  ", "<", ">",
                                         "](", "(", ")", "[", "]", "\\", "\x01", "\x02", "0", "\r", "[r]: x", "~~",
                                         "\\frac{", "}", "{", "\\left(", "\\begin{pmatrix}", "&", "\\\\", "^", "_",
                                         "\xff", "\xc3", "\xed\xa0\x80", "<script>", "![a](b)", "www.x.it", "&amp;"};
    // The C++ standard fixes the number sequence of mt19937 for a given seed. Reducing with %
    // keeps it that way, since the standard distributions may give different values in each
    // library.
    std::mt19937 random(20250601u);
    const long count = std::stol(argv[2]);
    for (long n = 0; n < count; ++n) {
        std::string input = seeds[random() % seeds.size()];
        const int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // Ranges from 0 to size inclusive, so an insertion can also append. The flip and the
            // erase need an existing byte and skip the edit when at equals size, as it does on an
            // empty input.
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
                input.insert(at, tokens[random() % std::size(tokens)]);
                break;
            case 3: {
                const std::string& other = seeds[random() % seeds.size()];
                // An empty seed would make the modulo below divide by zero. The length needs no
                // check, since substr stops at the end of the string.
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
