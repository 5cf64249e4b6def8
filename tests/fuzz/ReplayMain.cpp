// Runs a fuzz target over the inputs kept in its corpus folders, for the builds without
// libFuzzer (GCC, the sanitizer build, the cross targets): the seeds and the inputs that
// once broke a rule are regression cases there. Each input's path goes to standard error
// first, so a failure names the input that caused it.
//
//   fuzz_replay_<target> <folder or file>...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const fs::path& where)
{
    std::vector<fs::path> inputs;
    if (fs::is_directory(where)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(where))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    } else if (fs::is_regular_file(where)) {
        inputs.push_back(where);
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}
}  // namespace

int main(int argc, char** argv)
{
    size_t dwCount = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& input : Inputs(argv[i])) {
            std::ifstream file(input, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            fprintf(stderr, "%s\n", input.c_str());
            // A copy of exactly the input's size, so that a read past its end is seen by
            // the sanitizer build as it is by libFuzzer.
            std::vector<uint8_t> data(bytes.begin(), bytes.end());
            static const uint8_t kNothing = 0;  // libFuzzer too hands an empty input a valid pointer
            LLVMFuzzerTestOneInput(data.empty() ? &kNothing : data.data(), data.size());
            ++dwCount;
        }
    }
    printf("%zu inputs replayed\n", dwCount);
    // An empty or missing corpus would let the test pass without trying anything.
    return dwCount > 0 ? 0 : 1;
}
